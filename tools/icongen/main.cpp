// Draws the application's icon, or a device's for the source list, at one size:
// fotolode-icongen SIZE OUTPUT.png [iphone|ipad|ipod]. The icons are drawn from shapes rather than
// scaled from one picture, so the small sizes stay sharp.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

void drawIcon(QPainter& painter, double size) {
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = size / 64.0;

  // A rounded tile, deep blue to teal.
  QLinearGradient tile(0, 0, 0, size);
  tile.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  tile.setColorAt(1, QColor(0x12, 0x8a, 0x88));
  painter.setPen(Qt::NoPen);
  painter.setBrush(tile);
  painter.drawRoundedRect(QRectF(2 * unit, 2 * unit, 60 * unit, 60 * unit), 12 * unit, 12 * unit);

  // A photo print, tilted a little, with a sun over two hills.
  painter.save();
  painter.translate(30 * unit, 27 * unit);
  painter.rotate(-8);
  painter.setBrush(QColor(0xfa, 0xfa, 0xf5));
  painter.drawRoundedRect(QRectF(-19 * unit, -15 * unit, 38 * unit, 30 * unit), 2 * unit, 2 * unit);
  QRectF picture(-16 * unit, -12 * unit, 32 * unit, 21 * unit);
  QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
  sky.setColorAt(0, QColor(0x8e, 0xc9, 0xf0));
  sky.setColorAt(1, QColor(0xd8, 0xef, 0xfb));
  painter.setBrush(sky);
  painter.drawRect(picture);
  painter.setClipRect(picture);
  painter.setBrush(QColor(0xf6, 0xb9, 0x3b));
  painter.drawEllipse(QPointF(8 * unit, -5 * unit), 3.5 * unit, 3.5 * unit);
  QPainterPath hills;
  hills.moveTo(-16 * unit, 9 * unit);
  hills.lineTo(-6 * unit, -3 * unit);
  hills.lineTo(1 * unit, 4 * unit);
  hills.lineTo(6 * unit, 0);
  hills.lineTo(16 * unit, 9 * unit);
  hills.closeSubpath();
  painter.setBrush(QColor(0x3c, 0x8d, 0x4f));
  painter.drawPath(hills);
  painter.restore();

  // The arrow that brings the photo out, down into a tray.
  painter.setBrush(QColor(0xff, 0xff, 0xff));
  QPainterPath arrow;
  arrow.moveTo(44 * unit, 36 * unit);
  arrow.lineTo(50 * unit, 36 * unit);
  arrow.lineTo(50 * unit, 44 * unit);
  arrow.lineTo(55 * unit, 44 * unit);
  arrow.lineTo(47 * unit, 53 * unit);
  arrow.lineTo(39 * unit, 44 * unit);
  arrow.lineTo(44 * unit, 44 * unit);
  arrow.closeSubpath();
  painter.drawPath(arrow);
  painter.setBrush(QColor(0xff, 0xff, 0xff, 210));
  painter.drawRoundedRect(QRectF(36 * unit, 55 * unit, 22 * unit, 3 * unit), 1.5 * unit, 1.5 * unit);
}

// A device seen from the front: its body, its screen, and the one mark that tells the three apart
// at 16 pixels (the iPad's wide screen, the iPod's wheel-like button below a short screen).
void drawDevice(QPainter& painter, double size, const std::string& kind) {
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = size / 32.0;
  const bool pad = kind == "ipad";
  const bool pod = kind == "ipod";
  QRectF body =
      pad ? QRectF(4 * unit, 3 * unit, 24 * unit, 26 * unit) : QRectF(9 * unit, 2 * unit, 14 * unit, 28 * unit);
  painter.setPen(QPen(QColor(0x2b, 0x2f, 0x36), 1.2 * unit));
  painter.setBrush(QColor(0x48, 0x4e, 0x58));
  painter.drawRoundedRect(body, 3 * unit, 3 * unit);
  QRectF screen = body.adjusted(2 * unit, 3 * unit, -2 * unit, pod ? -12 * unit : -4 * unit);
  QLinearGradient glass(screen.topLeft(), screen.bottomRight());
  glass.setColorAt(0, QColor(0x8e, 0xc9, 0xf0));
  glass.setColorAt(1, QColor(0x1f, 0x4e, 0x8c));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glass);
  painter.drawRoundedRect(screen, 1 * unit, 1 * unit);
  painter.setBrush(QColor(0xd8, 0xdc, 0xe2));
  if (pod) {
    painter.drawEllipse(QPointF(body.center().x(), body.bottom() - 5.5 * unit), 4 * unit, 4 * unit);
    painter.setBrush(QColor(0x48, 0x4e, 0x58));
    painter.drawEllipse(QPointF(body.center().x(), body.bottom() - 5.5 * unit), 1.5 * unit, 1.5 * unit);
  } else {
    painter.drawEllipse(QPointF(body.center().x(), body.bottom() - 2 * unit), 1 * unit, 1 * unit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: fotolode-icongen SIZE OUTPUT.png [iphone|ipad|ipod]\n");
    return 2;
  }
  int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "fotolode-icongen: size must be 16 to 1024 pixels\n");
    return 2;
  }
  const std::string kind = argc == 4 ? argv[3] : "";
  if (!kind.empty() && kind != "iphone" && kind != "ipad" && kind != "ipod") {
    std::fprintf(stderr, "fotolode-icongen: the device is iphone, ipad or ipod\n");
    return 2;
  }
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  {
    QPainter painter(&icon);
    if (kind.empty()) drawIcon(painter, size);
    else drawDevice(painter, size, kind);
  }
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "fotolode-icongen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
