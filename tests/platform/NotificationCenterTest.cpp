/*
 * Checks whom a post reaches, on which thread, and what a removal promises. Observers run inside
 * post on the posting thread, so their effects can be read once post returns or that thread is
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/NotificationCenter.h"

namespace fotolode {
namespace {

TEST(ANotificationCenter, DeliversToEveryObserverOfTheNameOnThePostingThread) {
  NotificationCenter center;
  int senderA = 0;
  int senderB = 0;
  // Needs no lock, because the poster thread is joined before the second post begins.
  std::vector<std::pair<const void*, std::thread::id>> seen;
  int others = 0;
  center.addObserver("Loaded", [&](const void* sender) { seen.emplace_back(sender, std::this_thread::get_id()); });
  center.addObserver("Loaded", [&](const void* sender) { seen.emplace_back(sender, std::this_thread::get_id()); });
  center.addObserver("Other", [&](const void*) { ++others; });

  std::thread poster([&] { center.post("Loaded", &senderA); });
  // Taken before the join, after which the thread object no longer holds this id.
  const std::thread::id posterId = poster.get_id();
  poster.join();
  center.post("Loaded", &senderB);

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(static_cast<const void*>(&senderA), posterId));
  EXPECT_EQ(seen[1].first, &senderA);
  EXPECT_EQ(seen[2], std::make_pair(static_cast<const void*>(&senderB), std::this_thread::get_id()));
  EXPECT_EQ(others, 0);
}

TEST(ANotificationCenter, NeverCallsAnObserverAfterItsRemovalReturnsWhileAnotherThreadPosts) {
  NotificationCenter center;
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    while (!stop) center.post("Tick", nullptr);
  });
  for (int round = 0; round < 200; ++round) {
    auto alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<int> calls{0};
    auto token = center.addObserver("Tick", [alive, &calls](const void*) {
      EXPECT_TRUE(alive->load());
      ++calls;
    });
    while (calls == 0) std::this_thread::yield();
    // The observer has been called at least once by now, so this removal races with a thread that
    // is really posting. It must be final: the observer holds a reference to calls, which ends
    // with the round.
    center.removeObserver(token);
    alive->store(false);
    int after = calls;
    std::this_thread::yield();
    EXPECT_EQ(calls.load(), after);
  }
  stop = true;
  poster.join();
}

TEST(ANotificationCenter, LetsAnObserverRemoveItselfWhileItRuns) {
  NotificationCenter center;
  // Captured by reference, since its value is known only after addObserver has taken the observer.
  NotificationCenter::Token token = 0;
  int calls = 0;
  token = center.addObserver("Once", [&](const void*) {
    ++calls;
    center.removeObserver(token);
  });
  center.post("Once", nullptr);
  center.post("Once", nullptr);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace fotolode
