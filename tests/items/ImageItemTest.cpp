/*
 * Exports photos of a made-up backup through its image items and checks the files and log lines
 * that result. A test first builds the backup from a list of photos, then extracts items by index
 * into a temporary folder. A successful export returns the name it took; a failed one returns a
 * kind and error number and adds one line to the captured log. Further tests run exports in
 * parallel on an operation queue, use limited file systems or a small file-size limit, and check
 * which names are accepted at all.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "LimitedFileSystem.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;
using fixtures::TestDecoder;

using fixtures::namesIn;

Bytes contentsOf(const std::filesystem::path& file) {
  return ReadOnlyFile::readAll(file)->bytes;
}

// center_ is declared before backup_, which is given it, so the model is destroyed while the
// notification center still exists.
class AnImageItem : public ::testing::Test {
 protected:
  void makeBackup(std::vector<TestDecoder::Photo> photos) {
    backup_ = std::make_unique<BackupModel>(
        "/backups/b", std::make_unique<TestDecoder>("/backups/b", std::move(photos)), DecoderKind::iOS5, center_);
    // The result is dropped; the call is made so that the model has read its photos before a test
    // asks for items.
    backup_->imagePaths();
  }
  // Needs makeBackup() first, as backup_ is null until then. An index without a photo throws from
  // at() instead of reading past the end.
  const ImageItem& item(std::size_t index) { return *backup_->imageItems().at(index); }

  NotificationCenter center_;
  std::unique_ptr<BackupModel> backup_;
  TemporaryFolder destination_;
  LogCapture log_;
};

TEST_F(AnImageItem, IsNamedAfterTheLastComponentOfItsPath) {
  // The unique ID is the backup's folder joined with the relative path, so photos with equal file
  // names in different folders keep different IDs.
  makeBackup({{"Media/DCIM/100APPLE/beach.JPG", toBytes("x"), std::nullopt}});
  EXPECT_EQ(item(0).fileName(), "beach.JPG");
  EXPECT_EQ(item(0).imageFileType(), "JPG");
  EXPECT_EQ(item(0).imageTitle(), "beach.JPG");
  EXPECT_EQ(item(0).imageUID(), "/backups/b/Media/DCIM/100APPLE/beach.JPG");
}

TEST_F(AnImageItem, OffersTheFileUrlAndTheTypeOfItsExtension) {
  // The empty braces mean no bytes and no date: the types follow from the extension alone. Upper
  // and lower case count the same, and an extension without an image type of its own, such as
  // heic, still offers the file URL.
  makeBackup({{"a.JPG", {}, {}}, {"b.Jpg", {}, {}}, {"c.jpg", {}, {}}, {"d.PNG", {}, {}}, {"e.heic", {}, {}}});
  using T = PasteboardType;
  EXPECT_EQ(item(0).writableTypes(), (std::vector<T>{T::FileUrl, T::Jpeg}));
  EXPECT_EQ(item(1).writableTypes(), (std::vector<T>{T::FileUrl, T::Jpeg}));
  EXPECT_EQ(item(2).writableTypes(), (std::vector<T>{T::FileUrl, T::Jpeg}));
  EXPECT_EQ(item(3).writableTypes(), (std::vector<T>{T::FileUrl, T::Png}));
  EXPECT_EQ(item(4).writableTypes(), (std::vector<T>{T::FileUrl}));
}

TEST_F(AnImageItem, ExportsItsExactBytesWithThePhotosDate) {
  Bytes jpeg = fixtures::sampleJpeg(64, 48, 3);
  TimePoint taken = fixtures::utcDate(2012, 8, 4, 17, 3, 9);
  makeBackup({{"Media/DCIM/100APPLE/beach.JPG", jpeg, taken}});
  auto written = item(0).extract(destination_.path());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "beach.JPG");
  EXPECT_EQ(contentsOf(destination_.path() / "beach.JPG"), jpeg);
  // The photo's date has to arrive as the file's modification time, not the time of the export.
  EXPECT_EQ(ReadOnlyFile::readAll(destination_.path() / "beach.JPG")->modificationTime, taken);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(AnImageItem, TakesTheNextNumberedNameWhileNamesAreTakenUpToFifty) {
  makeBackup({{"Media/DCIM/100APPLE/beach.JPG", toBytes("new"), std::nullopt}});
  EXPECT_EQ(*item(0).extract(destination_.path()), "beach.JPG");
  EXPECT_EQ(*item(0).extract(destination_.path()), "beach 1.JPG");
  EXPECT_EQ(*item(0).extract(destination_.path()), "beach 2.JPG");
  // Fills the numbers the three exports above left free, so that "beach.JPG" and 1 to 50 are all
  // taken.
  for (int n = 3; n <= 50; ++n) {
    std::ofstream(destination_.path() / ("beach " + std::to_string(n) + ".JPG")) << "old";
  }

  auto full = item(0).extract(destination_.path());
  ASSERT_FALSE(full);
  // One plain name and fifty numbered ones: the refused export added nothing, not even a
  // temporary.
  EXPECT_EQ(namesIn(destination_.path()).size(), 51u);
  // The three successful exports logged nothing, so the single line belongs to the refused one.
  ASSERT_EQ(log_.lines().size(), 1u);
  // The number is the system's error number: the name exists.
  EXPECT_EQ(full.error().kind, ExportFailure::NameTaken);
  EXPECT_EQ(log_.lines()[0],
            "failed (" + std::to_string(EEXIST) + ") to extract the file: " + full.error().description);
  EXPECT_EQ(asText(contentsOf(destination_.path() / "beach 50.JPG")), "old");

  // The next export starts from the first number again.
  std::filesystem::remove(destination_.path() / "beach 1.JPG");
  // Number 1 is free again while 2 to 50 are not, which shows that no counter is kept between
  // exports: the folder itself is searched each time.
  EXPECT_EQ(*item(0).extract(destination_.path()), "beach 1.JPG");
}

TEST_F(AnImageItem, WithoutBytesWritesNothingAndLogsTheFailure) {
  // No bytes at all, which is different from a photo whose bytes are empty.
  makeBackup({{"Media/DCIM/100APPLE/lost.JPG", std::nullopt, std::nullopt}});
  auto written = item(0).extract(destination_.path());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ExportFailure::NoBytes);
  EXPECT_TRUE(namesIn(destination_.path()).empty());
  // The search below starts and ends at position 0, so it tests how the line begins and leaves the
  // wording of the description open.
  ASSERT_EQ(log_.lines().size(), 1u);
  // The source is missing.
  EXPECT_EQ(log_.lines()[0].rfind("failed (" + std::to_string(ENOENT) + ") to extract the file: ", 0), 0u);
}

TEST_F(AnImageItem, ExportedAtTheSameTimeAsItsNamesakesGetsANameOfItsOwn) {
  std::vector<TestDecoder::Photo> photos;
  for (int i = 0; i < 24; ++i) {
    // Same file name, different folders from 100APPLE to 123APPLE, and a different picture for
    // each, so that a lost photo can be noticed.
    photos.push_back({"Media/DCIM/" + std::to_string(100 + i) + "APPLE/IMG_0001.JPG",
                      fixtures::samplePng(32, 32, static_cast<std::uint32_t>(i)), std::nullopt});
  }
  // Passes a copy, because the list is needed again below to compare the bytes.
  makeBackup(photos);
  {
    OperationQueue queue(8);
    for (const auto& each : backup_->imageItems()) {
      // The item's pointer is captured by value, so the operation does not depend on the loop
      // variable by the time it runs.
      queue.addOperation([&, item = each.get()] { EXPECT_TRUE(item->extract(destination_.path())); });
    }
    // The operations refer to this test's objects, and the folder can be judged only when the last
    // export is done.
    queue.waitUntilAllOperationsAreFinished();
  }
  std::vector<std::string> names = namesIn(destination_.path());
  // Needs the plain name and 23 numbers, well below the fifty at which an export gives up.
  ASSERT_EQ(names.size(), 24u);
  // Every photo is there, whole, under one of the names.
  std::vector<Bytes> written;
  for (const std::string& name : names) written.push_back(contentsOf(destination_.path() / name));
  for (const auto& photo : photos) EXPECT_NE(std::find(written.begin(), written.end(), *photo.bytes), written.end());
}

TEST_F(AnImageItem, ExportedInTwoBatchesThroughOneQueueIsCountedWithTheOtherBatch) {
  std::vector<TestDecoder::Photo> photos;
  for (int i = 0; i < 10; ++i) photos.push_back({"IMG_" + std::to_string(i) + ".JPG", toBytes("x"), std::nullopt});
  makeBackup(photos);
  TemporaryFolder second;
  OperationQueue queue(2);
  std::mutex mutex;
  std::size_t most = 0;
  queue.setChangeCallback([&](std::size_t count) {
    // The callback may run on the queue's threads as well as on this one, so the maximum is
    // guarded.
    std::lock_guard lock(mutex);
    most = std::max(most, count);
  });
  // Holds the first operations back until all ten are queued. Without it some could finish while
  // others are still being added, and the count might never reach 10.
  std::atomic<bool> open{false};
  for (std::size_t i = 0; i < 10; ++i) {
    const std::filesystem::path& folder = i < 5 ? destination_.path() : second.path();
    // The index and the folder are copied, since both belong to a loop round that is over when the
    // operation runs; the rest is captured by reference and outlives the queue's work.
    queue.addOperation([&, i, folder] {
      while (!open) std::this_thread::yield();
      EXPECT_TRUE(item(i).extract(folder));
    });
  }
  // Operations that have started count too: nothing can finish while the gate is shut, so both
  // batches add up to ten.
  EXPECT_EQ(queue.operationCount(), 10u);
  open = true;
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(most, 10u);
  EXPECT_EQ(queue.operationCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()).size(), 5u);
  EXPECT_EQ(namesIn(second.path()).size(), 5u);
}

TEST_F(AnImageItem, IntoAFolderItCannotWriteLeavesNothingAndLogsTheFailure) {
  makeBackup({{"a.JPG", toBytes("x"), std::nullopt}});
  EXPECT_FALSE(item(0).extract(destination_.path() / "missing"));
  EXPECT_EQ(log_.lines().size(), 1u);
  // Permissions do not stop root, so the second half would fail there; the missing folder above
  // has been checked by then.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Reading and entering stay allowed, so the folder can be opened and only creating a file in it
  // fails.
  std::filesystem::permissions(destination_.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // An expectation and not an assertion, so that a failure here still reaches the line that makes
  // the folder writable again.
  EXPECT_FALSE(item(0).extract(destination_.path()));
  EXPECT_EQ(log_.lines().size(), 2u);
  fixtures::makeWritable(destination_.path());
  EXPECT_TRUE(namesIn(destination_.path()).empty());
}

// A disk that fills up is a file-size limit here: the write fails part way.
TEST_F(AnImageItem, WhenTheDiskFillsLeavesNoPartialFile) {
  // 64 KB against the limit of 4096 bytes set below, so the write starts and then fails part way.
  makeBackup({{"big.JPG", Bytes(64 * 1024, std::byte{7}), std::nullopt}});
  // Once with unnamed files and once with the exFAT limits, because the leftovers to remove
  // differ.
  for (auto limits : {LimitedFileSystem::Limits{}, LimitedFileSystem::exfatThroughFuse()}) {
    LimitedFileSystem fileSystem(limits);
    ::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends a process that writes past its limit. With the signal ignored the
    // write returns EFBIG instead, which the export can report.
    rlimit original{};
    ::getrlimit(RLIMIT_FSIZE, &original);
    rlimit small = original;
    // Lowers only the soft limit. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit covers just this call. It applies to the whole process, so it is put back before
    // the assertions, one of which can leave the test early.
    auto written = item(0).extract(destination_.path(), ExportWriter(fileSystem));
    ::setrlimit(RLIMIT_FSIZE, &original);
    ::signal(SIGXFSZ, SIG_DFL);
    ASSERT_FALSE(written) << limits.name;
    // EFBIG is classed with a full disk, while the original number is kept beside the kind.
    EXPECT_EQ(written.error().kind, ExportFailure::NoSpace);
    EXPECT_EQ(written.error().error, EFBIG);
    EXPECT_TRUE(namesIn(destination_.path()).empty()) << limits.name;
  }
}

TEST_F(AnImageItem, OnFileSystemsWithoutUnnamedFilesStillNeverReplacesOrRemovesAFile) {
  LimitedFileSystem fileSystem(LimitedFileSystem::withoutUnnamedFiles());
  makeBackup({{"beach.JPG", toBytes("new"), std::nullopt}});
  std::ofstream(destination_.path() / "beach.JPG") << "old";
  // Named like the temporaries of an earlier version of this program, by a process that no
  // longer runs: still nobody's but the user's to remove.
  std::ofstream(destination_.path() / ".fotolode-partial-999999999-0") << "half";
  // "beach.JPG" is taken, so the export moves on to number 1 and keeps the old file, even though
  // this file system offers no unnamed files.
  EXPECT_EQ(*item(0).extract(destination_.path(), ExportWriter(fileSystem)), "beach 1.JPG");
  EXPECT_EQ(namesIn(destination_.path()),
            (std::vector<std::string>{".fotolode-partial-999999999-0", "beach 1.JPG", "beach.JPG"}));
  EXPECT_EQ(asText(contentsOf(destination_.path() / "beach.JPG")), "old");
  EXPECT_EQ(asText(contentsOf(destination_.path() / "beach 1.JPG")), "new");
}

TEST_F(AnImageItem, ForTheClipboardGoesToAPrivateTemporaryFolderOfItsOwn) {
  makeBackup({{"100APPLE/IMG_0001.JPG", toBytes("first"), std::nullopt},
              {"101APPLE/IMG_0001.JPG", toBytes("second"), std::nullopt}});
  // Both photos have the same name. Each gets a folder of its own, so neither needs a number and
  // pasting keeps the original name.
  auto first = item(0).extractToTemporaryFolder();
  auto second = item(1).extractToTemporaryFolder();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), "IMG_0001.JPG");
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(asText(contentsOf(*first)), "first");
  EXPECT_EQ(asText(contentsOf(*second)), "second");
  // The folders outlive the call that made them, so the test removes them itself.
  std::filesystem::remove_all(first->parent_path());
  std::filesystem::remove_all(second->parent_path());
}

// A std::string and not a character pointer, because one of the names contains a NUL and would be
// cut off there.
struct NameCase {
  std::string fileName;
  bool plain;
};

TEST(AnExportedName, MustStayInsideTheDestination) {
  // Only the exact names "." and ".." are refused, so "..jpg" passes. A slash would lead into
  // another folder, and a NUL would end the name early for the system: "IMG\0.JPG" has 8
  // characters but would be taken as "IMG".
  const NameCase cases[] = {{"beach.JPG", true},
                            {"..jpg", true},
                            {"", false},
                            {".", false},
                            {"..", false},
                            {"a/b.JPG", false},
                            {std::string("IMG\0.JPG", 8), false}};
  for (const NameCase& c : cases) EXPECT_EQ(ExportWriter::isPlainFileName(c.fileName), c.plain) << c.fileName;
  EXPECT_EQ(ExportWriter::numberedName("beach.JPG", 7), "beach 7.JPG");
  EXPECT_EQ(ExportWriter::numberedName("archive.tar.png", 1), "archive.tar 1.png");
  EXPECT_EQ(ExportWriter::numberedName("IMG", 1), "IMG 1");
}

}  // namespace
}  // namespace fotolode
