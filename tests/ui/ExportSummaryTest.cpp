/*
 * Checks what the user is told and offered around an export: the closing message, the folder the
 * panel starts in, the remembered options and the image under a drag. The message cases fill an
 * ExportSummary by hand and compare its texts, while one test runs a real batch on a queue to see
 * a failed folder sync reach the summary. Settings are kept in an ini file inside a temporary
 * home, so the tests neither read nor change those of the person running them.
 */
#include <string>

#include <gtest/gtest.h>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSettings>

#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ExportWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "ui/DragImage.h"
#include "ui/ExportSettings.h"
#include "ui/ExportSummary.h"

namespace fotolode::ui::testing {
namespace {

// A fixed home folder, so the expected texts do not depend on who runs the tests. It is used for
// shortening paths and need not exist.
const std::filesystem::path kHome = "/home/anna";

// One row of the table: the summary as the export would leave it, and the title and text it must
// give. The name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct SummaryCase {
  const char* name;
  ExportSummary summary;
  std::string title;
  std::string text;
};

class AnExportsMessage : public ::testing::TestWithParam<SummaryCase> {};

// What the message at an export's end says, with counts grouped as the locale (en_US) groups them.
TEST_P(AnExportsMessage, SaysWhatTheExportDid) {
  const SummaryCase& sample = GetParam();
  EXPECT_EQ(sample.summary.title(kHome).toStdString(), sample.title);
  EXPECT_EQ(sample.summary.informativeText(kHome).toStdString(), sample.text);
}

// A folder whose names could not be made durable is a warning at the export's end, with the
// system's reason, though every photo was written.
TEST(AnExportsSummary, WarnsWhenTheFoldersNamesMayNotHaveReachedTheDisk) {
  NotificationCenter center;
  // Nothing is written at this path by the test; the photo and its bytes are handed to the
  // TestDecoder.
  const std::string folder = "/backups/a";
  BackupModel backup(folder,
                     std::make_unique<fixtures::TestDecoder>(
                         folder, std::vector<fixtures::TestDecoder::Photo>{{"IMG_1.JPG", toBytes("1"), std::nullopt}}),
                     DecoderKind::iOS5, center);
  backup.imagePaths();
  // These pointers are borrowed from backup, which is declared before the batches and so outlives
  // them.
  std::vector<const ImageItem*> items;
  for (const auto& item : backup.imageItems()) items.push_back(item.get());
  fixtures::TemporaryFolder destination;
  // The same export runs twice, first with a working sync as the control and then with a failing
  // one, so a warning can be put down to the sync alone.
  for (const bool syncFails : {false, true}) {
    fixtures::LimitedFileSystem fileSystem;
    // The hook returns an errno value for the call it is given. EIO makes the folder sync fail,
    // and 0 lets the other calls go ahead.
    fileSystem.setHook([&](const std::string& call) { return syncFails && call == "syncFolder" ? EIO : 0; });
    // Each pass has its own folder, "a" or "b", so the second does not find the first one's photo
    // already there.
    auto batch = ExportBatch::create(items, destination.path() / (syncFails ? "b" : "a"), ExportWriter(fileSystem));
    std::filesystem::create_directories(batch->destination());
    OperationQueue queue(1);
    batch->addTo(queue);
    // The summary is read after the queue has emptied, when the batch's counts no longer change.
    queue.waitUntilAllOperationsAreFinished();
    const ExportSummary summary = ExportSummary::of(*batch);
    // The photo counts as written in both passes: a failed sync of the folder adds a warning and
    // takes nothing from the count.
    EXPECT_EQ(summary.written, 1u);
    EXPECT_EQ(summary.warns(), syncFails);
    EXPECT_EQ(summary.informativeText(kHome).contains(QStringLiteral("may not have reached the disk")), syncFails)
        << summary.informativeText(kHome).toStdString();
  }
}

// After the folder, a summary lists the total, the written, the skipped and the failed photos,
// whether it was cancelled, the reason for failures and, last, the reason the names were not
// synced. In SomeSkippedAndSomeFailed the total of 6 is 1 written, 2 skipped and 3 failed. A
// cancelled export need not add up: 1,204 of 2,996 leaves the rest untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, AnExportsMessage,
    ::testing::Values(
        SummaryCase{"AllWritten",
                    {kHome / "Pictures/Anna", 2996, 2996, 0, 0, false, {}},
                    "Exported 2,996 photos to Pictures/Anna",
                    ""},
        SummaryCase{"OneWritten", {kHome / "Pictures", 1, 1, 0, 0, false, {}}, "Exported 1 photo to Pictures", ""},
        SummaryCase{"OutsideTheHomeFolder",
                    {"/media/usb/Photos", 12, 12, 0, 0, false, {}},
                    "Exported 12 photos to /media/usb/Photos",
                    ""},
        SummaryCase{"IntoTheHomeFolderItself", {kHome, 3, 3, 0, 0, false, {}}, "Exported 3 photos to /home/anna", ""},
        SummaryCase{"SomeSkipped",
                    {kHome / "Pictures/Anna", 3000, 2996, 4, 0, false, {}},
                    "Exported 2,996 photos to Pictures/Anna",
                    "4 photos were there already and were skipped."},
        SummaryCase{"OneSkipped",
                    {kHome / "Pictures/Anna", 3, 2, 1, 0, false, {}},
                    "Exported 2 photos to Pictures/Anna",
                    "1 photo was there already and was skipped."},
        SummaryCase{"SomeFailed",
                    {kHome / "Pictures/Anna", 3000, 2990, 0, 10, false, "No space left on device"},
                    "Some Photos Were Not Exported",
                    "Exported 2,990 photos to Pictures/Anna. 10 of 3,000 photos could not be written to "
                    "Pictures/Anna: No space left on device"},
        SummaryCase{"SomeSkippedAndSomeFailed",
                    {kHome / "Pictures/Anna", 6, 1, 2, 3, false, "The backup folder is no longer available"},
                    "Some Photos Were Not Exported",
                    "Exported 1 photo to Pictures/Anna. 2 photos were there already and were skipped. 3 of 6 photos "
                    "could not be written to Pictures/Anna: The backup folder is no longer available"},
        SummaryCase{"Cancelled",
                    {kHome / "Pictures/Anna", 2996, 1204, 0, 0, true, {}},
                    "Export Cancelled",
                    "1,204 of 2,996 photos were written to Pictures/Anna before the export was cancelled."},
        // Written, but the folder's names may not survive a power cut: that is said, not hidden.
        SummaryCase{"NamesNotSynced",
                    {kHome / "Pictures/Anna", 3, 3, 0, 0, false, {}, "Input/output error"},
                    "Exported 3 photos to Pictures/Anna",
                    "The photos in Pictures/Anna are written, but the folder's names may not have reached the disk: "
                    "Input/output error"},
        SummaryCase{"CancelledAfterSkipping",
                    {kHome / "Pictures/Anna", 10, 0, 3, 0, true, {}},
                    "Export Cancelled",
                    "0 of 10 photos were written to Pictures/Anna before the export was cancelled. 3 photos were "
                    "there already and were skipped."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AnExportsPlace, IsTheWholePathBesideTheHomeFolder) {
  // A folder whose name begins as the home's does is not inside it.
  EXPECT_EQ(ExportSummary::placeText("/home/annabel/Pictures", kHome), "/home/annabel/Pictures");
  // The dots are resolved before the comparison with the home folder; compared as it stands, this
  // path would seem to lie inside it.
  EXPECT_EQ(ExportSummary::placeText("/home/anna/../bob/Pictures", kHome), "/home/bob/Pictures");
  EXPECT_EQ(ExportSummary::placeText("/home/anna/Pictures/", kHome), "Pictures");
}

// One state of the disk and the settings, and the folder the panel must then open in.
struct StartCase {
  const char* name;
  bool pictures;
  // The folder expected is relative to the home folder, empty for the home folder itself.
  // The folder remembered, relative to the home folder; none for nothing remembered.
  const char* remembered;
  // When false with a folder remembered, the path is stored but the folder is not created, as if
  // it had been deleted since.
  bool rememberedExists;
  const char* expected;
};

class AnExportPanelsStart : public ::testing::TestWithParam<StartCase> {};

// The folder last exported into while it is still there, else ~/Pictures, else the home folder.
TEST_P(AnExportPanelsStart, IsTheFolderLastUsedElsePictures) {
  const StartCase& sample = GetParam();
  fixtures::TemporaryFolder home;
  QSettings settings(QString::fromStdString((home.path() / "settings.ini").string()), QSettings::IniFormat);
  if (sample.pictures) std::filesystem::create_directories(home.path() / "Pictures");
  if (sample.remembered) {
    if (sample.rememberedExists) std::filesystem::create_directories(home.path() / sample.remembered);
    // Stored whether or not the folder was made, so startFolder has to look at the disk itself.
    ExportSettings::setLastFolder(&settings, home.path() / sample.remembered);
  }
  // The empty case is kept apart because appending an empty path adds a trailing separator, and a
  // path with one does not compare equal to home.path().
  const std::string expected = sample.expected;
  EXPECT_EQ(ExportSettings::startFolder(&settings, home.path()),
            expected.empty() ? home.path() : home.path() / expected);
}

// The last two cases differ in whether Pictures exists, which shows both steps of falling back
// from a folder that is gone.
INSTANTIATE_TEST_SUITE_P(Table, AnExportPanelsStart,
                         ::testing::Values(StartCase{"NothingButHome", false, nullptr, false, ""},
                                           StartCase{"Pictures", true, nullptr, false, "Pictures"},
                                           StartCase{"LastUsed", true, "Exports/Anna", true, "Exports/Anna"},
                                           StartCase{"LastUsedRemoved", true, "Exports/Anna", false, "Pictures"},
                                           StartCase{"LastUsedRemovedNoPictures", false, "Exports/Anna", false, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ExportOptions, AreRememberedAsChosen) {
  fixtures::TemporaryFolder home;
  QSettings settings(QString::fromStdString((home.path() / "settings.ini").string()), QSettings::IniFormat);
  // Settings with nothing stored and no settings at all both give the default options.
  EXPECT_EQ(ExportSettings::options(&settings), ExportOptions{});
  EXPECT_EQ(ExportSettings::options(nullptr), ExportOptions{});
  // The four low bits stand for the four options, so 0 to 15 covers each combination. 5 is binary
  // 0101: edited and sorted by month, with compatible and skipExisting off. Going from 7 to 8
  // turns three options off at once, so values switched off must be stored as well.
  for (int bits = 0; bits < 16; ++bits) {
    ExportOptions chosen;
    chosen.edited = bits & 1;
    chosen.compatible = bits & 2;
    chosen.folders = bits & 4 ? ExportFolders::Month : ExportFolders::None;
    chosen.skipExisting = bits & 8;
    ExportSettings::setOptions(&settings, chosen);
    // A second object over the same file, so the options come back through the stored keys. Qt
    // shows changes to other QSettings objects on the same file in the process at once, so no sync
    // is needed first.
    QSettings again(QString::fromStdString((home.path() / "settings.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(ExportSettings::options(&again), chosen) << bits;
  }
}

TEST(ADragImage, ShowsTheFirstThumbnailAndTheNumberOfPhotos) {
  // One solid colour, so that a sampled pixel can be compared exactly wherever the thumbnail is
  // scaled to.
  QImage thumbnail(40, 30, QImage::Format_RGB32);
  thumbnail.fill(QColor(0, 200, 0));
  QPixmap many = DragImage::compose(thumbnail, {}, 1234);
  ASSERT_FALSE(many.isNull());
  // The image is a square of kEdge whatever the thumbnail's shape, here 40 by 30.
  EXPECT_EQ(many.size(), QSize(DragImage::kEdge, DragImage::kEdge));
  QImage drawn = many.toImage();
  // The thumbnail in the middle, the badge in the top right corner, in the desktop's highlight.
  EXPECT_EQ(drawn.pixelColor(DragImage::kEdge / 2, DragImage::kEdge / 2 + 4), QColor(0, 200, 0));
  // rgb() leaves the alpha out, so this compares the colour alone. The same point is sampled below
  // for a single photo, where it must be fully transparent.
  EXPECT_EQ(drawn.pixelColor(DragImage::kEdge - 4, 10).rgb(),
            QGuiApplication::palette().color(QPalette::Highlight).rgb());
  EXPECT_EQ(DragImage::badgeText(1234), "1,234");

  // One photo: no badge.
  QImage single = DragImage::compose(thumbnail, {}, 1).toImage();
  EXPECT_EQ(single.pixelColor(DragImage::kEdge - 4, 10).alpha(), 0);
  EXPECT_TRUE(DragImage::badgeText(1).isEmpty());
}

}  // namespace
}  // namespace fotolode::ui::testing
