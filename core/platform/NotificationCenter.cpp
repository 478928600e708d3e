/*
 * Delivers named notifications to observers on the posting thread. post collects the matching
 * entries under the lock, then lists its thread as a caller of each entry while that observer runs
 * unlocked. removeObserver marks the entry removed and waits on changed_ for calls on other
 * threads to end, except where waiting would deadlock. The counts of running calls and pending
 * removals in threads_ show when that is so.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace fotolode {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::ThreadState& NotificationCenter::stateOf(std::thread::id thread) {
  auto found = std::find_if(threads_.begin(), threads_.end(), [&](const ThreadState& s) { return s.thread == thread; });
  if (found != threads_.end()) return *found;
  threads_.push_back(ThreadState{thread});
  return threads_.back();
}

void NotificationCenter::forget(ThreadState& state) {
  if (state.calls != 0 || state.removals != 0) return;
  std::thread::id thread = state.thread;
  std::erase_if(threads_, [&](const ThreadState& s) { return s.thread == thread; });
}

// A thread's own calls do not hold up its removal, as they cannot end while it waits. Inside an
// observer, callers that are themselves in a removal are passed over too: if two threads each
// remove the observer the other is running, neither would otherwise return.
bool NotificationCenter::mayReturnFromRemoval(const Entry& entry, std::thread::id self, bool insideObserver) const {
  return std::all_of(entry.callers.begin(), entry.callers.end(), [&](std::thread::id caller) {
    if (caller == self) return true;
    if (!insideObserver) return false;
    auto state =
        std::find_if(threads_.begin(), threads_.end(), [&](const ThreadState& s) { return s.thread == caller; });
    return state != threads_.end() && state->removals > 0;
  });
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
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->token == token; });
  if (found == entries_.end()) return;
  std::shared_ptr<Entry> entry = *found;
  entry->removed = true;

  ThreadState& state = stateOf(self);
  const bool insideObserver = state.calls > 0;
  ++state.removals;
  // A removal that starts may be what another removal, from inside an observer, waits for.
  changed_.notify_all();
  changed_.wait(lock, [&] { return mayReturnFromRemoval(*entry, self, insideObserver); });
  ThreadState& after = stateOf(self);  // threads_ may have moved meanwhile
  --after.removals;
  forget(after);
  // If calls are still running, the last of them erases the entry in post.
  if (entry->callers.empty()) std::erase(entries_, entry);
  changed_.notify_all();
}

void NotificationCenter::post(std::string_view name, const void* sender) {
  const std::thread::id self = std::this_thread::get_id();
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry->name == name && !entry->removed) matching.push_back(entry);
    }
  }
  for (const auto& entry : matching) {
    {
      std::lock_guard lock(mutex_);
      // Removed since the list was taken.
      if (entry->removed) continue;
      entry->callers.push_back(self);
      ++stateOf(self).calls;
    }
    // Called without the lock, so that an observer may itself post, add or remove observers.
    entry->observer(sender);
    {
      std::lock_guard lock(mutex_);
      // Erases one occurrence only, since an observer that posts its own name again puts the
      // thread in the list twice.
      entry->callers.erase(std::find(entry->callers.begin(), entry->callers.end(), self));
      ThreadState& state = stateOf(self);
      --state.calls;
      forget(state);
      if (entry->removed && entry->callers.empty()) std::erase(entries_, entry);
    }
    changed_.notify_all();
  }
}

}  // namespace fotolode
