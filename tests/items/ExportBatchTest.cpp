/*
 * Exports photos from models backed by TestDecoder through ExportBatch and checks what the batch
 * guarantees around the single writes. A batch is created from item pointers, adds its work to an
 * OperationQueue, counts down as photos succeed or fail, and syncs the folder after the last one,
 * before it reports that it has finished. LimitedFileSystem stands between the writer and the
 * kernel: its hook sees each call's name, and a non-zero result makes that call fail with that
 * error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::ChildProcess;
using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;
using fixtures::TestDecoder;

using fixtures::namesIn;

// The pointers own nothing, so the backup must outlive the vector and the batch made from it.
std::vector<const ImageItem*> itemsOf(BackupModel& backup) {
  std::vector<const ImageItem*> items;
  for (const auto& item : backup.imageItems()) items.push_back(item.get());
  return items;
}

class AnExportBatch : public ::testing::Test {
 protected:
  std::unique_ptr<BackupModel> makeBackup(const std::string& folder, std::vector<TestDecoder::Photo> photos) {
    auto backup = std::make_unique<BackupModel>(folder, std::make_unique<TestDecoder>(folder, std::move(photos)),
                                                DecoderKind::iOS5, center_);
    // Called for its effect alone, before a test asks for imageItems().
    backup->imagePaths();
    return backup;
  }

  NotificationCenter center_;
  TemporaryFolder destination_;
  LogCapture log_;
};

// The third photo has no bytes and fails, yet it must count down like the others, or the batch
// would never reach zero and never sync.
TEST_F(AnExportBatch, CountsDownAndSyncsTheFolderOnceAfterItsLastPhoto) {
  auto backup = makeBackup("/backups/a", {{"IMG_1.JPG", toBytes("1"), std::nullopt},
                                          {"IMG_2.JPG", toBytes("2"), std::nullopt},
                                          {"lost.JPG", std::nullopt, std::nullopt}});
  LimitedFileSystem fileSystem;
  // Starts at -1 so that "never synced" differs from "synced with no photos there". It is atomic
  // because the hook may run on a worker of the queue.
  std::atomic<int> photosWhenSynced{-1};
  fileSystem.setHook([&](const std::string& call) {
    if (call == "syncFolder") photosWhenSynced = static_cast<int>(namesIn(destination_.path()).size());
    return 0;
  });
  auto batch = ExportBatch::create(itemsOf(*backup), destination_.path(), ExportWriter(fileSystem));
  EXPECT_EQ(batch->remaining(), 3u);
  std::atomic<int> finishedCalls{0};
  std::vector<std::string> names;
  {
    OperationQueue queue(2);
    names = batch->addTo(queue, [&](const ExportBatch& done) {
      ++finishedCalls;
      EXPECT_EQ(done.remaining(), 0u);
      // The sync must already have happened when the callback runs, so a caller told of the end
      // can also read folderSyncError().
      EXPECT_EQ(fileSystem.calls("syncFolder"), 1);
    });
    queue.waitUntilAllOperationsAreFinished();
  }
  // The names are handed out when the work is queued, so the photo that later fails has one too.
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.JPG", "IMG_2.JPG", "lost.JPG"}));
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_TRUE(batch->finished());
  EXPECT_EQ(fileSystem.calls("syncFolder"), 1);
  EXPECT_EQ(photosWhenSynced, 2);
  EXPECT_FALSE(batch->folderSyncError());
  EXPECT_EQ(batch->failureCount(), 1u);
  EXPECT_EQ(batch->results()[2].error().kind, ExportFailure::NoBytes);
}

TEST_F(AnExportBatch, SaysWhenTheFolderCouldNotBeSynced) {
  auto backup = makeBackup("/backups/a", {{"IMG_1.JPG", toBytes("1"), std::nullopt}});
  LimitedFileSystem fileSystem;
  // Only the folder sync fails, and the photo itself is written. The error must reach the caller
  // through the batch, since no single photo's result stands for the folder.
  fileSystem.setHook([](const std::string& call) { return call == "syncFolder" ? EIO : 0; });
  auto batch = ExportBatch::create(itemsOf(*backup), destination_.path(), ExportWriter(fileSystem));
  OperationQueue queue(1);
  batch->addTo(queue);
  queue.waitUntilAllOperationsAreFinished();
  ASSERT_TRUE(batch->folderSyncError());
  EXPECT_EQ(batch->folderSyncError()->error, EIO);
}

// Two backups that hold photos of one name, one of them named as this program's temporaries
// once were, exported into one folder one after the other: both photos of each stay.
TEST_F(AnExportBatch, OfTwoBackupsIntoOneFolderKeepsEveryPhotoOfBoth) {
  for (auto limits : {LimitedFileSystem::Limits{}, LimitedFileSystem::exfatThroughFuse()}) {
    // A fresh folder for each set of limits, so that files of the first pass do not count in the
    // second.
    TemporaryFolder folder;
    LimitedFileSystem fileSystem(limits);
    auto first = makeBackup("/backups/a", {{"IMG_0001.JPG", toBytes("a1"), std::nullopt},
                                           {".fotolode-partial-999999999-0.JPG", toBytes("a2"), std::nullopt}});
    auto second = makeBackup("/backups/b", {{"IMG_0001.JPG", toBytes("b1"), std::nullopt},
                                            {".fotolode-partial-999999999-0.JPG", toBytes("b2"), std::nullopt}});
    // Each export in a process of its own, as two runs of the command line are.
    for (BackupModel* backup : {first.get(), second.get()}) {
      // The batch and its queue are made inside the child because threads do not survive a fork.
      // The failure count becomes the exit status, so 0 means that both photos were placed.
      ChildProcess child = ChildProcess::fork([&] {
        auto batch = ExportBatch::create(itemsOf(*backup), folder.path(), ExportWriter(fileSystem));
        OperationQueue queue(4);
        batch->addTo(queue);
        queue.waitUntilAllOperationsAreFinished();
        return static_cast<int>(batch->failureCount());
      });
      // Waiting here, inside the loop, is what makes the second export start after the first has
      // ended.
      EXPECT_EQ(child.wait().exitStatus, 0) << limits.name;
    }
    std::vector<std::string> contents;
    for (const std::string& name : namesIn(folder.path())) {
      contents.emplace_back(asText(ReadOnlyFile::readAll(folder.path() / name)->bytes));
    }
    // Sorted because the test does not care which photo got which name. An overwritten photo would
    // leave fewer than four entries.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"a1", "a2", "b1", "b2"})) << limits.name;
  }
}

}  // namespace
}  // namespace fotolode
