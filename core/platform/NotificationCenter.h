#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fotolode {

// Delivers named notifications synchronously, on the posting thread, to every observer of the
// name, whatever the sender. Observers may come and go on any thread, also while other threads
// post, and an observer may be running on several posting threads at once.
//
// Once removeObserver returns, the observer will not be called again, and no call of it is still
// running, with two exceptions that keep removals made from inside observers free of deadlocks:
// - a call on the removing thread itself (an observer that removes itself, or one further out on
//   the same thread) goes on to its end;
// - a removal made from inside an observer does not wait for a call that is itself inside a
//   removal, since that call may be waiting for the very call that removes it. Two observers that
//   remove each other while both run therefore both return.
// A removal made outside every observer always waits for every call on other threads, also when
// another removal of the same observer is under way.
class NotificationCenter {
 public:
  using Observer = std::function<void(const void* sender)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  Token addObserver(std::string name, Observer observer);
  void removeObserver(Token token);
  void post(std::string_view name, const void* sender);

 private:
  struct Entry {
    Token token = 0;
    std::string name;
    Observer observer;
    bool removed = false;
    // One element per call in progress: the thread that makes it.
    std::vector<std::thread::id> callers;
  };
  // What one thread is doing with this centre right now.
  struct ThreadState {
    std::thread::id thread;
    int calls = 0;     // observer calls in progress on the thread, nested posts included
    int removals = 0;  // removals in progress on the thread
  };

  ThreadState& stateOf(std::thread::id thread);
  void forget(ThreadState& state);
  bool mayReturnFromRemoval(const Entry& entry, std::thread::id self, bool insideObserver) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Entries stay here after their removal while calls of them are still running, so that a second
  // removal finds them and waits as well.
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<ThreadState> threads_;
  Token nextToken_ = 1;
};

// Removes its observer when it goes.
class ObserverRegistration {
 public:
  ObserverRegistration(NotificationCenter& center, std::string name, NotificationCenter::Observer observer)
      : center_(center), token_(center.addObserver(std::move(name), std::move(observer))) {}
  ~ObserverRegistration() { center_.removeObserver(token_); }
  ObserverRegistration(const ObserverRegistration&) = delete;
  ObserverRegistration& operator=(const ObserverRegistration&) = delete;

 private:
  NotificationCenter& center_;
  NotificationCenter::Token token_;
};

}  // namespace fotolode
