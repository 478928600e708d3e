#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/LoadingNotifications.h"
#include "platform/NotificationCenter.h"

namespace fotolode {
namespace {

using fixtures::TestDecoder;

// What a caller without an event loop of its own sees: one call that loads on the backup's own
// thread, with the notifications the window relies on, and answers once the load has ended.
class ABackupLoadedAndWaitedFor : public ::testing::Test {
 protected:
  ABackupLoadedAndWaitedFor() {
    auto decoder = std::make_unique<TestDecoder>(
        "/backups/b", std::vector<TestDecoder::Photo>{{"Media/DCIM/a.JPG", toBytes("a"), {}},
                                                      {"Media/DCIM/b.JPG", toBytes("b"), {}}});
    decoder_ = decoder.get();
    backup_ = std::make_unique<BackupModel>("/backups/b", std::move(decoder), DecoderKind::iOS5, center_);
  }

  // The notifications posted, in order, with whether each came on the calling thread.
  struct Posted {
    std::string name;
    bool onCaller;
  };
  std::vector<Posted> posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }

  NotificationCenter center_;
  TestDecoder* decoder_ = nullptr;
  std::unique_ptr<BackupModel> backup_;
  std::mutex mutex_;
  std::vector<Posted> posted_;
  const std::thread::id caller_ = std::this_thread::get_id();
  ObserverRegistration started_{
      center_, std::string(kStartedLoadingImageFileSystem), [this](const void*) {
        std::lock_guard lock(mutex_);
        posted_.push_back({std::string(kStartedLoadingImageFileSystem), std::this_thread::get_id() == caller_});
      }};
  ObserverRegistration finished_{
      center_, std::string(kFinishedLoadingImageFileSystem), [this](const void*) {
        std::lock_guard lock(mutex_);
        posted_.push_back({std::string(kFinishedLoadingImageFileSystem), std::this_thread::get_id() == caller_});
      }};
};

TEST_F(ABackupLoadedAndWaitedFor, AnswersTheOutcomeOnceItsLoadingThreadHasPostedBothNotifications) {
  LoadOutcome outcome = backup_->loadAndWait();
  EXPECT_EQ(outcome.status, LoadStatus::Complete);
  EXPECT_TRUE(backup_->contentReady());
  EXPECT_FALSE(backup_->processing());
  ASSERT_NE(backup_->media(), nullptr);
  EXPECT_EQ(backup_->media()->size(), 2u);
  auto notes = posted();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].name, kStartedLoadingImageFileSystem);
  EXPECT_EQ(notes[1].name, kFinishedLoadingImageFileSystem);
  EXPECT_FALSE(notes[0].onCaller);
  EXPECT_FALSE(notes[1].onCaller);
}

TEST_F(ABackupLoadedAndWaitedFor, PostsBothNotificationsAgainWithoutDecodingAgain) {
  backup_->loadAndWait();
  auto first = backup_->media();
  backup_->loadAndWait();
  EXPECT_EQ(decoder_->loads(), 1);
  EXPECT_EQ(posted().size(), 4u);
  // Nothing was loaded again, so the list is the one published first.
  EXPECT_EQ(backup_->media(), first);
}

TEST_F(ABackupLoadedAndWaitedFor, ShowsNoListWhileTheLoadRunsAndTheWholeListOnceItHasEnded) {
  decoder_->holdLoads();
  backup_->prepareContent();
  decoder_->waitUntilLoading();
  EXPECT_EQ(decoder_->media(), nullptr);
  EXPECT_EQ(backup_->media(), nullptr);
  decoder_->releaseLoads();
  // Waits for the load already running rather than starting another.
  EXPECT_EQ(backup_->loadAndWait().status, LoadStatus::Complete);
  EXPECT_EQ(decoder_->loads(), 1);
  ASSERT_NE(backup_->media(), nullptr);
  EXPECT_EQ(backup_->media()->size(), 2u);
}

}  // namespace
}  // namespace fotolode
