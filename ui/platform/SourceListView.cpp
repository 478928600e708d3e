/*
 * Shows the tree kept by the model and translates between Qt's indexes and the row numbers and
 * items that callers use. Row numbers are not stored: a lookup walks the visible rows from the
 * top, so a number holds only until a row opens or closes or the data is reloaded. Selection
 * changes and the Delete key leave as notifications through a table of handlers, which setDelegate
 * fills, while menus are asked of the delegate directly. The view owns neither data source nor
 * delegate.
 */
#include "ui/platform/SourceListView.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "ui/platform/SourceListDataSource.h"
#include "ui/platform/SourceListDelegate.h"
#include "ui/platform/SourceListModel.h"
#include "ui/platform/SourceListRowDelegate.h"

namespace fotolode::ui {

SourceListView::SourceListView(QWidget* parent)
    : QTreeView(parent), model_(new SourceListModel(*this)), rowDelegate_(new SourceListRowDelegate(*this)) {
  setModel(model_);
  setItemDelegate(rowDelegate_);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setExpandsOnDoubleClick(false);
  setIndentation(10);
  setUniformRowHeights(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // No click or key starts an edit; the editable flag from the model only permits one begun by a
  // call to edit.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  header()->setStretchLastSection(true);
  // Groups show their items from the start; those the delegate keeps expanded never close.
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (delegate_ && delegate_->sourceListIsGroupAlwaysExpanded(*this, model_->itemForIndex(index))) expand(index);
  });
}

SourceListView::~SourceListView() = default;

void SourceListView::setDataSource(SourceListDataSource* dataSource) {
  dataSource_ = dataSource;
  reloadData();
}

void SourceListView::setDelegate(SourceListDelegate* delegate) {
  // This drops every handler, those a subclass added with subscribeDelegate included, so they must
  // be added again after this call. The handlers below hold the bare pointer: before a delegate is
  // destroyed, another one or null has to be set here.
  subscriptions_.clear();
  delegate_ = delegate;
  if (!delegate_) return;
  subscribeDelegate(std::string(kSourceListSelectionDidChange),
                    [delegate](const SourceListNotification& n) { delegate->sourceListSelectionDidChange(n); });
  subscribeDelegate(std::string(kSourceListDeleteKeyPressedOnRows),
                    [delegate](const SourceListNotification& n) { delegate->sourceListDeleteKeyPressedOnRows(n); });
}

void SourceListView::subscribeDelegate(std::string name, NotificationHandler handler) {
  subscriptions_.emplace(std::move(name), std::move(handler));
}

// The handlers are copied out first because one of them may call setDelegate, which empties the
// table and would break a loop running over it. Handlers already copied still run. Those under one
// name run in the order they were added.
void SourceListView::postNotification(const SourceListNotification& notification) {
  auto [first, last] = subscriptions_.equal_range(notification.name);
  std::vector<NotificationHandler> handlers;
  for (auto it = first; it != last; ++it) handlers.push_back(it->second);
  for (const auto& handler : handlers) handler(notification);
}

void SourceListView::reloadData() {
  SourceListItem selected = itemAtRow(selectedRow());
  {
    // The reset drops the selection; the item that was selected is selected again below, so a
    // reload is no change of selection to the delegate.
    QSignalBlocker blocker(selectionModel());
    model_->reload();
    expandGroups();
    QModelIndex again = selected ? model_->indexForItem(selected) : QModelIndex();
    if (again.isValid())
      selectionModel()->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Posted by hand because the selection model was blocked, and only when the selected item is
  // gone. The old pointer is compared, not followed, so the object may already be deleted.
  if (selected && !model_->indexForItem(selected).isValid()) {
    postNotification({std::string(kSourceListSelectionDidChange), this, {}});
  }
  viewport()->update();
}

void SourceListView::expandGroups() {
  // A reset forgets which rows were open. Only top-level rows are opened again; expandable items
  // below them stay closed.
  for (int row = 0; row < model_->rowCount(); ++row) expand(model_->index(row, 0));
}

void SourceListView::reloadItem(SourceListItem item) {
  QModelIndex index = model_->indexForItem(item);
  if (!index.isValid()) return;
  emit model_->dataChanged(index, index);
  viewport()->update(rectOfRow(rowForItem(item)));
}

// indexBelow steps over visible rows only. With an open group of two items followed by an empty
// group, row 3 is the second group; once the first is closed, that group is row 1 and row 3 gives
// an invalid index.
QModelIndex SourceListView::indexAtRow(int row) const {
  if (row < 0) return {};
  QModelIndex index = model_->index(0, 0);
  for (int i = 0; i < row && index.isValid(); ++i) index = indexBelow(index);
  return index;
}

int SourceListView::numberOfRows() const {
  int rows = 0;
  for (QModelIndex index = model_->index(0, 0); index.isValid(); index = indexBelow(index)) ++rows;
  return rows;
}

SourceListItem SourceListView::itemAtRow(int row) const {
  return model_->itemForIndex(indexAtRow(row));
}

int SourceListView::rowForItem(SourceListItem item) const {
  int row = 0;
  for (QModelIndex index = model_->index(0, 0); index.isValid(); index = indexBelow(index), ++row) {
    if (model_->itemForIndex(index) == item) return row;
  }
  return -1;
}

QRect SourceListView::rectOfRow(int row) const {
  QModelIndex index = indexAtRow(row);
  if (!index.isValid()) return {};
  QRect rect = visualRect(index);
  return QRect(0, rect.top(), viewport()->width(), rect.height());
}

int SourceListView::rowAtPoint(QPoint point) const {
  QModelIndex index = indexAt(point);
  if (!index.isValid()) return -1;
  return rowForItem(model_->itemForIndex(index));
}

int SourceListView::selectedRow() const {
  std::vector<int> rows = selectedRowIndexes();
  return rows.empty() ? -1 : rows.front();
}

std::vector<int> SourceListView::selectedRowIndexes() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  int row = 0;
  for (QModelIndex index = model_->index(0, 0); index.isValid(); index = indexBelow(index), ++row) {
    if (selectionModel()->isSelected(index)) rows.push_back(row);
  }
  return rows;
}

// Header rows and rows past the end are skipped. If nothing is left and extendSelection is false,
// the selection is still cleared: passing {0}, a header, deselects everything.
void SourceListView::selectRowIndexes(const std::vector<int>& rows, bool extendSelection) {
  QItemSelection selection;
  for (int row : rows) {
    QModelIndex index = indexAtRow(row);
    if (index.isValid() && model_->flags(index).testFlag(Qt::ItemIsSelectable)) selection.select(index, index);
  }
  auto command = extendSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
  selectionModel()->select(selection, command | QItemSelectionModel::Rows);
  // Moves the keyboard's starting point to a chosen row without touching the selection. select has
  // already sent the notification, so handlers see the new selection but the old current row.
  if (!selection.isEmpty())
    selectionModel()->setCurrentIndex(selection.indexes().front(), QItemSelectionModel::NoUpdate);
}

bool SourceListView::isGroupItem(SourceListItem item) const {
  return item && model_->isGroupItem(item);
}

QSize SourceListView::badgeSizeForRow(int row) const {
  SourceListItem item = itemAtRow(row);
  if (!item || !dataSource_ || isGroupItem(item) ||
      !dataSource_->sourceListItemHasBadge(const_cast<SourceListView&>(*this), item)) {
    return {0, 0};
  }
  QString value = QString::number(dataSource_->sourceListBadgeValueForItem(const_cast<SourceListView&>(*this), item));
  // Text 8 pixels wide needs 20 and gets the minimum of 22; text 30 wide gets 42.
  return {std::max(22, fontMetrics().horizontalAdvance(value) + 12), 14};
}

bool SourceListView::isContextMenuPress(const QMouseEvent& event) {
  if (event.button() == Qt::RightButton) return true;
#ifdef Q_OS_MACOS
  // Qt names the Mac's Control key Meta.
  constexpr Qt::KeyboardModifier control = Qt::MetaModifier;
#else
  constexpr Qt::KeyboardModifier control = Qt::ControlModifier;
#endif
  return event.button() == Qt::LeftButton && event.modifiers().testFlag(control);
}

void SourceListView::mousePressEvent(QMouseEvent* event) {
  if (!isContextMenuPress(*event)) {
    QTreeView::mousePressEvent(event);
    return;
  }
  // A context press never changes the selection by itself: the delegate decides, as it builds the menu.
  event->accept();
  int row = rowAtPoint(event->position().toPoint());
  SourceListItem item = itemAtRow(row);
  // A press below the last row gives row -1 and a null item, and the delegate is still asked.
  std::unique_ptr<QMenu> menu = delegate_ ? delegate_->sourceListMenuForEvent(*this, *event, item) : nullptr;
  if (!menu) return;
  // popup returns at once, so the view keeps the menu to outlive this call; the one kept before is
  // deleted here.
  contextMenu_ = std::move(menu);
  contextMenu_->popup(event->globalPosition().toPoint());
}

void SourceListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    QVariantList rows;
    for (int row : selectedRowIndexes()) rows.push_back(row);
    // Posted even when nothing is selected, with an empty list, so handlers must accept that.
    postNotification({std::string(kSourceListDeleteKeyPressedOnRows), this, {{"rows", rows}}});
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

QModelIndex SourceListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  // The arrow keys step over group headers, which cannot be selected.
  QModelIndex start = currentIndex();
  QModelIndex next = QTreeView::moveCursor(cursorAction, modifiers);
  bool down = cursorAction == MoveDown || cursorAction == MoveNext || cursorAction == MovePageDown ||
              cursorAction == MoveEnd || cursorAction == MoveRight;
  // With rows header, A, header, B, moving down from A lands on row 2 and goes on to B. Moving up
  // from A meets row 0 with nothing above it, so the cursor stays on A.
  while (next.isValid() && !model_->flags(next).testFlag(Qt::ItemIsSelectable)) {
    QModelIndex further = down ? indexBelow(next) : indexAbove(next);
    if (!further.isValid())
      return start.isValid() && model_->flags(start).testFlag(Qt::ItemIsSelectable) ? start : QModelIndex();
    next = further;
  }
  return next;
}

void SourceListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  postNotification({std::string(kSourceListSelectionDidChange), this, {}});
}

}  // namespace fotolode::ui
