#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fotolode {

// Runs operations on worker threads, as many at once as the machine has hardware threads.
// Operations are never cancelled. Whoever watches the queue is told of every addition and every
// completion, on the thread where it happens, with the number of operations queued or running.
// Destroying the queue drops what has not started and waits only for what is running; from the
// moment destruction begins the queue refuses new operations, also those that running operations
// add.
class OperationQueue {
 public:
  using Operation = std::function<void()>;
  using ChangeCallback = std::function<void(std::size_t operationCount)>;

  explicit OperationQueue(unsigned width = defaultWidth());
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  static unsigned defaultWidth();

  // False, and the operation is dropped, when the queue is being destroyed.
  bool addOperation(Operation operation);
  std::size_t operationCount() const;
  void setChangeCallback(ChangeCallback callback);
  // Returns once nothing is queued or running and every completion has been announced.
  void waitUntilAllOperationsAreFinished();

 private:
  void work();
  void announce();

  const unsigned width_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Operation> queued_;
  std::size_t running_ = 0;
  std::size_t unannounced_ = 0;  // completions whose announcement is still being made
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  std::mutex callbackMutex_;  // one announcement at a time, each with the count of its moment
  ChangeCallback callback_;
};

}  // namespace fotolode
