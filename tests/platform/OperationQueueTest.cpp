#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/OperationQueue.h"

namespace fotolode {
namespace {

TEST(AnOperationQueue, RunsEveryOperationAndAnnouncesEachAdditionAndCompletion) {
  OperationQueue queue(4);
  std::mutex mutex;
  std::vector<std::size_t> counts;
  queue.setChangeCallback([&](std::size_t count) {
    std::lock_guard lock(mutex);
    counts.push_back(count);
  });
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i) queue.addOperation([&] { ++ran; });
  queue.waitUntilAllOperationsAreFinished();

  EXPECT_EQ(ran.load(), 50);
  EXPECT_EQ(queue.operationCount(), 0u);
  std::lock_guard lock(mutex);
  EXPECT_EQ(counts.size(), 100u);
  // Each announcement carries the count of its moment, so the last one is always zero.
  EXPECT_EQ(counts.back(), 0u);
}

// Operations hold until as many run at once as the queue is wide, so the queue is seen full
// without leaning on how long anything takes; the most seen at once is then exactly its width.
TEST(AnOperationQueue, RunsNoMoreAtOnceThanItsWidth) {
  constexpr int kWidth = 3;
  OperationQueue queue(kWidth);
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  bool full = false;
  for (int i = 0; i < 30; ++i) {
    queue.addOperation([&] {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      if (running == kWidth) full = true;
      changed.notify_all();
      changed.wait(lock, [&] { return full; });
      --running;
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  std::lock_guard lock(mutex);
  EXPECT_TRUE(full);
  EXPECT_EQ(most, kWidth);
}

TEST(AnOperationQueue, CountsQueuedAndRunningOperations) {
  OperationQueue queue(1);
  std::atomic<bool> release{false};
  queue.addOperation([&] {
    while (!release) std::this_thread::yield();
  });
  queue.addOperation([] {});
  queue.addOperation([] {});
  EXPECT_EQ(queue.operationCount(), 3u);
  release = true;
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue.operationCount(), 0u);
}

// The running operation keeps adding until the queue refuses, which it does from the moment its
// destruction begins: so destruction surely begins while that operation runs, whatever the timing.
TEST(AnOperationQueue, WhenDestroyedDropsWhatHasNotStarted) {
  std::atomic<int> ran{0};
  std::atomic<bool> started{false};
  std::atomic<bool> refused{false};
  {
    OperationQueue queue(1);
    queue.addOperation([&] {
      started = true;
      while (queue.addOperation([] {})) std::this_thread::yield();
      refused = true;
      ++ran;
    });
    for (int i = 0; i < 10; ++i) queue.addOperation([&] { ++ran; });
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(refused.load());
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace fotolode
