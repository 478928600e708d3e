/*
 * Runs queued operations on worker threads that are started as work arrives, and reports the
 * number outstanding after each addition and completion. The queue, the counters, the worker list
 * and the stopping flag share mutex_, while the callback has its own mutex. Operations and
 * announcements run with mutex_ released, so an operation may add further ones.
 */
#include "platform/OperationQueue.h"

namespace fotolode {

unsigned OperationQueue::defaultWidth() {
  unsigned threads = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number is unknown.
  return threads == 0 ? 2 : threads;
}

OperationQueue::OperationQueue(unsigned width) : width_(width == 0 ? 1 : width) {}

OperationQueue::~OperationQueue() {
  std::vector<std::thread> workers;
  // Destroyed at the end of the destructor, so the dropped operations' own destructors run without
  // mutex_ held.
  std::deque<Operation> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queued_);
    // No worker is added once stopping_ is set, so the list taken here is the whole of it.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (std::thread& worker : workers) worker.join();
}

bool OperationQueue::addOperation(Operation operation) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queued_.push_back(std::move(operation));
    // Workers start on demand, up to the width.
    if (workers_.size() < width_ && workers_.size() < queued_.size() + running_) {
      // With one worker busy and one operation queued, 1 < 1 + 1 starts a second; an idle worker
      // gives 1 < 1 + 0 and none starts.
      workers_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
  announce();
  return true;
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(mutex_);
  return queued_.size() + running_;
}

void OperationQueue::setChangeCallback(ChangeCallback callback) {
  std::lock_guard lock(callbackMutex_);
  callback_ = std::move(callback);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_.empty() && running_ == 0 && unannounced_ == 0; });
}

void OperationQueue::announce() {
  // operationCount() locks mutex_ while this lock is held, so callers must have released mutex_
  // first.
  std::lock_guard lock(callbackMutex_);
  if (callback_) callback_(operationCount());
}

void OperationQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    Operation operation = std::move(queued_.front());
    queued_.pop_front();
    ++running_;
    lock.unlock();
    operation();
    lock.lock();
    --running_;
    // Raised under the same lock that lowers running_, so a waiter cannot see the queue as idle
    // before the announcement.
    ++unannounced_;
    lock.unlock();
    announce();
    lock.lock();
    --unannounced_;
    if (queued_.empty() && running_ == 0 && unannounced_ == 0) idle_.notify_all();
  }
}

}  // namespace fotolode
