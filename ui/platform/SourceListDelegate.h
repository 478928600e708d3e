#pragma once

#include <memory>

#include <QMenu>
#include <QMouseEvent>

#include "ui/platform/SourceListItem.h"
#include "ui/platform/SourceListNotification.h"

namespace fotolode::ui {

class SourceListView;

// What a source list asks of the one who decides for it, and the notifications it sends. Every
// question has an answer that changes nothing.
class SourceListDelegate {
 public:
  virtual ~SourceListDelegate() = default;

  // A group that is always expanded shows its children and cannot be collapsed.
  virtual bool sourceListIsGroupAlwaysExpanded(SourceListView&, SourceListItem) { return false; }
  virtual bool sourceListShouldEditItem(SourceListView&, SourceListItem) { return false; }
  // The menu for a press on `item` (null for no row); none for no menu.
  virtual std::unique_ptr<QMenu> sourceListMenuForEvent(SourceListView&, const QMouseEvent&, SourceListItem) {
    return nullptr;
  }

  // Notifications; userInfo "rows" holds the rows for the Delete key.
  virtual void sourceListSelectionDidChange(const SourceListNotification&) {}
  virtual void sourceListDeleteKeyPressedOnRows(const SourceListNotification&) {}
};

}  // namespace fotolode::ui
