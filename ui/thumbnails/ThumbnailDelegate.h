#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace fotolode::ui {

// Draws one cell of the photo grid: the thumbnail centred in a square, the file name below it,
// elided, and the selection. Before the thumbnail arrives the square is a quiet placeholder; a
// photo that cannot be decoded gets a "broken image" tile instead.
class ThumbnailDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void setCellSize(QSize size) { cellSize_ = size; }
  QSize cellSize() const { return cellSize_; }
  // The square the thumbnail is drawn into, inside a cell.
  static QRect imageRect(const QRect& cell);
  static QRect textRect(const QRect& cell, int lineHeight);
  static constexpr int kMargin = 6;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static void paintPlaceholder(QPainter* painter, const QRect& square, const QPalette& palette);
  static void paintBroken(QPainter* painter, const QRect& square, const QPalette& palette);

  QSize cellSize_{160, 180};
};

}  // namespace fotolode::ui
