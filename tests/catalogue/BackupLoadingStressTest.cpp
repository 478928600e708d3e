/*
 * Repeats the risky timings of the loading thread many times, as a single run may miss a race. The
 * tests ask for a new load from inside the finished notification, destroy the backup while an
 * observer is still reading it, and call one backup from six threads. Every round has its own
 * notification center and backup, so nothing carries over. Observers run on the loading threads,
 * which is why what they share with the test is atomic or under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/LoadingNotifications.h"
#include "platform/NotificationCenter.h"

// Bounded stress runs of the loading thread against the window's habits: selecting the backup
// again from the finished notification, and many threads on one backup while it loads.
namespace fotolode {
namespace {

using fixtures::TestDecoder;

constexpr int kRounds = 100;

// The decoder has a single photo, so a caller can see at most one path.
std::unique_ptr<BackupModel> backupOver(NotificationCenter& center) {
  std::vector<TestDecoder::Photo> photos{{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("one"), std::nullopt}};
  return std::make_unique<BackupModel>("/backups/b", std::make_unique<TestDecoder>("/backups/b", std::move(photos)),
                                       DecoderKind::iOS5, center);
}

TEST(ABackupUnderStress, WaitsForTheLoadThatAFinishedObserverAsksFor) {
  for (int round = 0; round < kRounds; ++round) {
    NotificationCenter center;
    auto backup = backupOver(center);
    std::atomic<int> finishes{0};
    ObserverRegistration reselect(center, std::string(kFinishedLoadingImageFileSystem), [&](const void*) {
      // Only the first finish asks again, so there are exactly two. The request comes from the
      // loading thread itself, before the load it belongs to has fully ended.
      if (finishes++ == 0) backup->prepareContent();
    });
    backup->prepareContent();
    // Must also cover the load requested by the observer. If it returned after the first one, the
    // count below could still be 1.
    backup->waitForLoad();
    EXPECT_EQ(finishes.load(), 2) << "round " << round;
    EXPECT_FALSE(backup->processing());
  }
}

// Two loads overlap at their ends here: the first is still calling its observers while the reload
// runs. The destructor has to wait for both threads, not just the newest.
TEST(ABackupUnderStress, OutlivesEveryPostOfItsLoadsWhenDestroyedRightAfterAReload) {
  for (int round = 0; round < kRounds; ++round) {
    NotificationCenter center;
    auto backup = backupOver(center);
    std::mutex mutex;
    std::condition_variable reselected;
    bool didReselect = false;
    std::thread::id firstLoader;
    std::atomic<bool> firstLoadsLastReadDone{false};
    // The window's two observers: one selects the backup again, one reads the sender after that.
    ObserverRegistration reselect(center, std::string(kFinishedLoadingImageFileSystem), [&](const void*) {
      std::lock_guard lock(mutex);
      if (didReselect) return;
      // The mutex is held across this call and the next line. Observers on the reload's thread
      // therefore wait until firstLoader is set and cannot take themselves for the first load.
      // This observer must also run before the reader on the first thread, or the reader would not
      // recognise that thread.
      backup->prepareContent();
      firstLoader = std::this_thread::get_id();
      didReselect = true;
      reselected.notify_all();
    });
    ObserverRegistration reader(center, std::string(kFinishedLoadingImageFileSystem), [&](const void* sender) {
      bool first = false;
      {
        std::lock_guard lock(mutex);
        first = firstLoader == std::this_thread::get_id();
      }
      // The first load's read comes last, after the reload has been and gone.
      if (first) {
        // Yielding gives the reload time to finish and the test time to reach the reset, so this
        // read falls as late as possible.
        for (int i = 0; i < 2000; ++i) std::this_thread::yield();
      }
      (void)static_cast<const BackupModel*>(sender)->contentReady();
      if (first) firstLoadsLastReadDone = true;
    });
    backup->prepareContent();
    {
      std::unique_lock lock(mutex);
      reselected.wait(lock, [&] { return didReselect; });
    }
    // The first thread may still be in the reader at this point. The reset may return only after
    // that read, and the assertion on the next line fails if it did not wait.
    backup.reset();
    ASSERT_TRUE(firstLoadsLastReadDone) << "round " << round;
  }
}

TEST(ABackupUnderStress, ServesManyThreadsWhileItLoadsAndReloads) {
  for (int round = 0; round < kRounds / 4; ++round) {
    NotificationCenter center;
    auto backup = backupOver(center);
    std::atomic<int> started{0};
    std::atomic<int> finishedCount{0};
    ObserverRegistration onStart(center, std::string(kStartedLoadingImageFileSystem), [&](const void*) { ++started; });
    ObserverRegistration onFinish(center, std::string(kFinishedLoadingImageFileSystem), [&](const void*) {
      // The first and second finish each ask for another load and later ones do not, so the
      // observer cannot keep the backup loading forever.
      if (++finishedCount < 3) backup->prepareContent();
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
      threads.emplace_back([&, i] {
        for (int n = 0; n < 20; ++n) {
          // Threads 0 and 3 ask for loads, 1 and 4 for paths, 2 and 5 for bytes. The result of the
          // bytes call is ignored because it depends on whether the content is ready yet.
          if (i % 3 == 0) backup->prepareContent();
          else if (i % 3 == 1) EXPECT_LE(backup->imagePaths().size(), 1u);
          else (void)backup->imageDataForPath("/backups/b/Media/DCIM/100APPLE/IMG_0001.JPG");
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    backup->waitForLoad();
    // The number of loads varies from run to run, since requests during a load start nothing. What
    // has to hold is that each start has its finish once the wait is over.
    EXPECT_EQ(started.load(), finishedCount.load()) << "round " << round;
    EXPECT_FALSE(backup->processing());
  }
}

}  // namespace
}  // namespace fotolode
