/*
 * These tests state media records in memory, export them with various options and check what lands
 * in a temporary folder. Each test hands its records to exportAll, which turns them into items,
 * runs one batch on a queue and returns it once the queue is idle, so the checks can read outcomes
 * and files straight away. Later tests swap in a file system with fewer abilities and a hook on
 * its calls, to check how the two files of a live photo get their names. The fixture keeps
 * records, items and batches until the test ends, which lets a test export twice into the same
 * folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "FolderSnapshot.h"
#include "HeldRecords.h"
#include "LimitedFileSystem.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::companion;
using fixtures::heldRecord;
using fixtures::HeldRecordSource;
using fixtures::LimitedFileSystem;
using fixtures::namesIn;
using fixtures::TemporaryFolder;

// Copies the text into a string of its own, because the read result is a temporary that ends with
// this statement.
std::string contentsOf(const std::filesystem::path& file) {
  return std::string(asText(ReadOnlyFile::readAll(file)->bytes));
}

// Binary mode keeps the bytes exactly as given, which matters where a test compares contents. The
// stream is a temporary, so the file is flushed and closed before the function returns.
void writeFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// 2023-06-30 23:30:00 UTC: still June in New York, already July in Paris.
const TimePoint kEndOfJune = timeFromUnixSeconds(1'688'167'800);

// Both halves share the stem IMG_0002, so the tests can tell a pair that kept its name from one
// that was numbered. The contents are the caller's, to show which pair ended up in which file.
MediaRecord livePhoto(std::string_view still, std::string_view video) {
  MediaRecord record = heldRecord("IMG_0002.HEIC", still);
  record.subtype = MediaSubtype::LivePhoto;
  record.liveVideo = companion(heldRecord("IMG_0002.MOV", video, MediaKind::Video));
  return record;
}

// Items made from records a test states, exported through the batch both front ends use.
class AnExportWithOptions : public ::testing::Test {
 protected:
  // Runs one batch to its end and returns it. The reference stays good over later calls, since
  // batches_ holds pointers and its growth does not move the batches themselves. The destination
  // is not emptied between calls, so a second call meets the files of the first.
  const ExportBatch& exportAll(std::vector<MediaRecord> records, ExportOptions options,
                               ExportWriter writer = ExportWriter()) {
    // The records are stored before items are made from them, so an item is built from a record
    // that lives as long as the fixture, not from a parameter that ends with the call.
    records_.push_back(std::move(records));
    std::vector<const ImageItem*> items;
    for (const MediaRecord& record : records_.back()) {
      // Each item has its own allocation, so the plain pointers collected for the request stay
      // valid when items_ grows.
      items_.push_back(std::make_unique<ImageItem>(record, source_));
      items.push_back(items_.back().get());
    }
    batches_.push_back(ExportBatch::create(ExportRequest{items, destination_.path(), options}, writer));
    OperationQueue queue;
    batches_.back()->addTo(queue);
    // Without this wait the caller would look at outcomes and files while operations were still
    // running.
    queue.waitUntilAllOperationsAreFinished();
    return *batches_.back();
  }
  std::filesystem::path at(const std::string& name) const { return destination_.path() / name; }

  // Members are destroyed in reverse order: batches go before the items they were given, items
  // before their records and source, and the folder goes last.
  TemporaryFolder destination_;
  HeldRecordSource source_;
  std::vector<std::vector<MediaRecord>> records_;
  std::vector<std::unique_ptr<ImageItem>> items_;
  std::vector<std::shared_ptr<ExportBatch>> batches_;
};

// The outcome lists both files, the still first, while the batch's result for the item names the
// still alone.
TEST_F(AnExportWithOptions, WritesALivePhotosStillAndVideoSideBySide) {
  const ExportBatch& batch = exportAll({livePhoto("still", "video")}, {});
  ASSERT_EQ(batch.failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0002.HEIC", "IMG_0002.MOV"}));
  EXPECT_EQ(batch.outcomes()[0]->files, (std::vector<std::string>{"IMG_0002.HEIC", "IMG_0002.MOV"}));
  EXPECT_EQ(*batch.results()[0], "IMG_0002.HEIC");
  EXPECT_EQ(contentsOf(at("IMG_0002.HEIC")), "still");
  EXPECT_EQ(contentsOf(at("IMG_0002.MOV")), "video");
}

TEST_F(AnExportWithOptions, WritesAStillWhoseVideoTheBackupLostAlone) {
  MediaRecord record = livePhoto("still", "");
  MediaRecord video = heldRecord("IMG_0002.MOV", "", MediaKind::Video);
  // The record still has a video companion, but one with no way to reach its bytes. The export
  // must count this as a success and write the still, not fail the whole item.
  video.access = std::monostate{};
  record.liveVideo = companion(video);
  const ExportBatch& batch = exportAll({record}, {});
  ASSERT_EQ(batch.failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0002.HEIC"}));
}

// Twelve pairs compete for one name. Which pair gets which number is left open; the test asks only
// that a pair's two files agree and hold that pair's own bytes.
TEST_F(AnExportWithOptions, GivesManyLivePhotosOfOneNameANumberEachSharedByTheirTwoFiles) {
  std::vector<MediaRecord> records;
  for (int i = 0; i < 12; ++i) records.push_back(livePhoto("still " + std::to_string(i), "video " + std::to_string(i)));
  const ExportBatch& batch = exportAll(records, {});
  ASSERT_EQ(batch.failureCount(), 0u);
  // Twelve pairs of two files: fewer names would mean that one file had replaced another.
  EXPECT_EQ(namesIn(destination_.path()).size(), 24u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& files = batch.outcomes()[i]->files;
    ASSERT_EQ(files.size(), 2u);
    // Cuts ".MOV" (4 characters) and ".HEIC" (5) to compare the stems, so "IMG_0002 3.MOV" and
    // "IMG_0002 3.HEIC" both give "IMG_0002 3".
    EXPECT_EQ(files[1].substr(0, files[1].size() - 4), files[0].substr(0, files[0].size() - 5));
    EXPECT_EQ(contentsOf(at(files[0])), "still " + std::to_string(i));
    EXPECT_EQ(contentsOf(at(files[1])), "video " + std::to_string(i));
  }
}

// The live photo states two different times, so the check shows that the taken time wins over the
// catalogue's date. Its video was given no time here and must get the still's. The second photo
// states only a catalogue date and falls back to it.
TEST_F(AnExportWithOptions, DatesEachFileWhenItWasTakenElseByTheCatalogue) {
  MediaRecord taken = livePhoto("still", "video");
  taken.taken = kEndOfJune;
  taken.date = timeFromUnixSeconds(1'700'000'000);
  MediaRecord undated = heldRecord("beach.JPG", "beach");
  undated.date = timeFromUnixSeconds(1'600'000'000);
  ASSERT_EQ(exportAll({taken, undated}, {}).failureCount(), 0u);
  for (const char* name : {"IMG_0002.HEIC", "IMG_0002.MOV"}) {
    struct stat status {};
    ASSERT_EQ(::stat(at(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1'688'167'800) << name;
    // The access time is checked before anything reads the file, as reading can move it.
    EXPECT_EQ(status.st_atim.tv_sec, 1'688'167'800) << name;
  }
  struct stat status {};
  ASSERT_EQ(::stat(at("beach.JPG").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(status.st_atim.tv_sec, 1'600'000'000);
}

// The name takes its stem from the photo and its extension, in capitals, from the rendering:
// IMG_0003.HEIC with FullSizeRender.jpg becomes IMG_0003.JPG. A rendering whose bytes are gone
// falls back to the original, and so does a photo that was never edited; neither counts as a
// failure.
TEST_F(AnExportWithOptions, EditedWritesTheRenderingUnderThePhotosStemWithTheRenderingsType) {
  MediaRecord edited = heldRecord("IMG_0003.HEIC", "original");
  edited.edited = companion(heldRecord("FullSizeRender.jpg", "rendering"));
  MediaRecord video = heldRecord("IMG_0004.MOV", "original video", MediaKind::Video);
  video.edited = companion(heldRecord("FullSizeRender.mov", "trimmed video", MediaKind::Video));
  MediaRecord lost = heldRecord("IMG_0005.JPG", "original 5");
  MediaRecord gone = heldRecord("FullSizeRender.jpg", "");
  gone.access = std::monostate{};
  lost.edited = companion(gone);
  MediaRecord plain = heldRecord("IMG_0006.PNG", "never edited");

  ExportOptions options;
  options.edited = true;
  ASSERT_EQ(exportAll({edited, video, lost, plain}, options).failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()),
            (std::vector<std::string>{"IMG_0003.JPG", "IMG_0004.MOV", "IMG_0005.JPG", "IMG_0006.PNG"}));
  EXPECT_EQ(contentsOf(at("IMG_0003.JPG")), "rendering");
  EXPECT_EQ(contentsOf(at("IMG_0004.MOV")), "trimmed video");
  EXPECT_EQ(contentsOf(at("IMG_0005.JPG")), "original 5");
  EXPECT_EQ(contentsOf(at("IMG_0006.PNG")), "never edited");
}

// A rendering is present and readable, so only the option left at its default keeps it from being
// written.
TEST_F(AnExportWithOptions, WithoutEditedWritesTheOriginal) {
  MediaRecord edited = heldRecord("IMG_0003.HEIC", "original");
  edited.edited = companion(heldRecord("FullSizeRender.jpg", "rendering"));
  ASSERT_EQ(exportAll({edited}, {}).failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0003.HEIC"}));
  EXPECT_EQ(contentsOf(at("IMG_0003.HEIC")), "original");
}

// One row of the month test: the name becomes part of the test's name, the zone goes into the
// record, and the folder is the expected path below the destination.
struct MonthCase {
  const char* name;
  std::optional<std::string> zone;
  const char* folder;
};

class AMonthFolder : public AnExportWithOptions, public ::testing::WithParamInterface<MonthCase> {};

// The same instant falls in different months: 23:30 UTC on 30 June is 01:30 on 1 July in Paris
// (UTC+2 in summer) and 19:30 on 30 June in New York (UTC-4). The video states no time or zone of
// its own, yet must follow its still into the same folder.
TEST_P(AMonthFolder, IsTheMonthTheItemWasTakenInItsOwnZone) {
  MediaRecord record = livePhoto("still", "video");
  record.taken = kEndOfJune;
  record.timeZone = GetParam().zone;
  ExportOptions options;
  options.folders = ExportFolders::Month;
  const ExportBatch& batch = exportAll({record}, options);
  ASSERT_EQ(batch.failureCount(), 0u);
  std::string folder = GetParam().folder;
  EXPECT_EQ(batch.outcomes()[0]->files,
            (std::vector<std::string>{folder + "/IMG_0002.HEIC", folder + "/IMG_0002.MOV"}));
  EXPECT_EQ(contentsOf(at(folder + "/IMG_0002.HEIC")), "still");
  EXPECT_EQ(contentsOf(at(folder + "/IMG_0002.MOV")), "video");
  // Only the year folder may stand at the top, so no file was left beside it.
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"2023"}));
}

INSTANTIATE_TEST_SUITE_P(Zones, AMonthFolder,
                         ::testing::Values(MonthCase{"Paris", "Europe/Paris", "2023/07"},
                                           MonthCase{"NewYork", "America/New_York", "2023/06"},
                                           MonthCase{"Utc", "UTC", "2023/06"}),
                         [](const ::testing::TestParamInfo<MonthCase>& row) { return std::string(row.param.name); });

// With the zone set to UTC the photo belongs in 2023/06, which is a link to another folder. The
// year is a real folder, so the link is the only obstacle. The item must fail, and nothing may
// appear at the link's target.
TEST_F(AnExportWithOptions, ByMonthNeverWritesThroughALinkWhereAMonthFolderWouldBe) {
  TemporaryFolder elsewhere;
  std::filesystem::create_directory(at("2023"));
  std::filesystem::create_directory_symlink(elsewhere.path(), at("2023/06"));
  MediaRecord record = heldRecord("beach.JPG", "beach");
  record.taken = kEndOfJune;
  record.timeZone = "UTC";
  ExportOptions options;
  options.folders = ExportFolders::Month;
  const ExportBatch& batch = exportAll({record}, options);
  EXPECT_EQ(batch.failureCount(), 1u);
  EXPECT_TRUE(namesIn(elsewhere.path()).empty());
}

// The test states no date for this record, so there is no month to file it under. It goes to the
// top of the destination and is not a failure.
TEST_F(AnExportWithOptions, ByMonthLeavesAnUndatedItemInTheDestination) {
  ExportOptions options;
  options.folders = ExportFolders::Month;
  ASSERT_EQ(exportAll({heldRecord("beach.JPG", "beach")}, options).failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"beach.JPG"}));
}

// The second run gets the same records and the same destination. The count is of items, not files:
// the live photo's two files and the single photo make 2, not 3. A skipped item still reports the
// files that stand for it.
TEST_F(AnExportWithOptions, SkippingExistingRunTwiceWritesNothingTheSecondTimeAndCountsIt) {
  ExportOptions options;
  options.skipExisting = true;
  options.folders = ExportFolders::Month;
  MediaRecord live = livePhoto("still", "video");
  live.taken = kEndOfJune;
  live.timeZone = "UTC";
  std::vector<MediaRecord> records{live, heldRecord("beach.JPG", "beach")};
  ASSERT_EQ(exportAll(records, options).skippedCount(), 0u);
  const ExportBatch& again = exportAll(records, options);
  EXPECT_EQ(again.failureCount(), 0u);
  EXPECT_EQ(again.skippedCount(), 2u);
  EXPECT_EQ(again.outcomes()[0]->files, (std::vector<std::string>{"2023/06/IMG_0002.HEIC", "2023/06/IMG_0002.MOV"}));
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"2023", "beach.JPG"}));
  EXPECT_EQ(namesIn(at("2023/06")), (std::vector<std::string>{"IMG_0002.HEIC", "IMG_0002.MOV"}));
}

// "beach" is found at "beach 2.JPG" although "beach.JPG" holds other bytes and "beach 1.JPG" does
// not exist, so a gap in the numbers does not end the search. "dunes" matches nothing and is
// written under the next free name, "dunes 1.JPG". Files already there keep their contents.
TEST_F(AnExportWithOptions, SkippingExistingLooksAtNumberedNamesAndOnlyAtIdenticalBytes) {
  writeFile(at("beach.JPG"), "another beach");
  writeFile(at("beach 2.JPG"), "beach");
  writeFile(at("dunes.JPG"), "dune");  // a prefix of the photo's bytes is not the photo
  ExportOptions options;
  options.skipExisting = true;
  const ExportBatch& batch = exportAll(
      {heldRecord("beach.JPG", "beach"), heldRecord("dunes.JPG", "dunes"), heldRecord("new.JPG", "new")}, options);
  ASSERT_EQ(batch.failureCount(), 0u);
  EXPECT_EQ(batch.skippedCount(), 1u);
  EXPECT_TRUE(batch.outcomes()[0]->skipped);
  EXPECT_EQ(batch.outcomes()[0]->files, (std::vector<std::string>{"beach 2.JPG"}));
  EXPECT_EQ(*batch.results()[1], "dunes 1.JPG");
  EXPECT_EQ(namesIn(destination_.path()),
            (std::vector<std::string>{"beach 2.JPG", "beach.JPG", "dunes 1.JPG", "dunes.JPG", "new.JPG"}));
  EXPECT_EQ(contentsOf(at("beach.JPG")), "another beach");
  EXPECT_EQ(contentsOf(at("dunes.JPG")), "dune");
  EXPECT_EQ(contentsOf(at("dunes 1.JPG")), "dunes");
}

// A TIFF header and one directory holding the orientation (6: turned right), as a camera writes.
const unsigned char kExif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};

// The view points into the constant array, which lasts for the whole program, so callers may keep
// it.
ByteView exifBytes() {
  return ByteView(reinterpret_cast<const std::byte*>(kExif), sizeof kExif);
}

// Of the four items only the real HEIC is converted and renamed to .JPG. Its video, a JPEG, a JPEG
// named as a HEIC and a file that is no image at all must come out byte for byte under the names
// they had.
TEST_F(AnExportWithOptions, CompatibleWritesAHeicStillAsAJpegKeepingItsExifAndLeavesTheRestAlone) {
  auto heic = fixtures::sampleHeicWithExif(64, 48, 3, exifBytes());
  // Making the sample needs an encoder that a machine may lack; the test is then skipped, not
  // failed.
  if (!heic) GTEST_SKIP() << "no HEVC encoder to make a HEIC with";
  MediaRecord live = heldRecord("IMG_0002.HEIC", *heic);
  live.liveVideo = companion(heldRecord("IMG_0002.MOV", "video", MediaKind::Video));
  Bytes jpeg = fixtures::sampleJpeg(32, 24, 4);
  // Named as a HEIC, but its bytes say otherwise: the bytes decide.
  MediaRecord misnamed = heldRecord("IMG_0007.HEIC", jpeg);
  ExportOptions options;
  options.compatible = true;
  const ExportBatch& batch =
      exportAll({live, heldRecord("beach.JPG", jpeg), misnamed, heldRecord("clip.heic", "not an image")}, options);
  ASSERT_EQ(batch.failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()),
            (std::vector<std::string>{"IMG_0002.JPG", "IMG_0002.MOV", "IMG_0007.HEIC", "beach.JPG", "clip.heic"}));
  std::string written = contentsOf(at("IMG_0002.JPG"));
  // Guards the substr calls below, which count from both ends of the file.
  ASSERT_GT(written.size(), 4u);
  // A JPEG starts with the marker FF D8 and ends with FF D9, so these two checks also catch a file
  // that was cut short.
  EXPECT_EQ(written.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(written.substr(written.size() - 2), "\xFF\xD9");
  // The EXIF is the first segment, as the camera's own JPEGs have it.
  std::string exif =
      std::string("Exif") + std::string(2, '\0') + std::string(reinterpret_cast<const char*>(kExif), sizeof kExif);
  // Bytes 0 and 1 are the start marker, 2 and 3 the APP1 marker, and 4 and 5 the segment's length,
  // so the EXIF payload begins at offset 6.
  EXPECT_EQ(written.substr(2, 2), "\xFF\xE1");
  EXPECT_EQ(written.substr(6, exif.size()), exif);
  EXPECT_EQ(contentsOf(at("IMG_0002.MOV")), "video");
  EXPECT_EQ(ReadOnlyFile::readAll(at("beach.JPG"))->bytes, jpeg);
  EXPECT_EQ(ReadOnlyFile::readAll(at("IMG_0007.HEIC"))->bytes, jpeg);
  EXPECT_EQ(contentsOf(at("clip.heic")), "not an image");
}

// Half of a HEIC cannot be converted, but the user still gets the bytes the backup holds, under
// the old name, with one log line to tell why the file is not a JPEG.
TEST_F(AnExportWithOptions, CompatibleWritesAHeicThatDoesNotDecodeAsItIsAndSaysSo) {
  auto heic = fixtures::sampleHeic(64, 48, 5);
  if (!heic) GTEST_SKIP() << "no HEVC encoder to make a HEIC with";
  Bytes cut(heic->begin(), heic->begin() + static_cast<std::ptrdiff_t>(heic->size() / 2));
  // Must exist before the export runs, or the line would be logged with nobody capturing it.
  LogCapture log;
  ExportOptions options;
  options.compatible = true;
  ASSERT_EQ(exportAll({heldRecord("IMG_0008.HEIC", cut)}, options).failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0008.HEIC"}));
  EXPECT_EQ(ReadOnlyFile::readAll(at("IMG_0008.HEIC"))->bytes, cut);
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 returns 0 only when the line starts with this text, so the reason that
  // follows is left open.
  EXPECT_EQ(log.lines()[0].rfind("IMG_0008.HEIC is written as HEIC: ", 0), 0u);
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so hyphens are
// replaced.
std::string limitsName(const ::testing::TestParamInfo<LimitedFileSystem::Limits>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The pair's one number over file systems that offer less and less.
class ALivePhotoPair : public AnExportWithOptions, public ::testing::WithParamInterface<LimitedFileSystem::Limits> {
 protected:
  // Each test gets a new fixture object, so a hook set in one test does not reach the next.
  LimitedFileSystem fileSystem_{GetParam()};
};

// IMG_0002.HEIC is free, but taking it would part the still from its video. Both therefore move to
// number 1, and the file already there is left untouched.
TEST_P(ALivePhotoPair, MovesBothToTheFirstNumberFreeForBothWhenOnlyTheVideosNameIsTaken) {
  writeFile(at("IMG_0002.MOV"), "someone else's video");
  const ExportBatch& batch = exportAll({livePhoto("still", "video")}, {}, ExportWriter(fileSystem_));
  ASSERT_EQ(batch.failureCount(), 0u);
  EXPECT_EQ(batch.outcomes()[0]->files, (std::vector<std::string>{"IMG_0002 1.HEIC", "IMG_0002 1.MOV"}));
  EXPECT_EQ(namesIn(destination_.path()),
            (std::vector<std::string>{"IMG_0002 1.HEIC", "IMG_0002 1.MOV", "IMG_0002.MOV"}));
  EXPECT_EQ(contentsOf(at("IMG_0002.MOV")), "someone else's video");
  EXPECT_EQ(contentsOf(at("IMG_0002 1.HEIC")), "still");
  EXPECT_EQ(contentsOf(at("IMG_0002 1.MOV")), "video");
}

// The hook sees each call by name and returns 0 to let it go ahead. It lists every naming call the
// test knows of, because the one used depends on what the file system offers. Two data syncs must
// come before the first of them, or a crash could leave a named file without its contents or its
// partner.
TEST_P(ALivePhotoPair, GivesNoNameUntilBothFilesAreOnTheDisk) {
  int synced = 0;
  fileSystem_.setHook([&](const std::string& call) {
    if (call == "syncData") ++synced;
    if (call == "nameUnnamed" || call == "link" || call == "renameNoReplace" || call == "rename") {
      EXPECT_EQ(synced, 2) << call;
    }
    return 0;
  });
  ASSERT_EQ(exportAll({livePhoto("still", "video")}, {}, ExportWriter(fileSystem_)).failureCount(), 0u);
  EXPECT_EQ(namesIn(destination_.path()), (std::vector<std::string>{"IMG_0002.HEIC", "IMG_0002.MOV"}));
}

TEST_P(ALivePhotoPair, ThatCannotBeStagedWholeLeavesNothing) {
  int staged = 0;
  // The count rises only on syncData, since && stops before it for other calls. The first file's
  // sync succeeds and the second's fails with ENOSPC, which must fail the item as a whole and take
  // the staged first file away too.
  fileSystem_.setHook([&](const std::string& call) { return call == "syncData" && ++staged == 2 ? ENOSPC : 0; });
  const ExportBatch& batch = exportAll({livePhoto("still", "video")}, {}, ExportWriter(fileSystem_));
  ASSERT_EQ(batch.failureCount(), 1u);
  EXPECT_EQ(batch.outcomes()[0].error().kind, ExportFailure::NoSpace);
  EXPECT_EQ(namesIn(destination_.path()), std::vector<std::string>{});
}

// Runs each of the three pair tests on four file systems, twelve tests in all.
INSTANTIATE_TEST_SUITE_P(FileSystems, ALivePhotoPair,
                         ::testing::Values(LimitedFileSystem::Limits{}, LimitedFileSystem::withoutUnnamedFiles(),
                                           LimitedFileSystem::withoutLinks(), LimitedFileSystem::exfatThroughFuse()),
                         limitsName);

}  // namespace
}  // namespace fotolode
