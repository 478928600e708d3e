/*
 * Checks how capture times read from the photos reach the items of a backup. Each test builds a
 * backup over a decoder held in memory with two photos, one with a dated EXIF block and one made
 * without it. A load has to come first, then the reading of the times, and then a second request
 * for the items, which is where the new times show. Items handed out earlier stay usable although
 * the list is built anew.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SampleCaptureTimes.h"
#include "SampleImages.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"

namespace fotolode {
namespace {

using fixtures::TestDecoder;

// 2023-06-01T08:00:00Z
constexpr std::int64_t kJune2023 = 1685606400;

class ABackupWhoseItemsKnowWhenTheyWereTaken : public ::testing::Test {
 protected:
  ABackupWhoseItemsKnowWhenTheyWereTaken() {
    // The first photo says 10:00 at an offset of +02:00, which is 08:00 UTC and so equals
    // kJune2023. A reader that ignored the offset would be two hours late.
    auto decoder = std::make_unique<TestDecoder>(
        "/backups/b",
        std::vector<TestDecoder::Photo>{
            {"Media/DCIM/a.JPG", fixtures::jpegWithExif(fixtures::exifTiff("2023:06:01 10:00:00", "+02:00")), {}},
            {"Media/DCIM/b.JPG", fixtures::sampleJpeg(8, 8, 1), {}}});
    backup_ = std::make_unique<BackupModel>("/backups/b", std::move(decoder), DecoderKind::iOS5, center_);
  }

  NotificationCenter center_;
  std::unique_ptr<BackupModel> backup_;
};

TEST_F(ABackupWhoseItemsKnowWhenTheyWereTaken, ReadsNothingBeforeItsContentIsReady) {
  backup_->readCaptureTimes();
  EXPECT_EQ(backup_->media(), nullptr);
}

TEST_F(ABackupWhoseItemsKnowWhenTheyWereTaken, GivesItemsBuiltAfterwardsTheTimesAndKeepsEarlierItemsAlive) {
  (void)backup_->loadAndWait();
  const auto& before = backup_->imageItems();
  ASSERT_EQ(before.size(), 2u);
  // The backup owns the item, so this plain pointer is valid after the times are read only if the
  // backup keeps its earlier items.
  const ImageItem* earlier = before[0].get();
  EXPECT_NE(earlier->record().takenSource, TakenSource::Metadata);

  backup_->readCaptureTimes();
  backup_->readCaptureTimes();  // once per loaded catalogue

  const auto& after = backup_->imageItems();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->record().name, "a.JPG");
  EXPECT_EQ(after[0]->record().takenSource, TakenSource::Metadata);
  ASSERT_TRUE(after[0]->record().taken);
  EXPECT_EQ(unixSeconds(*after[0]->record().taken), kJune2023);
  EXPECT_EQ(after[1]->record().name, "b.JPG");
  EXPECT_NE(after[1]->record().takenSource, TakenSource::Metadata);
  // The item handed out before still reads its own record.
  EXPECT_EQ(earlier->record().name, "a.JPG");
  // The published media list has to carry the new source as well, not just the items built from
  // it.
  EXPECT_EQ(backup_->media()->records()[0].takenSource, TakenSource::Metadata);
}

}  // namespace
}  // namespace fotolode
