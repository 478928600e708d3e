/*
 * Lets zero, one and then five helper threads draw 10000 pieces from one shared counter along with
 * the caller, and checks that each piece is done once and that the caller's share runs on the
 * calling thread.
 */
#include "platform/HelperThreads.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fotolode {
namespace {

TEST(HelperThreads, ShareOutEveryPieceOnceWithTheCallerAmongTheWorkers) {
  constexpr std::size_t kPieces = 10000;
  for (std::size_t helpers : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
    std::vector<std::atomic<int>> done(kPieces);
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::set<std::thread::id> helperThreads;
    std::thread::id ownThread;
    auto take = [&] {
      // The atomic increment gives each index to a single thread; a thread stops at its first
      // index past the end, so next finishes above kPieces.
      for (std::size_t i = next++; i < kPieces; i = next++) ++done[i];
    };
    runWithHelpers(
        helpers,
        [&] {
          {
            std::lock_guard lock(mutex);
            helperThreads.insert(std::this_thread::get_id());
          }
          take();
        },
        [&] {
          ownThread = std::this_thread::get_id();
          take();
        });
    EXPECT_EQ(ownThread, std::this_thread::get_id());
    EXPECT_EQ(helperThreads.size(), helpers);
    EXPECT_EQ(helperThreads.count(std::this_thread::get_id()), 0u);
    for (std::size_t i = 0; i < kPieces; ++i) ASSERT_EQ(done[i].load(), 1) << i << " with " << helpers << " helpers";
  }
}

}  // namespace
}  // namespace fotolode
