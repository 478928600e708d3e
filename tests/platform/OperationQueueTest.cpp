#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(AnOperationQueue, RunsNoMoreAtOnceThanItsWidth) {
  OperationQueue queue(3);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  for (int i = 0; i < 30; ++i) {
    queue.addOperation([&] {
      int now = ++running;
      int seen = most;
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --running;
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(most.load(), 2);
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

TEST(AnOperationQueue, WhenDestroyedDropsWhatHasNotStarted) {
  std::atomic<int> ran{0};
  std::atomic<bool> started{false};
  {
    OperationQueue queue(1);
    queue.addOperation([&] {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ran;
    });
    for (int i = 0; i < 10; ++i) queue.addOperation([&] { ++ran; });
    while (!started) std::this_thread::yield();
  }
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace fotolode
