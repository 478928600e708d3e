/*
 * A hold puts the folder's device and inode, with the lower-cased name, into one mutex-guarded
 * set, and the Hold's destructor takes that entry out again.
 */
#include "items/NamesBeingPlaced.h"

#include <utility>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

std::mutex NamesBeingPlaced::mutex_;
std::set<NamesBeingPlaced::Key> NamesBeingPlaced::held_;

NamesBeingPlaced::Hold::Hold(Hold&& other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)), held_(std::exchange(other.held_, false)) {}

NamesBeingPlaced::Hold::~Hold() {
  // A moved-from Hold has held_ false, so the entry is erased once, by the Hold that took it over.
  if (held_) release(folder_, name_);
}

NamesBeingPlaced::Hold NamesBeingPlaced::hold(FileIdentity folder, const std::string& name) {
  std::string key = CaseInsensitiveLookup::lowerCased(name);
  std::lock_guard lock(mutex_);
  // emplace leaves a key that is present alone: with "a.jpg" held, asking for "A.JPG" gives a
  // false Hold, whose end does not free the first holder's entry.
  bool inserted = held_.emplace(folder.device, folder.inode, key).second;
  return Hold(folder, std::move(key), inserted);
}

void NamesBeingPlaced::release(const FileIdentity& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  held_.erase(Key{folder.device, folder.inode, name});
}

}  // namespace fotolode
