/*
 * Runs the decoder over complete small backups that contain a photo library, and checks what the
 * media list makes of it. A fixture writes the library, its log and the manifest; the tests then
 * load the decoder and compare the older photo list, the richer media list, the log lines and the
 * folder itself. Row tests call photoLibraryAssetOf directly to pin down which paths and values
 * are accepted. The last group swaps in unusable libraries and expects the same listing from the
 * folder alone. Private copies are watched through a redirected TMPDIR.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "ManifestDatabaseWriter.h"
#include "PhotoLibraryWriter.h"
#include "TemporaryFolder.h"
#include "formats/PhotoLibraryAsset.h"
#include "formats/UniquePath.h"
#include "formats/iOS5Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::DatabaseRow;
using fixtures::LibraryAsset;
using fixtures::librarySeconds;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

DatabaseRow row(std::string path, Bytes content) {
  DatabaseRow r;
  r.relativePath = std::move(path);
  // The size has to be taken before the content is moved away on the next line.
  r.size = content.size();
  r.content = std::move(content);
  // Each manifest row gets this same date. It decides where a photo without a library entry is
  // sorted.
  r.lastModified = utcDate(2021, 1, 17, 20, 4, 9);
  return r;
}

// Private copies go to a temporary folder of the test's own, so that one left behind shows.
class OwnTemporaryFolder {
 public:
  // folder_ is built before this body runs, so it is not created inside itself. The old value is
  // copied into a string because setenv may invalidate the pointer from getenv. The environment
  // belongs to the whole process, so two of these must not overlap on different threads.
  OwnTemporaryFolder() {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  // Runs before folder_ is destroyed, so TMPDIR stops naming the folder first. A variable that was
  // unset is removed again, since an empty value would not be the same.
  ~OwnTemporaryFolder() {
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  bool empty() const { return std::filesystem::is_empty(folder_.path()); }

 private:
  TemporaryFolder folder_;
  std::optional<std::string> old_;
};

// An iOS 14 backup of a Live Photo, an edited photo, a video whose row is still only in the
// library's log, an iCloud original, a photo the library lacks, a row whose file is not in the
// backup and a row that climbs out of Media/.
class ABackupWithAPhotoLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2023, 7, 1)));
    fixtures::PhotoLibraryPlan plan;
    LibraryAsset live;
    live.fileName = "IMG_0001.HEIC";
    live.dateCreated = librarySeconds(unixSeconds(utcDate(2023, 6, 1, 8, 0)));
    // With this subtype the photo must come back as a Live Photo, and IMG_0001.MOV beside it as
    // its video.
    live.kindSubtype = 2;
    live.favorite = true;
    live.latitude = 48.8584;
    live.longitude = 2.2945;
    live.uuid = "11111111-1111-1111-1111-111111111111";
    live.timeZoneName = "Europe/Paris";
    live.albums = {"Holiday", "Paris"};
    LibraryAsset edited;
    edited.fileName = "IMG_0002.JPG";
    edited.dateCreated = librarySeconds(unixSeconds(utcDate(2022, 1, 1)));
    // Pairs with the FullSizeRender.jpg row under Mutations/DCIM/100APPLE/IMG_0002 in the
    // manifest, which must come back as the edited version.
    edited.adjusted = true;
    LibraryAsset cloud;
    // Directories under CPLAssets are looked up below Media/PhotoData, not directly below Media.
    // The file name there is a bare identifier, so the listing shows originalFileName.
    cloud.directory = "CPLAssets/group412";
    cloud.fileName = "A0B1C2D3-0000-4000-8000-000000000001.JPG";
    cloud.originalFileName = "IMG_0100.JPG";
    cloud.dateCreated = librarySeconds(unixSeconds(utcDate(2020, 3, 4)));
    // Has no row in the manifest below. It must not be listed, and it is the one photo counted in
    // the log line.
    LibraryAsset missing;
    missing.fileName = "IMG_0404.JPG";
    // The path would leave the backup folder. The row is dropped and does not add to the count of
    // missing photos.
    LibraryAsset climbing;
    climbing.directory = "DCIM/../../../../etc";
    climbing.fileName = "passwd";
    plan.assets = {live, edited, cloud, missing, climbing};
    LibraryAsset video;
    video.fileName = "IMG_0003.MOV";
    video.kind = 1;
    // Read back as slow motion.
    video.kindSubtype = 101;
    video.duration = 12.5;
    video.hidden = true;
    video.dateCreated = librarySeconds(unixSeconds(utcDate(2021, 5, 5)));
    video.albums = {"Holiday"};
    // Kept apart from plan.assets so that the row sits in the write-ahead log. A reader that opens
    // the database file without its log would miss this video.
    plan.logged = {video};
    auto library = fixtures::writePhotoLibrary(plan);
    // With an empty log the video would prove nothing about reading it, so the set-up stops here.
    ASSERT_FALSE(library.log.empty());

    fixtures::writeManifestDatabase(
        backup.path(),
        {row("Media/DCIM/100APPLE/IMG_0001.HEIC", toBytes("heic")),
         row("Media/DCIM/100APPLE/IMG_0001.MOV", toBytes("live video")),
         row("Media/DCIM/100APPLE/IMG_0002.JPG", toBytes("jpeg")),
         row("Media/DCIM/100APPLE/IMG_0003.MOV", toBytes("slow motion")),
         row("Media/DCIM/100APPLE/IMG_0009.JPG", toBytes("unknown to the library")),
         row("Media/PhotoData/CPLAssets/group412/A0B1C2D3-0000-4000-8000-000000000001.JPG", toBytes("cloud")),
         row("Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/FullSizeRender.jpg",
             toBytes("edited rendering")),
         row("Media/PhotoData/Photos.sqlite", library.database),
         row("Media/PhotoData/Photos.sqlite-wal", library.log)});
    path_ = backup.path();
  }

  std::string unique(const std::string& devicePath) const { return uniquePath(path_, devicePath); }

  LogCapture log_;
  TemporaryFolder root_;
  // Declared after root_, so root_ is created before TMPDIR is redirected and cannot make this
  // folder look used.
  OwnTemporaryFolder temporary_;
  std::filesystem::path path_;
};

// The list from the layout's own rule is unaffected by the library: no videos, no iCloud original
// and no edited rendering, but with IMG_0009.JPG, which the library does not know.
TEST_F(ABackupWithAPhotoLibrary, KeepsTheLayoutsPhotoListAsItWas) {
  iOS5Decoder decoder(path_);
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), (std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0001.HEIC"),
                                                                unique("Media/DCIM/100APPLE/IMG_0002.JPG"),
                                                                unique("Media/DCIM/100APPLE/IMG_0009.JPG")}));
  // The video is in the manifest, yet this older lookup must still give nothing for it.
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.MOV")), std::nullopt);
}

TEST_F(ABackupWithAPhotoLibrary, ListsEveryItemByTheTimeItWasTakenWithWhatTheLibrarySays) {
  // Taken before the decoder opens anything and compared at the end, so a file changed or added in
  // the backup by reading it, such as one SQLite makes beside a database, fails the test.
  auto before = fixtures::snapshot(path_);
  iOS5Decoder decoder(path_);
  decoder.loadContents();
  auto list = decoder.media();
  ASSERT_TRUE(list);
  std::vector<const MediaRecord*> items;
  // The listing holds indexes into records(). The records may include some that are not listed, so
  // the order has to be read through it.
  for (std::size_t index : list->listing()) items.push_back(&list->records()[index]);
  std::vector<std::string> names;
  // The order is oldest first: 2020-03-04, then 2021-01-17 for IMG_0009.JPG by its manifest date,
  // 2021-05-05, 2022-01-01 and 2023-06-01.
  for (const MediaRecord* item : items) names.push_back(item->name);
  // The library's log was read (the video), the iCloud original is named as a person knows it, and
  // the photo the library lacks is listed by its file's date.
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0100.JPG", "IMG_0009.JPG", "IMG_0003.MOV", "IMG_0002.JPG",
                                             "IMG_0001.HEIC"}));
  // Stops the test here if the count is off, because the fixed indexes below would read past the
  // end.
  ASSERT_EQ(items.size(), 5u);

  const MediaRecord& cloud = *items[0];
  EXPECT_EQ(cloud.uniquePath, unique("Media/PhotoData/CPLAssets/group412/A0B1C2D3-0000-4000-8000-000000000001.JPG"));
  EXPECT_FALSE(cloud.inLayoutList);
  EXPECT_EQ(list->read(cloud), toBytes("cloud"));

  EXPECT_EQ(items[1]->takenSource, TakenSource::FileDate);

  const MediaRecord& video = *items[2];
  EXPECT_EQ(video.kind, MediaKind::Video);
  EXPECT_EQ(video.subtype, MediaSubtype::SlowMotion);
  EXPECT_EQ(video.duration, 12.5);
  EXPECT_TRUE(video.hidden);
  EXPECT_EQ(video.albums, std::vector<std::string>{"Holiday"});
  EXPECT_EQ(video.taken, utcDate(2021, 5, 5));
  EXPECT_EQ(video.takenSource, TakenSource::Library);

  const MediaRecord& edited = *items[3];
  ASSERT_TRUE(edited.edited);
  EXPECT_EQ(list->read(*edited.edited), toBytes("edited rendering"));

  const MediaRecord& live = *items[4];
  EXPECT_EQ(live.subtype, MediaSubtype::LivePhoto);
  EXPECT_EQ(live.taken, utcDate(2023, 6, 1, 8, 0));
  EXPECT_EQ(live.timeZone, "Europe/Paris");
  EXPECT_TRUE(live.favorite);
  EXPECT_EQ(live.albums, (std::vector<std::string>{"Holiday", "Paris"}));
  ASSERT_TRUE(live.place);
  EXPECT_DOUBLE_EQ(live.place->latitude, 48.8584);
  EXPECT_EQ(live.libraryUuid, "11111111-1111-1111-1111-111111111111");
  // The paired video hangs on the photo's record and does not appear as an item of its own in the
  // names above.
  ASSERT_TRUE(live.liveVideo);
  EXPECT_EQ(list->read(*live.liveVideo), toBytes("live video"));

  // Goes over all records and not just the listed ones, so a path outside Media/ cannot hide
  // behind the listing.
  for (const MediaRecord& record : list->records()) {
    EXPECT_TRUE(record.uniquePath.starts_with(path_.string() + "/Media/")) << record.uniquePath;
  }
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"1 photo of the library is not in this backup"});
  EXPECT_EQ(fixtures::snapshot(path_), before);
  // The private copy went as soon as its rows were read.
  EXPECT_TRUE(temporary_.empty());
}

// Both parts of the path come from the library and are checked before they are joined. An absolute
// directory, a "." or ".." component, an empty component and an empty part are each refused. DCIM/
// fails for its trailing slash, which would leave an empty component.
TEST(APhotoLibraryRow, NamesNoFileOutsideMedia) {
  struct Case {
    const char* directory;
    const char* fileName;
    bool accepted;
  };
  const Case cases[] = {
      {"DCIM/100APPLE", "IMG_0001.JPG", true},
      {"CPLAssets/group412", "X.JPG", true},
      {"/etc", "passwd", false},
      {"DCIM/../..", "x.JPG", false},
      {"..", "x.JPG", false},
      {"DCIM//100APPLE", "x.JPG", false},
      {"DCIM/./100APPLE", "x.JPG", false},
      {"DCIM", "../x.JPG", false},
      {"DCIM", "..", false},
      {"", "x.JPG", false},
      {"DCIM", "", false},
      {"DCIM/", "x.JPG", false},
  };
  for (const Case& c : cases) {
    PhotoLibraryRow row;
    row.directory = c.directory;
    row.fileName = c.fileName;
    auto asset = photoLibraryAssetOf(row);
    EXPECT_EQ(asset.has_value(), c.accepted) << c.directory << " " << c.fileName;
    if (asset) {
      EXPECT_EQ(asset->libraryPath, std::string(c.directory) + "/" + c.fileName);
    }
  }
  PhotoLibraryRow cloud;
  cloud.directory = "CPLAssets/group412";
  cloud.fileName = "X.JPG";
  EXPECT_EQ(photoLibraryAssetOf(cloud)->devicePath, "Media/PhotoData/CPLAssets/group412/X.JPG");
  // Neither directory nor file name is set, as with NULL columns.
  PhotoLibraryRow nulls;
  EXPECT_FALSE(photoLibraryAssetOf(nulls));
  // Nothing in this directory climbs or is empty; its length of 100,000 characters is what is
  // being tried.
  PhotoLibraryRow huge;
  huge.directory = std::string(100'000, 'a');
  huge.fileName = "x.JPG";
  EXPECT_FALSE(photoLibraryAssetOf(huge));
}

// One bad value must not cost the whole row: the asset is still returned and just the affected
// fields stay empty. 1e300 is beyond any 64-bit integer, and converting such a double is
// undefined, so it has to be checked first. A latitude of -180 lies outside -90 to 90 and takes
// the whole place with it, although the longitude is within range. The original name is refused
// because it contains a path.
TEST(APhotoLibraryRow, LeavesValuesOutOfTheirRangeUnknown) {
  PhotoLibraryRow row;
  row.directory = "DCIM/100APPLE";
  row.fileName = "IMG_0001.JPG";
  row.dateCreated = 1e300;
  row.latitude = -180;
  row.longitude = -180;
  row.width = -5;
  row.kindSubtype = 7;
  row.originalFileName = "../../evil";
  auto asset = photoLibraryAssetOf(row);
  ASSERT_TRUE(asset);
  EXPECT_FALSE(asset->taken);
  EXPECT_FALSE(asset->place);
  EXPECT_FALSE(asset->width);
  EXPECT_FALSE(asset->subtype);
  EXPECT_FALSE(asset->originalFileName);
}

// A library that is no use leaves the folder listing standing, with one line at most.
struct HostileLibrary {
  const char* name;
  std::string sql;  // empty: the bytes are not SQLite at all
};

class AHostilePhotoLibrary : public ::testing::TestWithParam<HostileLibrary> {};

// The expected names are the same for every library, because they come from the manifest alone.
// IMG_0001.MOV is not among them: it shares its stem with the HEIC and is not listed by itself.
TEST_P(AHostilePhotoLibrary, LeavesTheFolderListingStanding) {
  TemporaryFolder root;
  OwnTemporaryFolder temporary;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2023, 7, 1)));
  Bytes library = toBytes("this is not a database at all, only words");
  if (!GetParam().sql.empty()) {
    // Lives only for this block. The bytes are read into memory before it goes, and it is gone
    // before temporary is checked at the end.
    TemporaryFolder scratch;
    fixtures::writeSqliteDatabase(scratch.path() / "Photos.sqlite", GetParam().sql);
    library = ReadOnlyFile::readAll(scratch.path() / "Photos.sqlite")->bytes;
  }
  fixtures::writeManifestDatabase(backup.path(), {row("Media/DCIM/100APPLE/IMG_0001.HEIC", toBytes("heic")),
                                                  row("Media/DCIM/100APPLE/IMG_0001.MOV", toBytes("live")),
                                                  row("Media/DCIM/100APPLE/IMG_0002.GIF", toBytes("gif")),
                                                  row("Media/PhotoData/Photos.sqlite", library)});
  LogCapture log;
  iOS5Decoder decoder(backup.path());
  decoder.loadContents();
  auto list = decoder.media();
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (std::size_t index : list->listing()) {
    const MediaRecord& record = list->records()[index];
    names.push_back(record.name);
    // Narrower than Media/: rows that name Manifest.db or Info.plist must not bring those files
    // into the listing.
    EXPECT_TRUE(record.uniquePath.starts_with(backup.path().string() + "/Media/DCIM/")) << record.uniquePath;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.HEIC", "IMG_0002.GIF"}));
  EXPECT_LE(log.lines().size(), 1u);
  EXPECT_TRUE(temporary.empty());
}

// The untyped columns let SQLite store text, numbers and blobs where others are expected. The view
// recurses without end, so a reader that tried to fetch all its rows would never return. In the
// last row the asset itself is good and matches a file of the backup; just its album links hold
// text and a blob in place of row numbers.
INSTANTIATE_TEST_SUITE_P(
    Every, AHostilePhotoLibrary,
    ::testing::Values(
        HostileLibrary{"NotSqlite", ""},
        HostileLibrary{"NoAssetTable", "CREATE TABLE ZMOMENT (Z_PK INTEGER PRIMARY KEY, ZTITLE VARCHAR);"},
        HostileLibrary{"NoFileColumns", "CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZKIND INTEGER);"},
        HostileLibrary{"WrongColumnTypes",
                       "CREATE TABLE ZASSET (Z_PK, ZDIRECTORY, ZFILENAME, ZKIND, ZDATECREATED);"
                       "INSERT INTO ZASSET VALUES ('one', 42, x'00ff', 'video', 'yesterday');"},
        HostileLibrary{"NullsEverywhere",
                       "CREATE TABLE ZASSET (Z_PK, ZDIRECTORY, ZFILENAME, ZKIND, ZDATECREATED, ZLATITUDE);"
                       "INSERT INTO ZASSET VALUES (NULL, NULL, NULL, NULL, NULL, NULL);"},
        HostileLibrary{"HugeStrings",
                       "CREATE TABLE ZASSET (Z_PK, ZDIRECTORY, ZFILENAME);"
                       "INSERT INTO ZASSET VALUES (1, 'DCIM/100APPLE', printf('%.*c', 5000000, 'x'));"},
        HostileLibrary{"PathsOutOfTheBackup",
                       "CREATE TABLE ZASSET (Z_PK, ZDIRECTORY, ZFILENAME, ZKIND);"
                       "INSERT INTO ZASSET VALUES (1, '/etc', 'passwd', 0), (2, '../../..', 'Manifest.db', 0),"
                       " (3, 'DCIM/100APPLE/../../..', 'Info.plist', 0);"},
        HostileLibrary{"AViewInPlaceOfTheTable",
                       "CREATE VIEW ZASSET AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
                       " SELECT i AS Z_PK, 'DCIM' AS ZDIRECTORY, 'x' AS ZFILENAME FROM n;"},
        HostileLibrary{"AJoinTableThatIsNoJoin",
                       "CREATE TABLE ZASSET (Z_PK, ZDIRECTORY, ZFILENAME);"
                       "INSERT INTO ZASSET VALUES (1, 'DCIM/100APPLE', 'IMG_0002.GIF');"
                       "CREATE TABLE ZGENERICALBUM (Z_PK, ZKIND, ZTITLE);"
                       "CREATE TABLE Z_9ASSETS (Z_9ALBUMS TEXT, Z_9ASSETS BLOB);"
                       "INSERT INTO Z_9ASSETS VALUES ('x', x'00');"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode
