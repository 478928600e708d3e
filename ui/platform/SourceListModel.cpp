/*
 * Turns the answers of the view's data source into the tree of rows that Qt asks for. A reload
 * walks the source from the null root down and keeps one node per item; the index functions then
 * work from those nodes alone, each index carrying a pointer to its node. Titles, icons, tool tips
 * and badges are not stored but fetched on each call of data, so a reload is needed only when the
 * shape changes.
 */
#include "ui/platform/SourceListModel.h"

#include "ui/platform/SourceListDataSource.h"
#include "ui/platform/SourceListDelegate.h"
#include "ui/platform/SourceListView.h"

namespace fotolode::ui {
namespace {

// Deeper trees than this are a data source that lists an item as its own descendant.
constexpr int kMaximumDepth = 16;

}  // namespace

SourceListModel::SourceListModel(SourceListView& view) : QAbstractItemModel(&view), view_(view) {}

SourceListModel::~SourceListModel() = default;

// The old nodes are freed here, so an index taken before a reload must not be used after it; the
// reset calls tell Qt to drop its own.
void SourceListModel::reload() {
  beginResetModel();
  root_.children.clear();
  fill(root_, 0);
  endResetModel();
}

// Works depth first. The root has no item and skips the expandable question; an item that answers
// no is not asked for children. Top-level rows are made at depth 0 and a call at depth 16 returns
// at once, so the tree holds at most 16 levels.
void SourceListModel::fill(Node& node, int depth) {
  SourceListDataSource* source = view_.dataSource();
  if (!source || depth >= kMaximumDepth) return;
  if (node.item && !source->sourceListIsItemExpandable(view_, node.item)) return;
  std::size_t count = source->sourceListNumberOfChildrenOfItem(view_, node.item);
  for (std::size_t i = 0; i < count; ++i) {
    auto child = std::make_unique<Node>();
    child->item = source->sourceListChildOfItem(view_, i, node.item);
    // Nodes below the root live on the heap and the vector holds only their pointers, so this
    // address stays good while siblings are added.
    child->parent = &node;
    child->row = static_cast<int>(i);
    fill(*child, depth + 1);
    node.children.push_back(std::move(child));
  }
}

// An invalid index stands for the root, as Qt has it, which lets index and rowCount treat
// top-level rows like the others.
const SourceListModel::Node* SourceListModel::nodeFor(const QModelIndex& index) const {
  return index.isValid() ? static_cast<const Node*>(index.internalPointer()) : &root_;
}

QModelIndex SourceListModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = nodeFor(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex SourceListModel::parent(const QModelIndex& child) const {
  const Node* node = nodeFor(child);
  // Top-level rows report no parent, since the root node is never handed to Qt as an index.
  if (!child.isValid() || node->parent == &root_) return {};
  return createIndex(node->parent->row, 0, node->parent);
}

int SourceListModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(nodeFor(parent)->children.size());
}

int SourceListModel::columnCount(const QModelIndex&) const {
  return 1;
}

QModelIndex SourceListModel::indexForItem(SourceListItem item) const {
  // Source lists are short; a walk is cheaper than keeping a map in step with every reload.
  std::vector<const Node*> pending{&root_};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    for (const auto& child : node->children) {
      if (child->item == item) return createIndex(child->row, 0, child.get());
      pending.push_back(child.get());
    }
  }
  return {};
}

SourceListItem SourceListModel::itemForIndex(const QModelIndex& index) const {
  return index.isValid() ? nodeFor(index)->item : nullptr;
}

bool SourceListModel::isGroupItem(SourceListItem item) const {
  for (const auto& child : root_.children) {
    if (child->item == item) return true;
  }
  return false;
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
  SourceListDataSource* source = view_.dataSource();
  if (!index.isValid() || !source) return {};
  const Node* node = nodeFor(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return source->sourceListObjectValueForItem(view_, node->item);
    case Qt::DecorationRole:
      if (source->sourceListItemHasIcon(view_, node->item)) return source->sourceListIconForItem(view_, node->item);
      return {};
    case Qt::ToolTipRole: {
      QString tip = source->sourceListToolTipForItem(view_, node->item);
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case IsGroupRole:
      return node->parent == &root_;
    case HasBadgeRole:
      return source->sourceListItemHasBadge(view_, node->item);
    case BadgeValueRole:
      // QVariant has no constructor for a plain long, hence the cast.
      return static_cast<qlonglong>(source->sourceListBadgeValueForItem(view_, node->item));
    default:
      return {};
  }
}

bool SourceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  SourceListDataSource* source = view_.dataSource();
  if (!index.isValid() || !source || role != Qt::EditRole) return false;
  // The source gives no answer back, so true is returned even if it kept the old title; the signal
  // makes views ask again and show what it holds now.
  source->sourceListSetObjectValueForItem(view_, value.toString(), nodeFor(index)->item);
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Node* node = nodeFor(index);
  // Group headers are enabled so they draw in full colour, but can never be selected.
  if (node->parent == &root_) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  SourceListDelegate* delegate = view_.delegate();
  if (delegate && delegate->sourceListShouldEditItem(view_, node->item)) flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace fotolode::ui
