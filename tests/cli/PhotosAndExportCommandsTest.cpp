/*
 * Runs the photos and export commands on backups written for each test and checks the exit status,
 * the exact output and the files left behind. Most tests share a fixture of three photos and a
 * movie, which SetUp writes in the clear and one test writes again as encrypted. The statuses form
 * a scheme: 0 for success, 1 for a folder that is no backup or a name that matches nothing, 2 for
 * refused arguments or destinations, 3 for an encrypted backup and 4 when some photo could not be
 * exported. Several export tests also compare snapshots of the backup, which must stay unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/mount.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "CliRun.h"
#include "FolderSnapshot.h"
#include "JsonWriter.h"
#include "LegacyLayoutWriter.h"
#include "ManifestDatabaseWriter.h"
#include "SampleCaptureTimes.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "platform/ByteCountText.h"
#include "platform/LogCapture.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode::cli {
namespace {

using fixtures::BackupFixture;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// An iOS 3 backup of three photos (one whose bytes are missing) and a movie, listed after them.
class ABackupOnTheCommandLine : public ::testing::Test {
 protected:
  // Each test starts from the unencrypted backup; a test that needs the encrypted one calls
  // write(true) afterwards, which writes to the same folder.
  void SetUp() override { write(false); }

  // The steps depend on their order: the layout writes the media files, then the data of "lost" is
  // deleted, and the manifest comes last. The photo therefore stays listed although its bytes are
  // gone.
  void write(bool encrypted) {
    BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("Old iPhone", "3.1.3", utcDate(2010, 6, 1)));
    fixtures::LegacyLayoutWriter layout(backup);
    layout
        .mediaFile(fixtures::legacyFileKey("beach"), "MediaDomain", "Media/DCIM/100APPLE/beach.JPG",
                   utcDate(2010, 5, 3, 10, 0), beach_)
        .mediaFile(fixtures::legacyFileKey("dog"), "MediaDomain", "Media/DCIM/100APPLE/dog.PNG",
                   utcDate(2010, 5, 4, 10, 0), dog_)
        .mediaFile(fixtures::legacyFileKey("lost"), "MediaDomain", "Media/DCIM/100APPLE/lost.JPG",
                   utcDate(2010, 5, 1, 10, 0), toBytes("x"))
        .mediaFile(fixtures::legacyFileKey("movie"), "MediaDomain", "Media/DCIM/100APPLE/clip.MOV", utcDate(2010, 5, 5),
                   toBytes("movie"));
    // The layout keeps its entry for this photo, so the listings show it without a size and an
    // export reports it as failed.
    std::filesystem::remove(backup.path() / (fixtures::legacyFileKey("lost") + ".mddata"));
    fixtures::LegacyManifestOptions options;
    if (encrypted) options.encrypted(PropertyList(true));
    layout.writeManifest(options);
    backup_ = backup.path().string();
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::string backup_;
  // Kept as members so that the tests can compare exported files and listed sizes with the very
  // bytes written. Member initializers run before SetUp, which needs both images.
  Bytes beach_ = fixtures::sampleJpeg(32, 24, 1);
  Bytes dog_ = fixtures::samplePng(16, 16, 2);
};

// Compares the complete output, so a key added, dropped or moved in the JSON fails here. The photo
// without data has "size":null rather than 0, and the movie comes last although its date is the
// latest.
TEST_F(ABackupOnTheCommandLine, ListsItsPhotosAsJsonInItemOrder) {
  CliRun result = run({"photos", backup_, "--json"});
  EXPECT_EQ(result.status, 0);
  // Without a photo library nothing is known of albums or flags, and the file's date is the time
  // taken; the movie the photo rule leaves out follows the photos.
  const std::string unknown = ",\"albums\":[],\"favorite\":false,\"hidden\":false,\"recentlyDeleted\":false}";
  EXPECT_EQ(result.out,
            "{\"path\":\"" + backup_ +
                "\",\"decoder\":\"iOS3Decoder\",\"encrypted\":false,"
                "\"catalogue\":\"complete\",\"photos\":["
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/dog.PNG\",\"fileName\":\"dog.PNG\","
                "\"size\":" +
                std::to_string(dog_.size()) + ",\"kind\":\"photo\",\"taken\":\"2010-05-04T10:00:00Z\"" + unknown +
                ","
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/beach.JPG\",\"fileName\":\"beach.JPG\","
                "\"size\":" +
                std::to_string(beach_.size()) + ",\"kind\":\"photo\",\"taken\":\"2010-05-03T10:00:00Z\"" + unknown +
                ","
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/lost.JPG\",\"fileName\":\"lost.JPG\","
                "\"size\":null,\"kind\":\"photo\",\"taken\":\"2010-05-01T10:00:00Z\"" +
                unknown +
                ","
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/clip.MOV\",\"fileName\":\"clip.MOV\","
                "\"size\":5,\"kind\":\"video\",\"taken\":\"2010-05-05T12:00:00Z\"" +
                unknown + "]}\n");
}

// In the text form a missing size is a dash. The closing line counts photos and videos separately,
// and the photo without data still counts among the three.
TEST_F(ABackupOnTheCommandLine, ListsItsPhotosAsTextWithACount) {
  CliRun result = run({"photos", backup_});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "dog.PNG  " + readableByteCount(dog_.size()) + "  photo  2010-05-04T10:00:00Z\nbeach.JPG  " +
                            readableByteCount(beach_.size()) +
                            "  photo  2010-05-03T10:00:00Z\nlost.JPG  -  photo  2010-05-01T10:00:00Z\n"
                            "clip.MOV  5 bytes  video  2010-05-05T12:00:00Z\n3 photos, 1 video\n");
}

// With --bytes the size column is a bare number without a unit, so the movie's "5 bytes" becomes
// "5"; the dash for a missing size and the closing line stay the same.
TEST_F(ABackupOnTheCommandLine, ListsExactSizesInBytesWhenAskedTo) {
  CliRun result = run({"photos", backup_, "--bytes"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "dog.PNG  " + std::to_string(dog_.size()) + "  photo  2010-05-04T10:00:00Z\nbeach.JPG  " +
                            std::to_string(beach_.size()) +
                            "  photo  2010-05-03T10:00:00Z\nlost.JPG  -  photo  2010-05-01T10:00:00Z\n"
                            "clip.MOV  5  video  2010-05-05T12:00:00Z\n3 photos, 1 video\n");
}

// Without a photo library, a photo's EXIF and a video's movie header say when they were taken,
// rather than the dates of their files; the photo list keeps its order.
TEST(ABackupWithoutALibraryOnTheCommandLine, TakesTimesTakenFromTheItemsOwnBytes) {
  TemporaryFolder root;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("Old iPhone", "3.1.3", utcDate(2010, 6, 1)));
  fixtures::LegacyLayoutWriter layout(backup);
  // Movie headers count seconds from the start of 1904. The first term is the distance from there
  // to 1970, the second the Unix time of the date wanted.
  constexpr std::uint64_t kSeconds1904To2009 = 2082844800ull + 1230768000ull;  // 2009-01-01T00:00:00Z
  // Three sources of a time are covered. The first photo's EXIF says 12:00 at +02:00, which is
  // 10:00 UTC in July 2009; the plain JPEG is given no EXIF time and keeps its file's date; the
  // movie's header says 2009 while its file says 2010.
  layout
      .mediaFile(fixtures::legacyFileKey("late"), "MediaDomain", "Media/DCIM/100APPLE/late.JPG",
                 utcDate(2010, 5, 3, 10, 0),
                 fixtures::jpegWithExif(fixtures::exifTiff("2009:07:01 12:00:00", "+02:00")))
      .mediaFile(fixtures::legacyFileKey("plain"), "MediaDomain", "Media/DCIM/100APPLE/plain.JPG",
                 utcDate(2010, 5, 4, 10, 0), fixtures::sampleJpeg(8, 8, 1))
      .mediaFile(fixtures::legacyFileKey("movie"), "MediaDomain", "Media/DCIM/100APPLE/clip.MOV", utcDate(2010, 5, 5),
                 fixtures::movie(fixtures::movieHeader(0, kSeconds1904To2009)));
  layout.writeManifest(fixtures::LegacyManifestOptions{});

  CliRun result = run({"photos", backup.path().string()});

  EXPECT_EQ(result.status, 0);
  const std::string out = result.out;
  auto late = out.find("late.JPG"), plain = out.find("plain.JPG"), clip = out.find("clip.MOV");
  // These have to stop the test: the positions serve as starting points below, and a search from
  // npos finds nothing, which would hide the real cause.
  ASSERT_NE(late, std::string::npos);
  ASSERT_NE(plain, std::string::npos);
  ASSERT_NE(clip, std::string::npos);
  // The layout's order (its photos backwards, then the movie), which no order by date gives.
  EXPECT_LT(plain, late);
  // By the times taken, the movie (January 2009) would come before the late photo (July 2009), so
  // this order shows that the times read from the content do not re-sort the list.
  EXPECT_LT(late, clip);
  EXPECT_NE(out.find("2009-07-01T10:00:00Z", late), std::string::npos);
  EXPECT_NE(out.find("2010-05-04T10:00:00Z", plain), std::string::npos);
  EXPECT_NE(out.find("2009-01-01T00:00:00Z", clip), std::string::npos);
  // The date of the late photo's file must be absent altogether, since its EXIF time replaces it.
  EXPECT_EQ(out.find("2010-05-03T10:00:00Z"), std::string::npos);
}

// A Camera Roll large enough for the listing to read its photos on several threads: each line has
// its own photo's size and time, from its EXIF where it has one, its file's date where the EXIF
// says none, and no size where its file is missing.
TEST(ALargeCameraRollOnTheCommandLine, ListsEachPhotoWithItsOwnSizeAndTime) {
  TemporaryFolder root;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2023, 7, 1)));
  constexpr int kPhotos = 1100;
  std::vector<fixtures::DatabaseRow> rows;
  // Filled by photo number, not in the order of the listing, which the checks below leave open.
  std::vector<std::string> expected(kPhotos);
  for (int i = 0; i < kPhotos; ++i) {
    fixtures::DatabaseRow row;
    row.relativePath = "Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG";
    // One second more per photo makes every fallback date unique, so a time that ended up on
    // another photo's line is noticed.
    row.lastModified = utcDate(2020, 1, 1) + std::chrono::seconds(i);
    char clock[32];
    // Writes i seconds after 10:00:00 as an EXIF date: photo 1099 gets 10:18:19. The expected
    // value further down reaches the same moment by adding i seconds to 10:00.
    std::snprintf(clock, sizeof clock, "2023:06:01 %02d:%02d:%02d", 10 + i / 3600, i / 60 % 60, i % 60);
    // Every third photo, starting with number 1, is a plain JPEG that has to fall back on its
    // file's date.
    Bytes content =
        i % 3 == 1 ? fixtures::sampleJpeg(8, 8, i % 5) : fixtures::jpegWithExif(fixtures::exifTiff(clock, "+00:00"));
    // Adds 0 to 6 bytes at the end, which varies the sizes between neighbours; photo 8 gets one
    // extra byte, photo 13 six.
    content.resize(content.size() + static_cast<std::size_t>(i % 7));
    row.size = content.size();
    const std::string name = "IMG_" + std::to_string(i) + ".JPG";
    // Every tenth photo, starting with number 9, gets no content. Its row still states a size, but
    // the listing has to show a dash.
    const std::string size = i % 10 == 9 ? "-" : std::to_string(content.size());
    // Without bytes there is no EXIF to read. Photo 9 would have had an EXIF time (9 % 3 is 0),
    // yet it is expected with its file's date, nine seconds into the fallback dates.
    const TimePoint taken =
        i % 3 == 1 || i % 10 == 9 ? *row.lastModified : utcDate(2023, 6, 1, 10) + std::chrono::seconds(i);
    expected[static_cast<std::size_t>(i)] = name + "  " + size + "  photo  " + iso8601Utc(taken) + "\n";
    // Moved only now, because the size was needed for both the row and the expected line.
    if (i % 10 != 9) row.content = std::move(content);
    rows.push_back(std::move(row));
  }
  fixtures::writeManifestDatabase(backup.path(), rows);

  CliRun result = run({"photos", backup.path().string(), "--bytes"});

  EXPECT_EQ(result.status, 0) << result.err;
  for (const std::string& line : expected) {
    // A match has to begin at the start of a line, and the expected text ends with a line break,
    // so the line has to match as a whole.
    const std::size_t at = result.out.find(line);
    EXPECT_TRUE(at == 0 || (at != std::string::npos && result.out[at - 1] == '\n')) << line;
  }
  EXPECT_TRUE(result.out.ends_with("\n1,100 photos\n"));
  // One line per photo and the total. As the expected lines all differ and each was found, this
  // count rules out duplicates and extra lines.
  EXPECT_EQ(static_cast<int>(std::count(result.out.begin(), result.out.end(), '\n')), kPhotos + 1);
}

// A way to ask for the report. The reason on standard error has to be the same with and without
// --json.
struct FailureReportCase {
  const char* name;
  std::vector<std::string> options;
};

// The real program, so that the log lines its standard error carries are seen beside its own.
class AFailedPhotoOnTheCommandLine : public ABackupOnTheCommandLine,
                                     public ::testing::WithParamInterface<FailureReportCase> {};

// The comparison is exact, so a log line about the same failure, printed beside the message, would
// break it. The path appears twice because the reason names the photo again.
TEST_P(AFailedPhotoOnTheCommandLine, IsReportedOnceWithTheReason) {
  std::vector<std::string> arguments = {"export", backup_, destination_.path().string()};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  CliRun result = runProgram(arguments);
  EXPECT_EQ(result.status, 4);
  const std::string lost = backup_ + "/Media/DCIM/100APPLE/lost.JPG";
  EXPECT_EQ(result.err, "not exported: " + lost + ": the backup holds no data for " + lost + "\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, AFailedPhotoOnTheCommandLine,
                         ::testing::Values(FailureReportCase{"Text", {}}, FailureReportCase{"Json", {"--json"}}),
                         [](const auto& param) { return std::string(param.param.name); });

// One failure does not stop the others: the movie, which follows the lost photo in the listing, is
// exported, and the status is 4. Neither "new" nor "folder" exists beforehand, so export has to
// create both levels.
TEST_F(ABackupOnTheCommandLine, ExportsEveryPhotoItCanAndReportsTheRest) {
  auto before = fixtures::snapshot(backup_);
  std::filesystem::path destination = destination_.path() / "new" / "folder";
  CliRun result = run({"export", backup_, destination.string(), "--json"});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out,
            "{\"catalogue\":\"complete\",\"exported\":["
            "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/dog.PNG\",\"file\":\"dog.PNG\"},"
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/beach.JPG\",\"file\":\"beach.JPG\"},"
                "{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/clip.MOV\",\"file\":\"clip.MOV\"}],"
                "\"failed\":[{\"uniquePath\":\"" +
                backup_ +
                "/Media/DCIM/100APPLE/lost.JPG\","
                "\"error\":\"the backup holds no data for " +
                backup_ +
                "/Media/DCIM/100APPLE/lost.JPG\","
                "\"reason\":\"no-bytes\",\"errno\":" +
                std::to_string(ENOENT) + "}]}\n");
  auto beach = ReadOnlyFile::readAll(destination / "beach.JPG");
  ASSERT_TRUE(beach);
  EXPECT_EQ(beach->bytes, beach_);
  // The exported file carries the photo's date from the backup, not the time of the export.
  EXPECT_EQ(beach->modificationTime, utcDate(2010, 5, 3, 10, 0));
  EXPECT_EQ(ReadOnlyFile::readAll(destination / "dog.PNG")->bytes, dog_);
  EXPECT_EQ(fixtures::snapshot(backup_), before);
}

// A file that already has the name is not overwritten: the photo goes to "beach 1.JPG". The total
// is 2 of 2 and the status 0, since the photo without data was not asked for and so cannot fail.
TEST_F(ABackupOnTheCommandLine, ExportsThePhotosNamedByFileNameOrUniquePathUnderFreeNames) {
  std::ofstream(destination_.path() / "beach.JPG") << "someone else's";
  CliRun result =
      run({"export", backup_, destination_.path().string(), "beach.JPG", backup_ + "/Media/DCIM/100APPLE/dog.PNG"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Exported 2 of 2 photos to " + destination_.path().string() + "\n");
  EXPECT_EQ(ReadOnlyFile::readAll(destination_.path() / "beach 1.JPG")->bytes, beach_);
  EXPECT_TRUE(std::filesystem::exists(destination_.path() / "dog.PNG"));
}

// The first run puts one photo in 2010/05, the second skips it and adds the other, and the third
// shows the skip as JSON with the path relative to the destination. A skipped photo is no failure,
// so the status stays 0.
TEST_F(ABackupOnTheCommandLine, ExportsAgainWithSkipExistingWritingNothingTwiceAndSaysSo) {
  const std::string destination = destination_.path().string();
  ASSERT_EQ(run({"export", backup_, destination, "--folders", "month", "beach.JPG"}).status, 0);
  CliRun again = run({"export", backup_, destination, "--folders", "month", "--skip-existing", "beach.JPG", "dog.PNG"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Exported 1 of 2 photos to " + destination + " (1 already there, skipped)\n");
  CliRun json = run({"export", backup_, destination, "--folders", "month", "--skip-existing", "--json", "beach.JPG"});
  EXPECT_EQ(json.out, "{\"catalogue\":\"complete\",\"exported\":[],\"skipped\":[{\"uniquePath\":\"" + backup_ +
                          "/Media/DCIM/100APPLE/beach.JPG\",\"file\":\"2010/05/beach.JPG\"}],\"failed\":[]}\n");
  // Without the skip, the repeated photo would take a free name such as "beach 1.JPG" and show up
  // here as a third file.
  EXPECT_EQ(fixtures::namesIn(destination_.path() / "2010/05"), (std::vector<std::string>{"beach.JPG", "dog.PNG"}));
  EXPECT_EQ(ReadOnlyFile::readAll(destination_.path() / "2010/05/beach.JPG")->bytes, beach_);
}

// An unknown value for --folders is refused with status 2 before anything is written.
TEST_F(ABackupOnTheCommandLine, RefusesAFolderSortingItDoesNotKnow) {
  CliRun result = run({"export", backup_, destination_.path().string(), "--folders", "year"});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(std::filesystem::is_empty(destination_.path()));
}

// One unmatched name stops the whole export: beach.JPG exists in the backup, yet the destination
// stays empty.
TEST_F(ABackupOnTheCommandLine, ExportsNothingWhenANameMatchesNoPhoto) {
  CliRun result = run({"export", backup_, destination_.path().string(), "beach.JPG", "nowhere.JPG"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nowhere.JPG"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(destination_.path()));
}

TEST_F(ABackupOnTheCommandLine, NeverExportsIntoTheBackupItself) {
  auto before = fixtures::snapshot(backup_);
  // The backup itself, a folder in it that does not exist yet, and a detour through ".." that a
  // plain comparison of path beginnings would judge by its spelling alone.
  for (const std::string& inside : {backup_, backup_ + "/exported", backup_ + "/../backup/x"}) {
    CliRun result = run({"export", backup_, inside});
    EXPECT_EQ(result.status, 2) << inside;
    EXPECT_NE(result.err.find("inside the backup"), std::string::npos);
  }
  EXPECT_EQ(fixtures::snapshot(backup_), before);
}

// The link points to itself, so following it never arrives at a folder. Where the destination
// really lies cannot be told, and export refuses rather than take the path as written.
TEST_F(ABackupOnTheCommandLine, RefusesADestinationItCannotResolve) {
  std::filesystem::create_directory_symlink(destination_.path() / "loop", destination_.path() / "loop");
  CliRun result = run({"export", backup_, (destination_.path() / "loop" / "x").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("cannot be resolved"), std::string::npos);
}

// A bind mount shows the same folder under a second path with no symbolic link to follow, so
// resolving the path does not reveal the backup; the refusal has to recognise the folder by other
// means.
TEST_F(ABackupOnTheCommandLine, RefusesABindMountOfTheBackup) {
  auto before = fixtures::snapshot(backup_);
  std::filesystem::path mountPoint = destination_.path() / "mount";
  std::filesystem::create_directory(mountPoint);
  // Mounting needs privileges, and even root may be denied it in a container, so either case skips
  // the test instead of failing it.
  if (::geteuid() != 0 || ::mount(backup_.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  // The folder "sub" does not exist, so the check has to reach the mounted parent. The unmount
  // follows at once, before the results are judged.
  CliRun result = run({"export", backup_, (mountPoint / "sub").string()});
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("inside the backup"), std::string::npos);
  EXPECT_EQ(fixtures::snapshot(backup_), before);
}

TEST_F(ABackupOnTheCommandLine, RefusesToExportAnEncryptedBackup) {
  // Replaces the manifest that SetUp wrote, as both calls use the same folder.
  write(true);
  CliRun listed = run({"photos", backup_});
  // Looks at the last line only. If the total were missing, rfind would return npos and substr
  // would throw, which also fails the test.
  EXPECT_EQ(listed.out.substr(listed.out.rfind("3 photos")), "3 photos, 1 video, Backup is Encrypted\n");
  CliRun result = run({"export", backup_, destination_.path().string()});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "This Backup is Encrypted\nFotolode cannot recover photos from this backup because it is encrypted.  You "
            "must use iTunes to restore them to an iOS device.\n");
  EXPECT_TRUE(std::filesystem::is_empty(destination_.path()));
}

// A folder that is no backup gives status 1 and one log line per command. The calls with a missing
// argument come after the count and give status 2, the status for wrong usage.
TEST(AFolderThatIsNotABackup, IsRefusedByPhotosAndExport) {
  LogCapture log;
  TemporaryFolder folder;
  TemporaryFolder destination;
  EXPECT_EQ(run({"photos", folder.path().string()}).status, 1);
  EXPECT_EQ(run({"export", folder.path().string(), destination.path().string()}).status, 1);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(run({"photos"}).status, 2);
  EXPECT_EQ(run({"export", folder.path().string()}).status, 2);
}

// The string value after "key":" in a JSON text, up to its closing quote (base64 has no escapes).
std::string plainJsonValue(const std::string& json, const std::string& key) {
  // Both quotes and the colon are part of the search, so a longer key that merely contains this
  // one does not match. The first occurrence counts, and a missing key gives an empty string.
  const std::string opening = "\"" + key + "\":\"";
  auto at = json.find(opening);
  if (at == std::string::npos) return {};
  at += opening.size();
  return json.substr(at, json.find('"', at) - at);
}

// Collects six bits per character and takes a byte out as soon as eight are waiting. "TWE=" gives
// 19 and 22, twelve bits, of which the upper eight are "M"; the 4 that follows makes ten with the
// four left over, and they yield "a". The padding ends the loop and the last two bits are dropped.
std::string fromBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    group = (group << 6) | static_cast<std::uint32_t>(kAlphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The group is not cleared between bytes; the mask cuts off the bits that were already used.
      out.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return out;
}

// A file system of another system may hold names that are not UTF-8; the photo is written under
// its own bytes, and a script reading --json must be able to find it there.
TEST(APhotoWhoseNameIsNotUtf8, IsNamedInJsonByItsExactBytesBesideItsReadableText) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder destination;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.2", utcDate(2021, 6, 1)));
  // The byte FF occurs nowhere in UTF-8, so the name cannot pass as valid text. The letter t is no
  // hexadecimal digit and therefore ends the escape before it.
  const std::string name = "IMG_\xFF\xE9t\xE9.JPG";
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 1);
  fixtures::DatabaseRow row;
  row.relativePath = "Media/DCIM/100APPLE/" + name;
  row.size = jpeg.size();
  row.lastModified = utcDate(2021, 5, 1);
  row.content = jpeg;
  fixtures::writeManifestDatabase(backup.path(), {row});

  CliRun listed = run({"photos", backup.path().string(), "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(fromBase64(plainJsonValue(listed.out, "fileNameBase64")), name) << listed.out;
  const std::string uniquePath = fromBase64(plainJsonValue(listed.out, "uniquePathBase64"));
  // Only the end is compared, as the folder in front of the name varies from run to run.
  EXPECT_EQ(uniquePath.substr(uniquePath.size() - name.size()), name) << listed.out;

  // Passes the decoded bytes back as the photo to export, the way a script would, so the path from
  // the listing has to select the photo unchanged.
  CliRun exported = run({"export", backup.path().string(), destination.path().string(), "--json", uniquePath});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string written = fromBase64(plainJsonValue(exported.out, "fileBase64"));
  EXPECT_EQ(written, name) << exported.out;
  // Opens the file under the decoded name, which shows that the JSON names the file as it really
  // stands in the folder.
  auto bytes = ReadOnlyFile::readAll(destination.path() / written);
  ASSERT_TRUE(bytes) << exported.out;
  EXPECT_EQ(bytes->bytes, jpeg);
  // The readable text stays valid UTF-8, and a name that is UTF-8 gains nothing beside it.
  EXPECT_TRUE(JsonWriter::isValidUtf8(exported.out));
  // The backup's own path is valid UTF-8, so it has no base64 form beside it.
  EXPECT_EQ(listed.out.find("\"pathBase64\""), std::string::npos);
}

}  // namespace
}  // namespace fotolode::cli
