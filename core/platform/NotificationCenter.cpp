#include "platform/NotificationCenter.h"

#include <algorithm>

namespace fotolode {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer) {
  auto entry = std::make_shared<Entry>();
  entry->name = std::move(name);
  entry->observer = std::move(observer);
  std::lock_guard lock(mutex_);
  entry->token = nextToken_++;
  entries_.push_back(entry);
  return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
  std::shared_ptr<Entry> removed;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->token == token; });
    if (found == entries_.end()) return;
    removed = *found;
    entries_.erase(found);
  }
  removed->active = false;
  // Wait for a call that another thread is making right now.
  std::lock_guard wait(removed->running);
}

void NotificationCenter::post(std::string_view name, const void* sender) {
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry->name == name) matching.push_back(entry);
    }
  }
  for (const auto& entry : matching) {
    std::lock_guard running(entry->running);
    if (entry->active) entry->observer(sender);
  }
}

}  // namespace fotolode
