#include "ui/thumbnails/ThumbnailDelegate.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/Thumbnail.h"

namespace fotolode::ui {

namespace {

// A painter that is not active has no device, so the ratio falls back to 1.
qreal devicePixelRatioOf(const QPainter* painter) {
  return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

}  // namespace

// The square follows the cell's width alone: a cell 160 wide gives an edge of 148. The cell's
// height must leave room for the name below. The edge stays at least 1 even in a cell narrower
// than its margins.
QRect ThumbnailDelegate::imageRect(const QRect& cell) {
  const int edge = std::max(1, cell.width() - 2 * kMargin);
  return {cell.x() + kMargin, cell.y() + kMargin, edge, edge};
}

// QRect::bottom() is the last row inside the square, hence the + 1. In a 160 by 180 cell at y = 0
// the square ends at row 153 and the text starts at 157, so a line of up to 23 pixels fits.
QRect ThumbnailDelegate::textRect(const QRect& cell, int lineHeight) {
  const QRect square = imageRect(cell);
  return {cell.x() + 2, square.bottom() + 1 + kMargin / 2, std::max(1, cell.width() - 4), lineHeight};
}

int ThumbnailDelegate::headerHeight(int lineHeight) {
  return lineHeight * 2 + kMargin;
}

QString ThumbnailDelegate::caption(const QString& name, const QFontMetrics& metrics, int width) {
  return metrics.elidedText(name, Qt::ElideLeft, width);
}

const QStaticText& ThumbnailDelegate::captionOf(const QString& name, const QFont& font, int width) const {
  // Bounded: a few screens' worth of names, then it starts over.
  constexpr qsizetype kLargestCount = 4096;
  if (width != captionWidth_ || font != captionFont_ || captions_.size() >= kLargestCount) {
    captions_.clear();
    captionWidth_ = width;
    captionFont_ = font;
  }
  auto found = captions_.find(name);
  if (found != captions_.end()) return found.value();
  auto laidOut = [&font](const QString& shown) {
    QStaticText text(shown);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
    return text;
  };
  // Most names fit whole: laid out once, they need no eliding, which would lay them out again.
  QStaticText text = laidOut(name);
  if (std::ceil(text.size().width()) > width) {
    const QString elided = caption(name, QFontMetrics(font), width);
    if (elided != name) text = laidOut(elided);
  }
  return captions_.insert(name, text).value();
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.data(ImageItemListModel::HeaderRole).toBool()) {
    return {option.rect.width(), headerHeight(QFontMetrics(option.font).height())};
  }
  return cellSize_;
}

void ThumbnailDelegate::paintHeader(QPainter* painter, const QRect& rect, const QString& title, const QFont& font,
                                    const QPalette& palette) {
  painter->save();
  painter->fillRect(rect, palette.color(QPalette::Base));
  QFont bold = font;
  bold.setBold(true);
  bold.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.15 : font.pointSizeF());
  painter->setFont(bold);
  painter->setPen(palette.color(QPalette::Text));
  const QRect text = rect.adjusted(kMargin * 2, 0, -kMargin * 2, 0);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(title, Qt::ElideRight, text.width()));
  QColor rule = palette.color(QPalette::Mid);
  rule.setAlpha(90);
  // The rule as the one-pixel row it is: a stroked line goes through the rasterizer, whose worker
  // threads cost more to wake than the row costs to fill.
  painter->fillRect(QRect(rect.left() + kMargin, rect.bottom(), std::max(0, rect.width() - 2 * kMargin), 1), rule);
  painter->restore();
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.data(ImageItemListModel::HeaderRole).toBool()) {
    paintHeader(painter, option.rect, index.data(Qt::DisplayRole).toString(), option.font, option.palette);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  const QRect cell = option.rect;
  const QRect square = imageRect(cell);
  const QPalette& palette = option.palette;
  const bool selected = option.state.testFlag(QStyle::State_Selected);

  if (selected) {
    QColor halo = palette.color(QPalette::Highlight);
    halo.setAlpha(70);
    painter->setPen(Qt::NoPen);
    painter->setBrush(halo);
    painter->drawRoundedRect(square.adjusted(-kMargin / 2, -kMargin / 2, kMargin / 2, kMargin / 2), 6, 6);
  }

  const auto state = static_cast<ThumbnailState>(index.data(ImageItemListModel::ThumbnailStateRole).toInt());
  const int marks = index.data(ImageItemListModel::MarksRole).toInt();
  const bool video = (marks & ImageItemListModel::Video) != 0;
  // The marks sit on the picture where there is one, else on the square.
  QRect picture = square;
  if (state == ThumbnailState::Ready) {
    const QImage image = index.data(ImageItemListModel::ThumbnailRole).value<QImage>();
    // The image is made at the screen's pixel ratio, so its size in our pixels is smaller by it.
    const qreal ratio = std::max<qreal>(devicePixelRatioOf(painter), 1.0);
    const QSizeF logical = QSizeF(image.size()) / ratio;
    const QSizeF fitted = logical.scaled(QSizeF(square.size()), Qt::KeepAspectRatio);
    // Whole pixels: a thumbnail made for this cell is then copied as it is, never resampled.
    const QRect target(square.x() + qRound((square.width() - fitted.width()) / 2),
                       square.y() + qRound((square.height() - fitted.height()) / 2), qRound(fitted.width()),
                       qRound(fitted.height()));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image);
    picture = target;
    if (selected) {
      painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(target).adjusted(-1, -1, 1, 1));
    }
  } else if (video) {
    // Until (or unless) a frame is made, a video is a film tile, never a broken photo.
    paintVideoPlaceholder(painter, square);
    picture = square.adjusted(square.width() / 8, square.height() / 6, -square.width() / 8, -square.height() / 6);
  } else if (state == ThumbnailState::Broken) {
    paintBroken(painter, square, palette);
  } else {
    paintPlaceholder(painter, square, palette);
  }
  if (marks != 0) {
    paintMarks(painter, picture, marks, index.data(ImageItemListModel::DurationRole).toString(), option.font);
  }

  const QFontMetrics metrics(option.font);
  const QRect text = textRect(cell, metrics.height());
  const QStaticText& name = captionOf(index.data(Qt::DisplayRole).toString(), option.font, text.width());
  const QSizeF nameSize = name.size();
  if (selected) {
    const int width = std::min(text.width(), static_cast<int>(std::ceil(nameSize.width())) + 8);
    const QRect pill(text.x() + (text.width() - width) / 2, text.y(), width, text.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.color(QPalette::Highlight));
    painter->drawRoundedRect(pill, text.height() / 2.0, text.height() / 2.0);
    painter->setPen(palette.color(QPalette::HighlightedText));
  } else {
    painter->setPen(palette.color(QPalette::Text));
  }
  painter->setFont(option.font);
  // Centred in the line as drawText centres it.
  painter->drawStaticText(
      QPointF(text.x() + (text.width() - nameSize.width()) / 2.0, text.y() + (text.height() - nameSize.height()) / 2.0),
      name);

  if (option.state.testFlag(QStyle::State_HasFocus)) {
    QPen focus(palette.color(QPalette::Highlight), 1, Qt::DotLine);
    painter->setPen(focus);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5));
  }
  painter->restore();
}

// Integer division truncates towards zero for both signs, so opposite insets match: a 148 square
// is inset by 18 at the sides and 24 above and below.
void ThumbnailDelegate::paintPlaceholder(QPainter* painter, const QRect& square, const QPalette& palette) {
  QColor fill = palette.color(QPalette::Mid);
  fill.setAlpha(40);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawRoundedRect(
      square.adjusted(square.width() / 8, square.height() / 6, -square.width() / 8, -square.height() / 6), 4, 4);
}

void ThumbnailDelegate::paintVideoPlaceholder(QPainter* painter, const QRect& square) {
  const QRectF tile = QRectF(square).adjusted(square.width() / 8.0, square.height() / 6.0, -square.width() / 8.0,
                                              -square.height() / 6.0);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(70, 74, 82));
  painter->drawRoundedRect(tile, 4, 4);
  // A play triangle in a ring, as any player shows a video not yet started.
  const qreal radius = std::min(tile.width(), tile.height()) / 5.0;
  const QPointF centre = tile.center();
  painter->setPen(QPen(QColor(235, 235, 240, 200), std::max<qreal>(1.5, radius / 6)));
  painter->setBrush(Qt::NoBrush);
  painter->drawEllipse(centre, radius, radius);
  QPainterPath play;
  play.moveTo(centre + QPointF(-radius * 0.35, -radius * 0.5));
  play.lineTo(centre + QPointF(radius * 0.55, 0));
  play.lineTo(centre + QPointF(-radius * 0.35, radius * 0.5));
  play.closeSubpath();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(235, 235, 240, 220));
  painter->drawPath(play);
}

namespace {

const QColor kBadge(0, 0, 0, 150);
const QColor kInk(255, 255, 255, 235);

QPen inkLine(int edge) {
  return QPen(kInk, std::max<qreal>(1.2, edge / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintBadgeBackground(QPainter* painter, const QRectF& rect) {
  painter->setPen(Qt::NoPen);
  painter->setBrush(kBadge);
  painter->drawRoundedRect(rect, rect.height() / 3.0, rect.height() / 3.0);
}

// One square badge of `edge` at the origin, its symbol in white: the same at every tile of a size,
// so it is drawn once and copied after.
void paintSquareBadge(QPainter* painter, int mark, int edge) {
  const QRectF box(0, 0, edge, edge);
  paintBadgeBackground(painter, box);
  const QPen line = inkLine(edge);
  const QRectF r = box.adjusted(edge * 0.2, edge * 0.2, -edge * 0.2, -edge * 0.2);
  painter->setPen(line);
  painter->setBrush(Qt::NoBrush);
  switch (mark) {
    case ImageItemListModel::LivePhoto: {
      const QPointF c = box.center();
      painter->drawEllipse(c, edge * 0.32, edge * 0.32);
      painter->setPen(QPen(kInk, line.widthF() * 0.8, Qt::DotLine));
      painter->drawEllipse(c, edge * 0.42, edge * 0.42);
      painter->setPen(Qt::NoPen);
      painter->setBrush(kInk);
      painter->drawEllipse(c, edge * 0.12, edge * 0.12);
      break;
    }
    case ImageItemListModel::OnlyInOlderBackups: {
      // A clock with its hand turned back: the photo is in the past's backups alone.
      const QPointF c = r.center();
      // Most of a circle, open at the upper left where the arrow turns back.
      painter->drawArc(r, 130 * 16, -320 * 16);
      painter->drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.22));
      painter->drawLine(c, QPointF(c.x() + r.width() * 0.22, c.y()));
      const QPointF tip(r.left() + r.width() * 0.05, r.top() + r.height() * 0.12);
      painter->drawLine(tip, QPointF(tip.x(), tip.y() + r.height() * 0.3));
      painter->drawLine(tip, QPointF(tip.x() + r.width() * 0.3, tip.y()));
      break;
    }
    case ImageItemListModel::Favourite: {
      QPainterPath heart;
      heart.moveTo(r.center().x(), r.bottom());
      heart.cubicTo(r.left() - r.width() * 0.1, r.center().y(), r.left() + r.width() * 0.15, r.top() - r.height() * 0.1,
                    r.center().x(), r.top() + r.height() * 0.3);
      heart.cubicTo(r.right() - r.width() * 0.15, r.top() - r.height() * 0.1, r.right() + r.width() * 0.1,
                    r.center().y(), r.center().x(), r.bottom());
      painter->setPen(Qt::NoPen);
      painter->setBrush(kInk);
      painter->drawPath(heart);
      break;
    }
    case ImageItemListModel::Edited:
      // Three sliders, the symbol of an adjusted photo.
      for (int i = 0; i < 3; ++i) {
        const qreal ly = r.top() + r.height() * (0.15 + 0.35 * i);
        painter->setPen(line);
        painter->drawLine(QPointF(r.left(), ly), QPointF(r.right(), ly));
        painter->setPen(Qt::NoPen);
        painter->setBrush(kInk);
        painter->drawEllipse(QPointF(r.left() + r.width() * (i == 1 ? 0.7 : 0.3), ly), edge * 0.1, edge * 0.1);
      }
      break;
    case ImageItemListModel::RecentlyDeleted: {
      // A waste bin: a lid and a body.
      painter->drawLine(QPointF(r.left(), r.top() + r.height() * 0.18),
                        QPointF(r.right(), r.top() + r.height() * 0.18));
      painter->drawLine(QPointF(r.center().x() - r.width() * 0.15, r.top()),
                        QPointF(r.center().x() + r.width() * 0.15, r.top()));
      QPainterPath body;
      body.moveTo(r.left() + r.width() * 0.12, r.top() + r.height() * 0.3);
      body.lineTo(r.left() + r.width() * 0.22, r.bottom());
      body.lineTo(r.right() - r.width() * 0.22, r.bottom());
      body.lineTo(r.right() - r.width() * 0.12, r.top() + r.height() * 0.3);
      painter->drawPath(body);
      break;
    }
    case ImageItemListModel::Hidden: {
      // An eye, struck through.
      QPainterPath eye;
      eye.moveTo(r.left(), r.center().y());
      eye.quadTo(r.center().x(), r.top() - r.height() * 0.2, r.right(), r.center().y());
      eye.quadTo(r.center().x(), r.bottom() + r.height() * 0.2, r.left(), r.center().y());
      painter->drawPath(eye);
      painter->drawEllipse(r.center(), r.width() * 0.14, r.width() * 0.14);
      painter->drawLine(r.topRight(), r.bottomLeft());
      break;
    }
    default:
      break;
  }
}

}  // namespace

const QImage& ThumbnailDelegate::badgeOf(int mark, int edge, qreal ratio) const {
  if (ratio != badgeRatio_) {
    badges_.clear();
    badgeRatio_ = ratio;
  }
  const quint64 key = (quint64(static_cast<quint32>(edge)) << 32) | static_cast<quint32>(mark);
  auto found = badges_.find(key);
  if (found != badges_.end()) return found.value();
  const int pixels = static_cast<int>(std::ceil(edge * ratio));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintSquareBadge(&painter, mark, edge);
  }
  return badges_.insert(key, image).value();
}

// Small white symbols on a dark, rounded badge, readable on any picture: the Live Photo's rings
// at the top left, the flags' symbols along the bottom left, a video's length at the bottom
// right. The square badges are drawn once per size and copied onto each tile: a screen of Live
// Photos would otherwise draw three antialiased rings per tile on every frame.
void ThumbnailDelegate::paintMarks(QPainter* painter, const QRect& picture, int marks, const QString& duration,
                                   const QFont& font) const {
  painter->save();
  const int edge = std::clamp(picture.height() / 7, 12, 22);
  const int pad = std::max(2, edge / 6);
  const qreal ratio = std::max<qreal>(devicePixelRatioOf(painter), 1.0);
  auto badgeAt = [&](int mark, int x, int y) { painter->drawImage(QPointF(x, y), badgeOf(mark, edge, ratio)); };

  if (marks & ImageItemListModel::LivePhoto)
    badgeAt(ImageItemListModel::LivePhoto, picture.left() + pad, picture.top() + pad);

  if (marks & ImageItemListModel::Video) {
    QFont small = font;
    small.setPixelSize(std::max(9, edge * 2 / 3));
    small.setBold(true);
    const QFontMetrics metrics(small);
    const QString text = duration.isEmpty() ? QStringLiteral("▶") : duration;
    const int width = metrics.horizontalAdvance(text) + 2 * pad + 2;
    const QRectF box(picture.right() - pad - width + 1, picture.bottom() - pad - edge + 1, width, edge);
    paintBadgeBackground(painter, box);
    painter->setFont(small);
    painter->setPen(kInk);
    painter->drawText(box, Qt::AlignCenter, text);
  }

  if (marks & ImageItemListModel::OnlyInOlderBackups) {
    badgeAt(ImageItemListModel::OnlyInOlderBackups, picture.right() - pad - edge + 1, picture.top() + pad);
  }

  int x = picture.left() + pad;
  const int y = picture.bottom() - pad - edge + 1;
  for (int mark : {ImageItemListModel::Favourite, ImageItemListModel::Edited, ImageItemListModel::RecentlyDeleted,
                   ImageItemListModel::Hidden}) {
    if (!(marks & mark)) continue;
    badgeAt(mark, x, y);
    x += edge + pad;
  }
  painter->restore();
}

// A picture frame with a mountain and a sun, torn by a jagged line, on a tinted tile: it reads as
// "this photo is there but cannot be shown" at any cell size.
void ThumbnailDelegate::paintBroken(QPainter* painter, const QRect& square, const QPalette& palette) {
  const QRectF tile = QRectF(square).adjusted(square.width() / 8.0, square.height() / 6.0, -square.width() / 8.0,
                                              -square.height() / 6.0);
  painter->setPen(QPen(QColor(190, 60, 60), 1.5));
  painter->setBrush(QColor(190, 60, 60, 25));
  painter->drawRoundedRect(tile, 4, 4);

  // Strokes, insets and the sun scale with this tenth of the tile's shorter side; the minimum pen
  // widths keep lines visible in small cells.
  const qreal unit = std::min(tile.width(), tile.height()) / 10.0;
  const QRectF frame = tile.adjusted(unit * 2, unit * 2, -unit * 2, -unit * 2);
  QColor ink = palette.color(QPalette::Text);
  ink.setAlpha(150);
  painter->setPen(QPen(ink, std::max<qreal>(1.0, unit * 0.5)));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(frame);
  QPainterPath mountain;
  mountain.moveTo(frame.left(), frame.bottom());
  mountain.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
  mountain.lineTo(frame.left() + frame.width() * 0.55, frame.top() + frame.height() * 0.7);
  mountain.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.5);
  mountain.lineTo(frame.right(), frame.bottom());
  painter->drawPath(mountain);
  painter->drawEllipse(QPointF(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.25), unit * 0.8,
                       unit * 0.8);

  // Drawn last, over the frame, and one unit beyond it at top and bottom, so that the tear cuts
  // right through.
  QPainterPath tear;
  tear.moveTo(frame.left() + frame.width() * 0.55, frame.top() - unit);
  tear.lineTo(frame.left() + frame.width() * 0.45, frame.top() + frame.height() * 0.3);
  tear.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.55);
  tear.lineTo(frame.left() + frame.width() * 0.45, frame.top() + frame.height() * 0.8);
  tear.lineTo(frame.left() + frame.width() * 0.55, frame.bottom() + unit);
  painter->setPen(QPen(QColor(190, 60, 60), std::max<qreal>(1.5, unit * 0.6)));
  painter->drawPath(tear);
}

}  // namespace fotolode::ui
