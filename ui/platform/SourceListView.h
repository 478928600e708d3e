#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>
#include <QTreeView>

#include "ui/platform/SourceListItem.h"
#include "ui/platform/SourceListNotification.h"

namespace fotolode::ui {

class SourceListDataSource;
class SourceListDelegate;
class SourceListModel;
class SourceListRowDelegate;

// A list of groups and their items, as a sidebar shows them: top-level rows are group headers,
// never selectable; item rows have an icon, a title and room for a badge. Everything it shows is
// asked of a data source, everything it decides is asked of a delegate. Rows are counted from the
// top over every row shown, group headers included.
class SourceListView : public QTreeView {
  Q_OBJECT

 public:
  using NotificationHandler = std::function<void(const SourceListNotification&)>;

  explicit SourceListView(QWidget* parent = nullptr);
  ~SourceListView() override;

  SourceListDataSource* dataSource() const { return dataSource_; }
  virtual void setDataSource(SourceListDataSource* dataSource);
  SourceListDelegate* delegate() const { return delegate_; }
  // Unsubscribes the previous delegate from every notification of this view, then subscribes the
  // new one to the view's own.
  virtual void setDelegate(SourceListDelegate* delegate);

  // Asks the data source for the whole tree again; keeps the selected item selected if it is still there.
  void reloadData();
  // Redraws one item's row; what the row shows may have changed.
  virtual void reloadItem(SourceListItem item);

  int numberOfRows() const;
  SourceListItem itemAtRow(int row) const;
  int rowForItem(SourceListItem item) const;
  QRect rectOfRow(int row) const;
  // -1 where there is no row.
  int rowAtPoint(QPoint point) const;
  int selectedRow() const;
  std::vector<int> selectedRowIndexes() const;
  void selectRowIndexes(const std::vector<int>& rows, bool extendSelection);
  bool isGroupItem(SourceListItem item) const;

  // The room a row keeps at its right end for its badge; none unless the item has a badge.
  virtual QSize badgeSizeForRow(int row) const;

  // Notifications from the view to its delegate.
  void subscribeDelegate(std::string name, NotificationHandler handler);
  void postNotification(const SourceListNotification& notification);

  // The context menu now open, if any.
  QMenu* contextMenu() const { return contextMenu_.get(); }
  // Whether a press asks for a context menu: the right button, or the left with Control held.
  static bool isContextMenuPress(const QMouseEvent& event);

  SourceListModel& sourceModel() const { return *model_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void expandGroups();
  QModelIndex indexAtRow(int row) const;

  SourceListDataSource* dataSource_ = nullptr;
  SourceListDelegate* delegate_ = nullptr;
  SourceListModel* model_;              // child of the view
  SourceListRowDelegate* rowDelegate_;  // child of the view
  std::multimap<std::string, NotificationHandler> subscriptions_;
  std::unique_ptr<QMenu> contextMenu_;
};

}  // namespace fotolode::ui
