#pragma once

#include <cstddef>

#include <QIcon>
#include <QString>

#include "ui/platform/SourceListItem.h"

namespace fotolode::ui {

class SourceListView;

// What a source list asks about its tree. The root is the null item; top-level items are group
// headers. Only the first five questions must be answered.
class SourceListDataSource {
 public:
  virtual ~SourceListDataSource() = default;

  virtual std::size_t sourceListNumberOfChildrenOfItem(SourceListView& view, SourceListItem item) = 0;
  virtual SourceListItem sourceListChildOfItem(SourceListView& view, std::size_t index, SourceListItem item) = 0;
  virtual QString sourceListObjectValueForItem(SourceListView& view, SourceListItem item) = 0;
  virtual void sourceListSetObjectValueForItem(SourceListView& view, const QString& value, SourceListItem item) = 0;
  virtual bool sourceListIsItemExpandable(SourceListView& view, SourceListItem item) = 0;

  virtual bool sourceListItemHasBadge(SourceListView&, SourceListItem) { return false; }
  virtual long sourceListBadgeValueForItem(SourceListView&, SourceListItem) { return 0; }
  virtual bool sourceListItemHasIcon(SourceListView&, SourceListItem) { return false; }
  virtual QIcon sourceListIconForItem(SourceListView&, SourceListItem) { return {}; }
  virtual QString sourceListToolTipForItem(SourceListView&, SourceListItem) { return {}; }
};

}  // namespace fotolode::ui
