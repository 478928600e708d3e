#pragma once

#include <QStyledItemDelegate>

namespace fotolode::ui {

class SourceListView;

// Draws a source list's rows: group headers as small capitals over the rows they hold, item rows
// with their icon, their title stopping short of the badge room, and their badge if they have one.
class SourceListRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kGroupRowHeight = 26;
  static constexpr int kIconSize = 16;
  // Between the title's end and the badge room.
  static constexpr int kBadgeGap = 5;

  explicit SourceListRowDelegate(SourceListView& view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where a row's title goes, given the row's rectangle and its badge size.
  static QRect titleRect(const QRect& itemRect, bool hasIcon, QSize badgeSize);

 private:
  void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  SourceListView& view_;
};

}  // namespace fotolode::ui
