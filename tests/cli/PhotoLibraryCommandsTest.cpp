/*
 * Builds small backups that carry a photo library, runs the command line on them and compares the
 * exit status and the text with what the library says. One fixture writes an unencrypted backup
 * before each test, which the listing test, the option refusal and the parameterized selections
 * share. A selection is checked twice, through the photos listing and through the files that
 * export leaves in a second temporary folder, so the two commands have to agree on which items a
 * filter keeps. The encrypted case builds its own backup for each layout and unlocks it with a
 * password file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "BackupFixture.h"
#include "CliRun.h"
#include "EncryptedBackupWriter.h"
#include "ManifestDatabaseWriter.h"
#include "PhotoLibraryWriter.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::DatabaseRow;
using fixtures::LibraryAsset;
using fixtures::librarySeconds;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// The size comes from the text, so the numbers in the expected listings follow from these
// literals: "heic" gives 4, "a video" gives 7 and "live video" gives 10. The modification date
// differs from the dates set in the library, so a listing that fell back to it would fail the
// comparison.
DatabaseRow row(std::string path, const std::string& content) {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.size = content.size();
  r.content = toBytes(content);
  r.lastModified = utcDate(2021, 1, 17, 20, 4, 9);
  return r;
}

// Used for binary content such as the library database. It leaves lastModified unset, unlike the
// overload for text. The size has to be read before the content is moved away.
DatabaseRow row(std::string path, Bytes content) {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.size = content.size();
  r.content = std::move(content);
  return r;
}

// An iOS 14 backup whose library holds a Live Photo and a video in the album "Holiday", and an
// edited photo in no album.
class APhotoLibraryOnTheCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2023, 7, 1)));
    LibraryAsset live;
    live.fileName = "IMG_0001.HEIC";
    // The date goes from UTC to the library's own count of seconds; the JSON test expects the same
    // 08:00 UTC back.
    live.dateCreated = librarySeconds(unixSeconds(utcDate(2023, 6, 1, 8, 0)));
    // With this value the JSON listing has to say "subtype":"live" and attach IMG_0001.MOV, which
    // has a manifest row but no asset of its own.
    live.kindSubtype = 2;
    live.favorite = true;
    live.latitude = 48.5;
    live.longitude = 2.25;
    live.albums = {"Holiday"};
    LibraryAsset video;
    video.fileName = "IMG_0003.MOV";
    video.kind = 1;
    video.kindSubtype = 100;
    video.duration = 12.5;
    video.dateCreated = librarySeconds(unixSeconds(utcDate(2021, 5, 5)));
    video.albums = {"Holiday"};
    LibraryAsset edited;
    edited.fileName = "IMG_0002.JPG";
    // The listing takes the edited version from the FullSizeRender.jpg row below, whose folder
    // carries the photo's name without its extension. The trashed flag comes out as
    // "recentlyDeleted":true, and the photo is still listed.
    edited.adjusted = true;
    edited.trashed = true;
    edited.dateCreated = librarySeconds(unixSeconds(utcDate(2022, 1, 1)));
    fixtures::PhotoLibraryPlan plan;
    // This order, 2023, 2021, 2022, is deliberately not chronological: a listing in plan order
    // would fail the test that expects the time taken to decide.
    plan.assets = {live, video, edited};
    auto library = fixtures::writePhotoLibrary(plan);
    fixtures::writeManifestDatabase(
        backup.path(),
        {row("Media/DCIM/100APPLE/IMG_0001.HEIC", "heic"), row("Media/DCIM/100APPLE/IMG_0001.MOV", "live video"),
         row("Media/DCIM/100APPLE/IMG_0002.JPG", "jpeg"), row("Media/DCIM/100APPLE/IMG_0003.MOV", "a video"),
         row("Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/FullSizeRender.jpg", "render"),
         row("Media/PhotoData/Photos.sqlite", library.database)});
    // Only the path outlives the local fixture object; the folder itself lies inside root_, which
    // lives as long as the test.
    backup_ = backup.path().string();
  }

  // The unique path the commands print: the backup's folder followed by the path on the device.
  std::string unique(const std::string& devicePath) const { return backup_ + "/" + devicePath; }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::string backup_;
};

// Expects 2021, 2022, 2023, whatever the order of the assets in the plan. Dates built without an
// hour come out as 12:00:00Z. Optional keys appear only where they apply: a duration for the
// video, an edited version for the adjusted photo, a location and a live part for the Live Photo.
TEST_F(APhotoLibraryOnTheCommandLine, ListsWhatTheLibrarySaysAsJsonByTheTimeTaken) {
  CliRun result = run({"photos", backup_, "--json"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string video = "{\"uniquePath\":\"" + unique("Media/DCIM/100APPLE/IMG_0003.MOV") +
                            "\",\"fileName\":\"IMG_0003.MOV\",\"size\":7,\"kind\":\"video\",\"subtype\":\"video\","
                            "\"taken\":\"2021-05-05T12:00:00Z\",\"albums\":[\"Holiday\"],\"favorite\":false,"
                            "\"hidden\":false,\"recentlyDeleted\":false,\"duration\":12.5}";
  const std::string edited = "{\"uniquePath\":\"" + unique("Media/DCIM/100APPLE/IMG_0002.JPG") +
                             "\",\"fileName\":\"IMG_0002.JPG\",\"size\":4,\"kind\":\"photo\",\"subtype\":\"still\","
                             "\"taken\":\"2022-01-01T12:00:00Z\",\"albums\":[],\"favorite\":false,\"hidden\":false,"
                             "\"recentlyDeleted\":true,\"edited\":{\"uniquePath\":\"" +
                             unique("Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/FullSizeRender.jpg") +
                             "\",\"size\":6}}";
  const std::string live = "{\"uniquePath\":\"" + unique("Media/DCIM/100APPLE/IMG_0001.HEIC") +
                           "\",\"fileName\":\"IMG_0001.HEIC\",\"size\":4,\"kind\":\"photo\",\"subtype\":\"live\","
                           "\"taken\":\"2023-06-01T08:00:00Z\",\"albums\":[\"Holiday\"],\"favorite\":true,"
                           "\"hidden\":false,\"recentlyDeleted\":false,\"location\":{\"latitude\":48.5,"
                           "\"longitude\":2.25},\"live\":{\"uniquePath\":\"" +
                           unique("Media/DCIM/100APPLE/IMG_0001.MOV") +
                           "\",\"fileName\":\"IMG_0001.MOV\",\"size\":10}}";
  // The closing "]}" belongs to the searched text, so a fourth item after these three would fail,
  // as would the Live Photo's video listed by itself.
  EXPECT_NE(result.out.find("\"photos\":[" + video + "," + edited + "," + live + "]}"), std::string::npos)
      << result.out;
}

// One set of filter options with the exact text the photos command prints for it. The name becomes
// the suffix of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct Selection {
  const char* name;
  std::vector<std::string> options;
  std::string listed;
};

class ASelectionOnTheCommandLine : public APhotoLibraryOnTheCommandLine,
                                   public ::testing::WithParamInterface<Selection> {};

// Passes the same options to both commands and takes the expected listing as the reference for the
// exported files too. An exported file is either named in that listing or is the video half of a
// Live Photo named there.
TEST_P(ASelectionOnTheCommandLine, ListsAndExportsOnlyTheItemsItKeeps) {
  std::vector<std::string> photos{"photos", backup_};
  photos.insert(photos.end(), GetParam().options.begin(), GetParam().options.end());
  CliRun listed = run(photos);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, GetParam().listed);

  std::vector<std::string> exported{"export", backup_, destination_.path().string()};
  exported.insert(exported.end(), GetParam().options.begin(), GetParam().options.end());
  CliRun result = run(exported);
  EXPECT_EQ(result.status, 0) << result.err;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(destination_.path())) {
    const std::string name = entry.path().filename().string();
    // The two spaces that end the name column are part of the search, so a file name counts only
    // when it is followed by the column gap.
    if (GetParam().listed.find(name + "  ") != std::string::npos) {
      ++files;
      continue;
    }
    // A Live Photo's video leaves beside its still, under the still's name; it is no item of its own.
    const std::string still = entry.path().stem().string();
    EXPECT_EQ(entry.path().extension(), ".MOV") << entry.path();
    EXPECT_TRUE(GetParam().listed.find(still + ".HEIC  ") != std::string::npos ||
                GetParam().listed.find(still + ".JPG  ") != std::string::npos)
        << entry.path();
  }
  // The last line of the listing is the total, hence the minus one. For the album "Holiday" there
  // are three line ends and so two items, although three files are written: IMG_0001.MOV was
  // checked in the loop but not counted.
  EXPECT_EQ(files, static_cast<std::size_t>(std::count(GetParam().listed.begin(), GetParam().listed.end(), '\n') - 1));
}

// Covers an option with its value as a separate argument and joined by "=", one filter alone and
// two combined. An album that matches nothing is no error: the listing is "0 photos", both
// commands exit with 0 and the destination stays empty.
INSTANTIATE_TEST_SUITE_P(
    Every, ASelectionOnTheCommandLine,
    ::testing::Values(
        Selection{"Album",
                  {"--album", "Holiday"},
                  "IMG_0003.MOV  7 bytes  video  2021-05-05T12:00:00Z\n"
                  "IMG_0001.HEIC  4 bytes  photo  2023-06-01T08:00:00Z\n1 photo, 1 video\n"},
        Selection{"Videos", {"--kind", "video"}, "IMG_0003.MOV  7 bytes  video  2021-05-05T12:00:00Z\n1 video\n"},
        Selection{"PhotosOfAnAlbum",
                  {"--kind=photo", "--album=Holiday"},
                  "IMG_0001.HEIC  4 bytes  photo  2023-06-01T08:00:00Z\n1 photo\n"},
        Selection{"AnAlbumNobodyMade", {"--album", "Import Session"}, "0 photos\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// An unknown kind is a usage error with status 2, and the message repeats the value given.
TEST_F(APhotoLibraryOnTheCommandLine, RefusesAKindThatIsNeither) {
  CliRun result = run({"photos", backup_, "--kind", "gif"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--kind takes photo or video, not gif"), std::string::npos) << result.err;
}

// An unlocked encrypted backup decrypts its library on the way into the private copy.
class AnEncryptedPhotoLibrary : public ::testing::TestWithParam<fixtures::EncryptedLayout> {};

TEST_P(AnEncryptedPhotoLibrary, IsReadOnceTheBackupIsUnlocked) {
  TemporaryFolder root;
  const std::filesystem::path backup = root.path() / "backup";
  // The keybag scheme goes with the layout: the manifest database gets the current one, the older
  // Manifest.mbdb the legacy one.
  fixtures::EncryptedBackupWriter writer("a password", GetParam() == fixtures::EncryptedLayout::ManifestDatabase
                                                           ? fixtures::KeybagScheme::Current
                                                           : fixtures::KeybagScheme::Legacy);
  LibraryAsset photo;
  photo.fileName = "IMG_0001.JPG";
  photo.favorite = true;
  photo.albums = {"Trip"};
  photo.dateCreated = librarySeconds(unixSeconds(utcDate(2023, 6, 1, 8, 0)));
  fixtures::PhotoLibraryPlan plan;
  plan.assets = {photo};
  fixtures::writeEncryptedBackup(GetParam(), backup, writer,
                                 {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")},
                                  {"Media/PhotoData/Photos.sqlite", fixtures::writePhotoLibrary(plan).database}});
  // The file ends in a line break while the backup was encrypted with "a password" alone, so the
  // run succeeds only if the line break is not taken as part of the password.
  std::ofstream(root.path() / "password") << "a password\n";
  LogCapture log;
  CliRun result = run({"photos", backup.string(), "--json", "--password-file", (root.path() / "password").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  // The favorite flag and the album are known only from Photos.sqlite, so finding them shows that
  // the library itself was decrypted and read, beyond the list of files.
  EXPECT_NE(result.out.find("\"fileName\":\"IMG_0001.JPG\",\"size\":4,\"kind\":\"photo\",\"subtype\":\"still\","
                            "\"taken\":\"2023-06-01T08:00:00Z\",\"albums\":[\"Trip\"],\"favorite\":true"),
            std::string::npos)
      << result.out << result.err;
}

INSTANTIATE_TEST_SUITE_P(Every, AnEncryptedPhotoLibrary,
                         ::testing::Values(fixtures::EncryptedLayout::ManifestDatabase,
                                           fixtures::EncryptedLayout::ManifestMbdb),
                         [](const auto& row) {
                           return std::string(row.param == fixtures::EncryptedLayout::ManifestDatabase ? "iOS14"
                                                                                                       : "iOS8");
                         });

}  // namespace
}  // namespace fotolode::cli
