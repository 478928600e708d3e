#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FolderSnapshot.h"
#include "HeldRecords.h"
#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/OperationQueue.h"

namespace fotolode {
namespace {

using fixtures::companion;
using fixtures::heldRecord;
using fixtures::HeldRecordSource;
using fixtures::LimitedFileSystem;
using fixtures::namesIn;
using fixtures::TemporaryFolder;

// Held records whose reads are counted, in the order they come.
class CountingSource final : public PhotoSource {
 public:
  MediaContent open(const MediaRecord& record) const override {
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(record.name);
    }
    return held_.open(record);
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  HeldRecordSource held_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> opened_;
};

std::string photoName(int i) {
  return "IMG_" + std::to_string(1000 + i) + ".JPG";
}

std::vector<std::string> photoNames(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) names.push_back(photoName(i));
  return names;
}

class AStoppedExport : public ::testing::Test {
 protected:
  std::vector<const ImageItem*> photos(int count) {
    for (int i = 0; i < count; ++i) records_.push_back(heldRecord(photoName(i), "bytes of " + std::to_string(i)));
    return items();
  }
  std::vector<const ImageItem*> items() {
    std::vector<const ImageItem*> made;
    for (const MediaRecord& record : records_) {
      items_.push_back(std::make_unique<ImageItem>(record, source_));
      made.push_back(items_.back().get());
    }
    return made;
  }
  std::shared_ptr<ExportBatch> run(std::vector<const ImageItem*> items, LimitedFileSystem& fileSystem,
                                   unsigned width = 1) {
    auto batch =
        ExportBatch::create(ExportRequest{std::move(items), destination_.path(), {}}, ExportWriter(fileSystem));
    batch_ = batch.get();
    OperationQueue queue(width);
    batch->addTo(queue);
    queue.waitUntilAllOperationsAreFinished();
    return batch;
  }
  // Every name in the destination, temporaries of the writer included.
  std::vector<std::string> everything() const { return namesIn(destination_.path()); }

  TemporaryFolder destination_;
  CountingSource source_;
  std::vector<MediaRecord> records_;
  std::vector<std::unique_ptr<ImageItem>> items_;
  // The batch being run, for a hook that stops it from the worker.
  ExportBatch* batch_ = nullptr;
  LogCapture log_;
};

struct StopCase {
  const char* name;
  fixtures::FileSystemLimits limits;
  // The call during which the person stops the export, and which time it comes.
  const char* call;
  int occurrence;
  std::vector<std::string> kept;
};

class AStopDuringAPhoto : public AStoppedExport, public ::testing::WithParamInterface<StopCase> {};

// Stopped while the third photo's bytes reach the disk, or as it would be named: the two before
// it stay whole, it and the rest are not written, and no temporary of it is left, under a name or
// without one.
TEST_P(AStopDuringAPhoto, KeepsThePhotosWrittenAndLeavesNothingStaged) {
  const StopCase& stop = GetParam();
  LimitedFileSystem fileSystem(stop.limits);
  std::atomic<int> seen{0};
  fileSystem.setHook([&](const std::string& call) {
    if (call == stop.call && ++seen == stop.occurrence) batch_->cancel();
    return 0;
  });
  auto batch = run(photos(6), fileSystem);
  EXPECT_EQ(everything(), stop.kept);
  EXPECT_TRUE(batch->cancelled());
  EXPECT_EQ(batch->writtenCount(), stop.kept.size());
  EXPECT_EQ(batch->cancelledCount(), 6 - stop.kept.size());
  EXPECT_EQ(batch->failureCount(), 6 - stop.kept.size());
  for (std::size_t i = stop.kept.size(); i < 6; ++i) {
    ASSERT_FALSE(batch->results()[i]);
    EXPECT_TRUE(batch->results()[i].error().isCancellation());
  }
  // Photos left out by a stop are no failures to log.
  EXPECT_TRUE(log_.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AStopDuringAPhoto,
    ::testing::Values(StopCase{"WhileUnnamedBytesReachTheDisk", {}, "syncData", 3, photoNames(0, 2)},
                      StopCase{"WhileNamedTemporaryBytesReachTheDisk", LimitedFileSystem::exfatThroughFuse(),
                               "syncData", 3, photoNames(0, 2)},
                      StopCase{"WhileItIsBeingNamed", {}, "nameUnnamed", 3, photoNames(0, 3)},
                      StopCase{"WhileTheFirstIsBeingNamed", {}, "nameUnnamed", 1, photoNames(0, 1)}),
    [](const auto& p) { return std::string(p.param.name); });

struct LiveStopCase {
  const char* name;
  const char* call;
  int occurrence;
  std::vector<std::string> kept;
};

class AStopDuringALivePhoto : public AStoppedExport, public ::testing::WithParamInterface<LiveStopCase> {};

// A Live Photo leaves whole or not at all: stopped while its video is staged, neither file is
// named; stopped once its still is named, its video follows it.
TEST_P(AStopDuringALivePhoto, WritesItsStillAndVideoTogetherOrNeither) {
  const LiveStopCase& stop = GetParam();
  MediaRecord live = heldRecord("IMG_0002.HEIC", "still");
  live.subtype = MediaSubtype::LivePhoto;
  live.liveVideo = companion(heldRecord("IMG_0002.MOV", "video", MediaKind::Video));
  records_.push_back(std::move(live));
  LimitedFileSystem fileSystem;
  std::atomic<int> seen{0};
  fileSystem.setHook([&](const std::string& call) {
    if (call == stop.call && ++seen == stop.occurrence) batch_->cancel();
    return 0;
  });
  auto batch = run(items(), fileSystem);
  EXPECT_EQ(everything(), stop.kept);
  EXPECT_EQ(batch->writtenCount(), stop.kept.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AStopDuringALivePhoto,
    ::testing::Values(LiveStopCase{"WhileItsVideoIsStaged", "syncData", 2, {}},
                      LiveStopCase{"OnceItsStillIsNamed", "nameUnnamed", 1, {"IMG_0002.HEIC", "IMG_0002.MOV"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct FullDiskCase {
  const char* name;
  // How many photos fit before the disk is full.
  int fit;
};

class AFullDisk : public AStoppedExport, public ::testing::WithParamInterface<FullDiskCase> {};

// The photos are written in the request's order: a disk that fills keeps exactly the first, and
// the photos after the one that found it full are not tried, each failing for the same reason.
TEST_P(AFullDisk, KeepsExactlyTheFirstPhotosAndTriesNoLaterOne) {
  const int fit = GetParam().fit;
  LimitedFileSystem fileSystem;
  std::atomic<int> staged{0};
  fileSystem.setHook([&](const std::string& call) {
    if (call == "syncData" && ++staged > fit) return ENOSPC;
    return 0;
  });
  auto batch = run(photos(8), fileSystem);
  EXPECT_EQ(everything(), photoNames(0, fit));
  EXPECT_EQ(source_.opened(), photoNames(0, fit + 1));
  EXPECT_EQ(batch->writtenCount(), static_cast<std::size_t>(fit));
  ASSERT_TRUE(batch->diskFull());
  EXPECT_EQ(batch->diskFull()->error, ENOSPC);
  for (std::size_t i = static_cast<std::size_t>(fit); i < 8; ++i) {
    ASSERT_FALSE(batch->results()[i]);
    EXPECT_EQ(batch->results()[i].error().kind, ExportFailure::NoSpace);
  }
  EXPECT_EQ(batch->cancelledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AFullDisk,
                         ::testing::Values(FullDiskCase{"FromTheStart", 0}, FullDiskCase{"AfterOnePhoto", 1},
                                           FullDiskCase{"AfterFivePhotos", 5}),
                         [](const auto& p) { return std::string(p.param.name); });

// With several photos written at once, those begun when the disk filled may still end, but
// no photo begun after it is tried: the reads stop within one turn of the workers.
TEST_F(AStoppedExport, OnAFullDiskWithSeveralWorkersTriesNoMoreThanThoseUnderWay) {
  constexpr unsigned kWorkers = 4;
  LimitedFileSystem fileSystem;
  std::atomic<int> staged{0};
  fileSystem.setHook([&](const std::string& call) {
    if (call == "syncData" && ++staged > 3) return ENOSPC;
    return 0;
  });
  auto batch = run(photos(40), fileSystem, kWorkers);
  EXPECT_LE(source_.opened().size(), 4u + kWorkers);
  EXPECT_LE(batch->writtenCount(), 3u);
  EXPECT_TRUE(batch->diskFull());
}

// The photos start in the order asked for: one worker reads them in that order.
TEST_F(AStoppedExport, StartsThePhotosInTheOrderAskedFor) {
  records_.push_back(heldRecord("c.JPG", "c"));
  records_.push_back(heldRecord("a.JPG", "a"));
  records_.push_back(heldRecord("b.JPG", "b"));
  LimitedFileSystem fileSystem;
  auto batch = run(items(), fileSystem);
  EXPECT_EQ(source_.opened(), (std::vector<std::string>{"c.JPG", "a.JPG", "b.JPG"}));
  EXPECT_EQ(batch->writtenCount(), 3u);
  EXPECT_FALSE(batch->cancelled());
}

}  // namespace
}  // namespace fotolode
