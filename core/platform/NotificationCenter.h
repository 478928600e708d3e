#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fotolode {

// Delivers named notifications synchronously, on the posting thread, to every observer of the
// name, whatever the sender. Observers may come and go on any thread, also while another thread
// posts: once removeObserver returns, the observer is not running and will not be called again.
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
    Token token;
    std::string name;
    Observer observer;
    std::atomic<bool> active{true};
    // Held while the observer runs, so removal can wait for a call in progress; recursive so an
    // observer may remove itself.
    std::recursive_mutex running;
  };

  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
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
