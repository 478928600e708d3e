/*
 * These tests follow a photo from a backup's bytes through the stages of an export to the file
 * that is written. A test decoder supplies three photos to a backup model, and the fixture passes
 * the model's items to a batch, to a pipeline built by hand, or to the export into private
 * folders. Small stages defined here change or refuse a photo, so a test can see the order of the
 * stages and what a failure leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "FolderSnapshot.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ExportPipeline.h"
#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "items/TemporaryExport.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::namesIn;
using fixtures::TemporaryFolder;
using fixtures::TestDecoder;

Bytes contentsOf(const std::filesystem::path& file) {
  return ReadOnlyFile::readAll(file)->bytes;
}

// A stage that writes the photo's bytes upside down under a name of its own, as a conversion would.
class Reversing final : public ExportTransform {
 public:
  // The suffix marks the file name, so that the name records which stages ran and in what order.
  explicit Reversing(std::string suffix) : suffix_(std::move(suffix)) {}
  // Takes the content out of the piece, reverses it and puts it back, so the next stage sees both
  // the new bytes and the longer name. Content that cannot be read ends the export with an error
  // and not an empty file.
  Result<ExportPiece, ExportError> apply(const ImageItem&, ExportPiece piece) const override {
    auto bytes = wholeBytes(std::move(piece.content));
    if (!bytes) return ExportError::noBytes("nothing to reverse");
    std::reverse(bytes->begin(), bytes->end());
    piece.content = std::move(*bytes);
    piece.fileName += suffix_;
    return piece;
  }

 private:
  std::string suffix_;
};

// Fails for each photo with a fixed error, whose number and text the test then looks for in the
// result and the log.
class Refusing final : public ExportTransform {
 public:
  Result<ExportPiece, ExportError> apply(const ImageItem&, ExportPiece) const override {
    return ExportError{ExportFailure::Io, EIO, "the stage cannot convert this photo"};
  }
};

// The items are used by index: 0 holds "one", 1 holds "two" and 2 has no bytes. The first two
// share the file name IMG_0001.JPG in different folders, so they collide when written to one
// destination.
class AnExportRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    backup_ = std::make_unique<BackupModel>(
        "/backups/b",
        std::make_unique<TestDecoder>("/backups/b",
                                      std::vector<TestDecoder::Photo>{{"Media/DCIM/a/IMG_0001.JPG", toBytes("one"), {}},
                                                                      {"Media/DCIM/b/IMG_0001.JPG", toBytes("two"), {}},
                                                                      {"Media/DCIM/b/gone.JPG", std::nullopt, {}}}),
        DecoderKind::iOS5, center_);
    for (const auto& item : backup_->imageItems()) items_.push_back(item.get());
  }

  // Declared before the model that is given it, so it is destroyed after the model.
  NotificationCenter center_;
  std::unique_ptr<BackupModel> backup_;
  // Plain pointers to items that backup_ owns.
  std::vector<const ImageItem*> items_;
  TemporaryFolder destination_;
  // Captures from before SetUp on, so a test that compares the whole log also requires that
  // loading the backup logs nothing.
  LogCapture log_;
};

TEST_F(AnExportRequest, WithNoOptionsWritesEachPhotoAsTheBackupStoresIt) {
  EXPECT_TRUE(transformsFor(ExportOptions{}).empty());
  auto batch = ExportBatch::create(ExportRequest{{items_[0], items_[1]}, destination_.path(), {}});
  OperationQueue queue;
  batch->addTo(queue);
  queue.waitUntilAllOperationsAreFinished();
  ASSERT_EQ(batch->failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0001 1.JPG", "IMG_0001.JPG"}));
  // The two run at once, so either may take the plain name.
  std::vector<Bytes> written{contentsOf(destination_.path() / "IMG_0001.JPG"),
                             contentsOf(destination_.path() / "IMG_0001 1.JPG")};
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<Bytes>{toBytes("one"), toBytes("two")}));
}

// Reversing twice gives "one" back, so the bytes alone would not show that anything ran; the name
// ending in ".a.b" proves that both stages did, in the order given.
TEST_F(AnExportRequest, RunsItsStagesInOrderBetweenTheBytesAndTheWriter) {
  ExportPipeline pipeline({std::make_shared<Reversing>(".a"), std::make_shared<Reversing>(".b")}, ExportWriter());
  auto once = pipeline.run(*items_[0], destination_.path());
  ASSERT_TRUE(once);
  EXPECT_EQ(*once, "IMG_0001.JPG.a.b");
  EXPECT_EQ(contentsOf(destination_.path() / *once), toBytes("one"));

  // With a single stage the change stays visible in the bytes: "two" is written as "owt".
  ExportPipeline single({std::make_shared<Reversing>("")}, ExportWriter());
  auto reversed = single.run(*items_[1], destination_.path());
  ASSERT_TRUE(reversed);
  EXPECT_EQ(contentsOf(destination_.path() / *reversed), toBytes("owt"));
}

// The stage fails before the writer has a piece to write, so the destination stays empty. The 5 in
// the log line is the value of EIO.
TEST_F(AnExportRequest, WhoseStageFailsWritesNothingForThatPhotoAndLogsWhy) {
  ExportPipeline pipeline({std::make_shared<Refusing>()}, ExportWriter());
  auto written = pipeline.run(*items_[0], destination_.path());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().error, EIO);
  EXPECT_TRUE(namesIn(destination_.path()).empty());
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"failed (5) to extract the file: the stage cannot convert this photo"}));
}

// Results come back in the order of the request, one for each item, failures included. Both photos
// keep the name IMG_0001.JPG without a number, because each has a folder to itself.
TEST_F(AnExportRequest, ForAnotherProgramPutsEachPhotoInAPrivateFolderOfItsOwnUnderItsOwnName) {
  auto written = exportIntoPrivateFolders(ExportRequest{items_, destination_.path(), {}});
  ASSERT_EQ(written.size(), 3u);
  ASSERT_TRUE(written[0]);
  ASSERT_TRUE(written[1]);
  EXPECT_EQ(written[0]->filename(), "IMG_0001.JPG");
  EXPECT_EQ(written[1]->filename(), "IMG_0001.JPG");
  EXPECT_NE(written[0]->parent_path(), written[1]->parent_path());
  EXPECT_EQ(contentsOf(*written[0]), toBytes("one"));
  EXPECT_EQ(contentsOf(*written[1]), toBytes("two"));
  struct stat folder {};
  ASSERT_EQ(::stat(written[0]->parent_path().c_str(), &folder), 0);
  // Masks off the file type bits and leaves the permissions: the owner has full access, group and
  // others none.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // The photo without bytes leaves no folder behind.
  ASSERT_FALSE(written[2]);
  EXPECT_EQ(written[2].error().kind, ExportFailure::NoBytes);
  EXPECT_EQ(namesIn(destination_.path()).size(), 2u);
}

}  // namespace
}  // namespace fotolode
