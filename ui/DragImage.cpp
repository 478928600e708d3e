/*
 * Paints the drag picture in layers on a transparent square: first the thumbnail or the fallback
 * icon, centred and scaled to fit, then the count badge over its top right corner. Positions are
 * in logical pixels, and the canvas's pixel ratio maps them to device pixels. With neither
 * picture, only the badge can appear.
 */
#include "ui/DragImage.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace fotolode::ui {

QString DragImage::badgeText(std::size_t count) {
  if (count <= 1) return {};
  return QLocale().toString(static_cast<qulonglong>(count));
}

QPixmap DragImage::compose(const QImage& thumbnail, const QPixmap& fallback, std::size_t count,
                           qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // At a ratio of 2 the canvas has 128 by 128 device pixels. The ratio is set before the painter
  // is opened, so that painting still uses coordinates up to kEdge.
  QPixmap canvas(QSize(kEdge, kEdge) * ratio);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  // Room at the top right for the badge to stand out over the picture's corner.
  const QRectF room(4, 8, kEdge - 12, kEdge - 12);
  if (!thumbnail.isNull()) {
    // The room is 52 by 52 with its centre at (30, 34). A 400 by 300 thumbnail becomes 52 by 39
    // and is placed at (4, 14.5); a smaller one is enlarged in the same way.
    QSizeF size = QSizeF(thumbnail.size()).scaled(room.size(), Qt::KeepAspectRatio);
    QRectF place(QPointF(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2), size);
    painter.setPen(QPen(QColor(255, 255, 255), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawImage(place, thumbnail);
    // The 2-wide pen is centred on a line one pixel outside the picture, so the frame borders the
    // picture without covering it.
    painter.drawRect(place.adjusted(-1, -1, 1, 1));
  } else if (!fallback.isNull()) {
    QSizeF size = QSizeF(fallback.size() / fallback.devicePixelRatio()).scaled(room.size(), Qt::KeepAspectRatio);
    QRectF place(QPointF(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2), size);
    // The source rectangle counts the pixmap's own device pixels, so the whole icon is drawn
    // whatever its ratio.
    painter.drawPixmap(place, fallback, QRectF(fallback.rect()));
  }

  const QString badge = badgeText(count);
  if (!badge.isEmpty()) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const qreal height = 18;
    // The width never falls below the height, so a short count sits in a circle. Text 20 wide
    // gives a badge 30 wide, with its left edge at 33.
    const qreal width = std::max<qreal>(height, metrics.horizontalAdvance(badge) + 10);
    const QRectF place(kEdge - width - 1, 1, width, height);
    QPainterPath pill;
    pill.addRoundedRect(place, height / 2, height / 2);
    painter.fillPath(pill, QGuiApplication::palette().color(QPalette::Highlight));
    painter.setPen(QGuiApplication::palette().color(QPalette::HighlightedText));
    painter.drawText(place, Qt::AlignCenter, badge);
  }
  // Ended explicitly so that the pixmap is not handed over while a painter is still active on it.
  painter.end();
  return canvas;
}

}  // namespace fotolode::ui
