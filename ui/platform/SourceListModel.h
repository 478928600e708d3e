#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>

#include "ui/platform/SourceListItem.h"

namespace fotolode::ui {

class SourceListView;

// The tree a source list shows, as Qt's views want it. The shape (which items, in which order) is
// asked of the data source once per reload and kept; what a row shows is asked each time it is drawn.
class SourceListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Role {
    IsGroupRole = Qt::UserRole + 1,
    HasBadgeRole,
    BadgeValueRole,
  };

  explicit SourceListModel(SourceListView& view);
  ~SourceListModel() override;

  void reload();
  QModelIndex indexForItem(SourceListItem item) const;
  SourceListItem itemForIndex(const QModelIndex& index) const;
  // Whether the item is a top-level one, a group header.
  bool isGroupItem(SourceListItem item) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Node {
    SourceListItem item = nullptr;
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
  };

  void fill(Node& node, int depth);
  const Node* nodeFor(const QModelIndex& index) const;

  SourceListView& view_;
  Node root_;
};

}  // namespace fotolode::ui
