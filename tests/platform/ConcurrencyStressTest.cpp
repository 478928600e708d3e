/*
 * Drives NotificationCenter and OperationQueue from several threads, with atomics and latches
 * forcing the overlaps the checks need. For the center, a removal made outside the observer's own
 * call must not return while that call still runs, yet observers may remove themselves or each
 * other without a deadlock. For the queue, destruction must let started operations finish while it
 * refuses the new ones they add.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"

// Bounded stress runs of the races the window leans on. Each round is short; a fault shows as a
// failed expectation, a hang, or a report under the sanitizers.
namespace fotolode {
namespace {

constexpr int kRounds = 200;

// Stretches a moment by yielding instead of sleeping, so that another thread which went ahead too
// early has time to show it.
void spinAWhile() {
  for (int i = 0; i < 200; ++i) std::this_thread::yield();
}

TEST(ANotificationCenterUnderStress, WaitsForTheRunningCallWhenAnObserverAndItsOwnerBothRemoveIt) {
  for (int round = 0; round < kRounds; ++round) {
    NotificationCenter center;
    auto alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> selfRemoved{false};
    std::atomic<bool> ownerRemoving{false};
    std::atomic<bool> sawItsOwnerGone{false};
    NotificationCenter::Token token = 0;
    std::atomic<bool> registered{false};
    token = center.addObserver("Tick", [&, alive](const void*) {
      while (!registered) std::this_thread::yield();
      // Removes the observer from inside its own call, so this must return without waiting for
      // that call, which would be waiting for itself.
      center.removeObserver(token);
      selfRemoved = true;
      while (!ownerRemoving) std::this_thread::yield();
      spinAWhile();
      // The owner deletes what this observer uses once its own removal returns.
      if (!alive->load()) sawItsOwnerGone = true;
    });
    // The token is a plain variable, so it is assigned before this flag goes up and before the
    // poster starts; the observer reads it only after seeing the flag.
    registered = true;
    std::thread poster([&] { center.post("Tick", nullptr); });
    while (!selfRemoved) std::this_thread::yield();
    // Must come before the removal below: the observer keeps its call open until it sees this
    // flag, and a removal that waits for the call would otherwise hang.
    ownerRemoving = true;
    center.removeObserver(token);
    // Stands for the owner's deletion. Had the removal returned early, the observer, still
    // spinning, would read false here.
    alive->store(false);
    poster.join();
    EXPECT_FALSE(sawItsOwnerGone) << "round " << round;
  }
}

TEST(ANotificationCenterUnderStress, LetsTwoObserversRemoveEachOtherWhileBothNamesPost) {
  for (int round = 0; round < kRounds; ++round) {
    NotificationCenter center;
    std::atomic<NotificationCenter::Token> a{0};
    std::atomic<NotificationCenter::Token> b{0};
    std::latch bothRegistered(1);
    std::latch bothRunning(2);
    std::atomic<int> calls{0};
    a = center.addObserver("A", [&](const void*) {
      bothRegistered.wait();
      ++calls;
      // Neither observer goes on until both are inside their calls, so each then removes one that
      // is running. If each removal waited for the other call to end, the round would hang.
      bothRunning.arrive_and_wait();
      center.removeObserver(b);
    });
    b = center.addObserver("B", [&](const void*) {
      bothRegistered.wait();
      ++calls;
      bothRunning.arrive_and_wait();
      center.removeObserver(a);
    });
    // Opened once both tokens are stored, so no observer can remove with a token that is still 0.
    bothRegistered.count_down();
    std::thread postsA([&] { center.post("A", nullptr); });
    std::thread postsB([&] { center.post("B", nullptr); });
    postsA.join();
    postsB.join();
    center.post("A", nullptr);
    center.post("B", nullptr);
    EXPECT_EQ(calls.load(), 2) << "round " << round;
  }
}

TEST(ANotificationCenterUnderStress, NeverCallsAnObserverAfterItsRemovalWhileManyThreadsPostAndRegister) {
  NotificationCenter center;
  std::atomic<bool> stop{false};
  std::vector<std::thread> posters;
  for (int i = 0; i < 3; ++i) {
    posters.emplace_back([&] {
      while (!stop) center.post("Tick", nullptr);
    });
  }
  std::vector<std::thread> owners;
  std::atomic<int> lateCalls{0};
  for (int i = 0; i < 3; ++i) {
    owners.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // Shared with the observer by value, so a late call would still read valid memory and be
        // counted.
        auto alive = std::make_shared<std::atomic<bool>>(true);
        auto token = center.addObserver("Tick", [alive, &lateCalls](const void*) {
          if (!alive->load()) ++lateCalls;
        });
        std::this_thread::yield();
        center.removeObserver(token);
        alive->store(false);
      }
    });
  }
  for (std::thread& owner : owners) owner.join();
  // The owners end after their rounds but the posters only on this flag, so it is set after the
  // owners are joined; earlier, later rounds would run with nobody posting.
  stop = true;
  for (std::thread& poster : posters) poster.join();
  EXPECT_EQ(lateCalls.load(), 0);
}

TEST(AnOperationQueueUnderStress, RefusesWhatRunningOperationsAddOnceItIsBeingDestroyed) {
  for (int round = 0; round < kRounds / 4; ++round) {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> refused{0};
    {
      // Wider than what runs, so that added work starts new workers while the queue goes.
      OperationQueue queue(16);
      for (int i = 0; i < 2; ++i) {
        queue.addOperation([&] {
          ++started;
          // Keeps adding work, and so starting workers, until the queue says no.
          for (int n = 0; n < 100000; ++n) {
            if (!queue.addOperation([] { spinAWhile(); })) {
              ++refused;
              break;
            }
            std::this_thread::yield();
          }
          ++finished;
        });
      }
      while (started == 0) std::this_thread::yield();
    }
    // Everything that had started ran to its end before the destructor returned.
    EXPECT_EQ(finished.load(), started.load()) << "round " << round;
    // One or two operations may have started, so the counts are compared with each other. An
    // operation that made all its additions unrefused would leave this one short.
    EXPECT_EQ(refused.load(), started.load()) << "round " << round;
  }
}

}  // namespace
}  // namespace fotolode
