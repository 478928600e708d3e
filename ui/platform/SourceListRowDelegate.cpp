/*
 * Paints each row of the list and gives its height, choosing between a header and an item by the
 * model's group role. Icon, title and badge value come from the model through index.data, while
 * the room for the badge comes from the view, whose badgeSizeForRow a subclass can override.
 * titleRect derives the title's limits from that room, so a long title is cut short before the
 * badge.
 */
#include "ui/platform/SourceListRowDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "ui/platform/SourceListModel.h"
#include "ui/platform/SourceListView.h"

namespace fotolode::ui {

SourceListRowDelegate::SourceListRowDelegate(SourceListView& view) : QStyledItemDelegate(&view), view_(view) {}

QSize SourceListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  bool group = index.data(SourceListModel::IsGroupRole).toBool();
  return {option.rect.width(), group ? kGroupRowHeight : kRowHeight};
}

// An item rectangle 190 wide from x = 10, with an icon and a 22-pixel badge, gives left = 10 + 4 +
// 16 + 5 = 35 and right = 199 + 1 - 22 - 5 = 173, so the title covers x 35 to 172. QRect's right
// edge is inclusive, hence the + 1 and - 1. In a row that is too narrow, max keeps the width at 0
// instead of negative.
QRect SourceListRowDelegate::titleRect(const QRect& itemRect, bool hasIcon, QSize badgeSize) {
  int left = itemRect.left() + 4 + (hasIcon ? kIconSize + 5 : 0);
  int right = itemRect.right() + 1 - badgeSize.width() - kBadgeGap;
  return QRect(QPoint(left, itemRect.top()), QPoint(std::max(left, right) - 1, itemRect.bottom()));
}

void SourceListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  if (index.data(SourceListModel::IsGroupRole).toBool()) paintGroup(painter, option, index);
  else paintItem(painter, option, index);
}

void SourceListRowDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  painter->save();
  QFont font = option.font;
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 0.85);
  painter->setFont(font);
  QColor colour = option.palette.color(QPalette::WindowText);
  colour.setAlphaF(0.55f);
  painter->setPen(colour);
  // The 6 pixels cut from the top alone push the title towards the rows below: in a 26-pixel
  // header it is centred in the lower 20.
  QRect text = option.rect.adjusted(6, 6, -4, 0);
  QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  if (!icon.isNull()) {
    constexpr int kGroupIconSize = 16;
    icon.paint(painter,
               QRect(text.left(), text.top() + (text.height() - kGroupIconSize) / 2, kGroupIconSize, kGroupIconSize));
    text.setLeft(text.left() + kGroupIconSize + 4);
  }
  // Measured with the painter's metrics, which follow the smaller bold font set above;
  // option.fontMetrics would still describe the normal one.
  painter->drawText(
      text, Qt::AlignLeft | Qt::AlignVCenter,
      painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
  painter->restore();
}

void SourceListRowDelegate::paintItem(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  painter->save();
  bool selected = option.state.testFlag(QStyle::State_Selected);
  bool active = option.state.testFlag(QStyle::State_Active);
  if (selected) {
    // The whole width of the row, the indentation included, as a sidebar highlights.
    QRect band(0, option.rect.top(), view_.viewport()->width(), option.rect.height());
    painter->fillRect(band, option.palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
  }

  QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  bool hasIcon = !icon.isNull();
  if (hasIcon) {
    QRect iconRect(option.rect.left() + 4, option.rect.top() + (option.rect.height() - kIconSize) / 2, kIconSize,
                   kIconSize);
    icon.paint(painter, iconRect);
  }

  // The view gives badge room by row number, so the index is first turned into one, by a walk from
  // the top of the list for each item painted.
  int row = view_.rowForItem(view_.sourceModel().itemForIndex(index));
  QSize badge = view_.badgeSizeForRow(row);
  QRect title = titleRect(option.rect, hasIcon, badge);
  painter->setFont(option.font);
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(
      title, Qt::AlignLeft | Qt::AlignVCenter,
      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width()));

  // Room and badge are tested apart because an override of badgeSizeForRow may keep room for a row
  // without a badge.
  if (index.data(SourceListModel::HasBadgeRole).toBool() && badge.width() > 0) {
    QString value = QString::number(index.data(SourceListModel::BadgeValueRole).toLongLong());
    // In the row worked out at titleRect the capsule starts at 199 + 1 - 22 - 4 = 174, just past
    // the title, with 4 pixels free at its right.
    QRect badgeRect(option.rect.right() + 1 - badge.width() - 4,
                    option.rect.top() + (option.rect.height() - badge.height()) / 2, badge.width(), badge.height());
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, badge.height() / 2.0, badge.height() / 2.0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(capsule, selected ? option.palette.color(QPalette::HighlightedText) : QColor(140, 150, 170));
    painter->setPen(selected ? option.palette.color(QPalette::Highlight) : QColor(Qt::white));
    painter->drawText(badgeRect, Qt::AlignCenter, value);
  }
  painter->restore();
}

}  // namespace fotolode::ui
