#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

namespace fotolode::ui {

// Draws one cell of the photo grid: the thumbnail centred in a square, the file name below it,
// elided at its start so that the distinguishing end shows ("…0042.JPG"), and the selection; on
// the picture, a video's length in a corner and small marks for a Live Photo, a favourite, an
// edited photo, one in Recently Deleted and a hidden one (the tooltip and the accessible
// description say the same in words). Before the thumbnail arrives the square is a quiet
// placeholder; a video without a frame shows a neutral film tile with its length; a photo that
// cannot be decoded gets a "broken image" tile. A month's header row is its title across the
// width.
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
  // The height of a month's header row for a font of that line height.
  static int headerHeight(int lineHeight);
  // The caption as it fits the width, elided at its start.
  static QString caption(const QString& name, const QFontMetrics& metrics, int width);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A header over the rows beneath it, opaque, so that it can also stay at the top of the screen.
  static void paintHeader(QPainter* painter, const QRect& rect, const QString& title, const QFont& font,
                          const QPalette& palette);

 private:
  static void paintPlaceholder(QPainter* painter, const QRect& square, const QPalette& palette);
  static void paintVideoPlaceholder(QPainter* painter, const QRect& square);
  static void paintBroken(QPainter* painter, const QRect& square, const QPalette& palette);
  void paintMarks(QPainter* painter, const QRect& picture, int marks, const QString& duration, const QFont& font) const;
  // The square badge of one mark at that edge, drawn for that pixel ratio once and kept.
  const QImage& badgeOf(int mark, int edge, qreal ratio) const;

  // A name's caption as it is drawn, elided and laid out once for the font and the width: laying
  // text out costs many times what drawing laid-out text does, and a screen of cells is drawn
  // again on every scroll step.
  const QStaticText& captionOf(const QString& name, const QFont& font, int width) const;

  QSize cellSize_{160, 180};
  mutable QHash<QString, QStaticText> captions_;
  mutable QHash<quint64, QImage> badges_;
  mutable qreal badgeRatio_ = 0;
  mutable QFont captionFont_;
  mutable int captionWidth_ = -1;
};

}  // namespace fotolode::ui
