#include "ui/thumbnails/ThumbnailDelegate.h"

#include <algorithm>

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

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return cellSize_;
}

// The painter is shared with the rest of the view, so everything set here is undone by the restore
// at the end; an early return in between would leave them unbalanced.
void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  const QRect cell = option.rect;
  const QRect square = imageRect(cell);
  const QPalette& palette = option.palette;
  const bool selected = option.state.testFlag(QStyle::State_Selected);

  // Drawn first, so that the picture covers its middle. It reaches 3 pixels past the square, half
  // the margin, and so stays inside the cell.
  if (selected) {
    QColor halo = palette.color(QPalette::Highlight);
    halo.setAlpha(70);
    painter->setPen(Qt::NoPen);
    painter->setBrush(halo);
    painter->drawRoundedRect(square.adjusted(-kMargin / 2, -kMargin / 2, kMargin / 2, kMargin / 2), 6, 6);
  }

  const auto state = static_cast<ThumbnailState>(index.data(ImageItemListModel::ThumbnailStateRole).toInt());
  if (state == ThumbnailState::Ready) {
    const QImage image = index.data(ImageItemListModel::ThumbnailRole).value<QImage>();
    // The image is made at the screen's pixel ratio, so its size in our pixels is smaller by it.
    const qreal ratio = std::max<qreal>(devicePixelRatioOf(painter), 1.0);
    const QSizeF logical = QSizeF(image.size()) / ratio;
    // scaled() enlarges as well as shrinks, so a thumbnail made for a smaller edge still fills the
    // square. At ratio 2, a 296 by 222 image in a 148 square becomes 148 by 111, placed 19 pixels
    // down (18.5 rounded).
    const QSizeF fitted = logical.scaled(QSizeF(square.size()), Qt::KeepAspectRatio);
    // Whole pixels: a thumbnail made for this cell is then copied as it is, never resampled.
    const QRect target(square.x() + qRound((square.width() - fitted.width()) / 2),
                       square.y() + qRound((square.height() - fitted.height()) / 2), qRound(fitted.width()),
                       qRound(fitted.height()));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image);
    if (selected) {
      painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(target).adjusted(-1, -1, 1, 1));
    }
  } else if (state == ThumbnailState::Broken) {
    paintBroken(painter, square, palette);
  } else {
    paintPlaceholder(painter, square, palette);
  }

  const QFontMetrics metrics(option.font);
  const QRect text = textRect(cell, metrics.height());
  // Eliding in the middle keeps both the start of the name and its extension readable.
  const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width());
  if (selected) {
    // The pill hugs the name with 4 pixels on each side, but never grows wider than the text area,
    // which a long elided name nearly fills.
    const int width = std::min(text.width(), metrics.horizontalAdvance(name) + 8);
    const QRect pill(text.x() + (text.width() - width) / 2, text.y(), width, text.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.color(QPalette::Highlight));
    painter->drawRoundedRect(pill, text.height() / 2.0, text.height() / 2.0);
    painter->setPen(palette.color(QPalette::HighlightedText));
  } else {
    painter->setPen(palette.color(QPalette::Text));
  }
  painter->setFont(option.font);
  painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, name);

  if (option.state.testFlag(QStyle::State_HasFocus)) {
    QPen focus(palette.color(QPalette::Highlight), 1, Qt::DotLine);
    painter->setPen(focus);
    painter->setBrush(Qt::NoBrush);
    // The inset of 1.5 centres the 1-pixel pen within a pixel row, one pixel in from the cell's
    // edge.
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
