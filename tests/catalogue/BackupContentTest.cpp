/*
 * Checks when a backup decodes its content, what it announces and what callers on other threads
 * get meanwhile. The fixture passes a decoder to the backup, keeps a plain pointer to it, and
 * notes the backup's flags at each notification. Tests that need a call to fall inside a load hold
 * the decoder, make the call and then release it. The event list is shared between the loading
 * threads and the test thread, so a mutex guards it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestDecoder.h"
#include "ThreadWatch.h"
#include "catalogue/BackupModel.h"
#include "catalogue/LoadingNotifications.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"

namespace fotolode {
namespace {

using fixtures::TestDecoder;
using fixtures::ThreadWatch;

// A backup over a test decoder, with a record of the notifications it posts.
class ABackupsContent : public ::testing::Test {
 protected:
  // A test that starts a background load must call waitForLoad before it ends. The events and the
  // mutex are declared after the backup, so they are destroyed before it, and a late notification
  // would then use dead members.
  ABackupsContent() {
    std::vector<TestDecoder::Photo> photos{{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("one"), std::nullopt},
                                           {"Media/DCIM/100APPLE/IMG_0002.PNG", toBytes("two"), std::nullopt}};
    auto decoder = std::make_unique<TestDecoder>("/backups/b", std::move(photos), true);
    // Taken before the move, since the backup owns the decoder from then on. The pointer is good
    // for as long as backup_ lives.
    decoder_ = decoder.get();
    backup_ = std::make_unique<BackupModel>("/backups/b", std::move(decoder), DecoderKind::iOS5, center_);
    for (auto name : {kStartedLoadingImageFileSystem, kFinishedLoadingImageFileSystem}) {
      center_.addObserver(std::string(name), [this, name](const void* sender) {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(sender, backup_.get());
        // The flags as each notification finds them.
        events_.push_back(std::string(name == kStartedLoadingImageFileSystem ? "started" : "finished") +
                          (backup_->processing() ? " processing" : "") + (backup_->contentReady() ? " ready" : ""));
        changed_.notify_all();
      });
    }
  }

  // Returns once at least count events are in. There is no time limit, so a notification that
  // never comes hangs the test instead of failing it.
  void waitForEvents(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return events_.size() >= count; });
  }
  // Hands out a copy made under the lock, so a caller can compare it while a loading thread adds
  // more.
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  NotificationCenter center_;
  TestDecoder* decoder_ = nullptr;
  std::unique_ptr<BackupModel> backup_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

TEST_F(ABackupsContent, LoadsOnceInTheBackgroundAndAnnouncesStartAndFinish) {
  EXPECT_FALSE(backup_->encrypted());
  EXPECT_FALSE(backup_->contentReady());
  backup_->prepareContent();
  waitForEvents(2);
  backup_->waitForLoad();
  // Neither text contains "processing": the flag goes up after the start is posted and is down
  // again before the finish is posted. The content is ready by the time of the finish.
  EXPECT_EQ(events(), (std::vector<std::string>{"started", "finished ready"}));
  EXPECT_TRUE(backup_->encrypted());
  EXPECT_EQ(decoder_->loads(), 1);

  // Selecting the backup again announces the same pair without decoding again.
  backup_->prepareContent();
  waitForEvents(4);
  backup_->waitForLoad();
  // Index 2 is the start of the second pair. It already says ready because the content of the
  // first load stays in place.
  EXPECT_EQ(events()[2], "started ready");
  EXPECT_EQ(decoder_->loads(), 1);
}

TEST_F(ABackupsContent, StartsNothingWhenAskedAgainWhileALoadRuns) {
  decoder_->holdLoads();
  backup_->prepareContent();
  backup_->prepareContent();  // before or after the first has raised `processing`
  decoder_->waitUntilLoading();
  // Certain only because waitUntilLoading has returned. Straight after prepareContent the loading
  // thread may not have raised the flag yet.
  EXPECT_TRUE(backup_->processing());
  backup_->prepareContent();
  decoder_->releaseLoads();
  waitForEvents(2);
  backup_->waitForLoad();
  EXPECT_EQ(events(), (std::vector<std::string>{"started", "finished ready"}));
  EXPECT_EQ(decoder_->loads(), 1);
}

TEST_F(ABackupsContent, RacedFromManyThreadsRunsOneLoadAtATime) {
  decoder_->holdLoads();
  std::vector<std::thread> threads;
  // The held decoder keeps the first load running until all eight calls have returned. Without it
  // a late thread could find that load finished and rightly cause a second pair of events.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { backup_->prepareContent(); });
  for (std::thread& thread : threads) thread.join();
  decoder_->releaseLoads();
  waitForEvents(2);
  backup_->waitForLoad();
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(decoder_->loads(), 1);
}

// Both threads are seen waiting inside imageItems while the load is held, so they surely ask
// during the load: one waits for the load's content, the other for the first to build the items.
TEST_F(ABackupsContent, BuildsItsPhotoItemsOnceWhenTwoThreadsAskDuringALoad) {
  decoder_->holdLoads();
  backup_->prepareContent();
  decoder_->waitUntilLoading();
  const std::vector<std::unique_ptr<ImageItem>>* first = nullptr;
  const std::vector<std::unique_ptr<ImageItem>>* second = nullptr;
  // Zero means that the thread has not yet given its id. It is set back to zero before the second
  // thread starts, or the wait would see the first thread's id and watch the wrong one.
  std::atomic<pid_t> asking{0};
  std::thread a([&] {
    asking = ThreadWatch::currentThread();
    first = &backup_->imageItems();
  });
  while (asking == 0) std::this_thread::yield();
  ThreadWatch::waitUntilBlocked(asking);
  asking = 0;
  std::thread b([&] {
    asking = ThreadWatch::currentThread();
    second = &backup_->imageItems();
  });
  while (asking == 0) std::this_thread::yield();
  ThreadWatch::waitUntilBlocked(asking);
  EXPECT_EQ(decoder_->loads(), 1) << "neither thread loads again while the load runs";
  decoder_->releaseLoads();
  a.join();
  b.join();
  backup_->waitForLoad();
  // Equal addresses show that both threads got the same list, not two lists with equal contents.
  EXPECT_EQ(first, second);
  EXPECT_EQ(decoder_->loads(), 1);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0]->path(), "/backups/b/Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(&(*first)[1]->delegate(), backup_.get());
  EXPECT_EQ(asText(*(*first)[1]->imageRepresentation()), "two");
}

TEST_F(ABackupsContent, GivesNoBytesBeforeItIsLoaded) {
  EXPECT_EQ(backup_->imageDataForPath("/backups/b/Media/DCIM/100APPLE/IMG_0001.JPG"), std::nullopt);
  // This way of loading posts no notifications, which the last line of the test confirms.
  EXPECT_EQ(backup_->imagePaths().size(), 2u);  // loads on the calling thread
  EXPECT_TRUE(backup_->contentReady());
  EXPECT_EQ(asText(*backup_->imageDataForPath("/backups/b/Media/DCIM/100APPLE/IMG_0001.JPG")), "one");
  // The part below the backup folder matches a known photo, but the path lies outside the backup,
  // so there are no bytes for it.
  EXPECT_EQ(backup_->imageDataForPath("/elsewhere/Media/DCIM/100APPLE/IMG_0001.JPG"), std::nullopt);
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace fotolode
