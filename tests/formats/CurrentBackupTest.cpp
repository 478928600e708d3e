/*
 * Builds iOS backups on disk whose catalogue is a Manifest.db, then reads them back through
 * iOS5Decoder, BackupModel and the command line. One fixture writes a small backup before each of
 * its tests, with rows that must be listed set among rows that merely look like photos; some tests
 * then alter that folder before a decoder opens it. Encrypted, damaged, real and sample backups
 * are set up separately. The checks tie together three things: what the catalogue lists, what
 * content the folder really holds, and what an export writes, fails on or leaves untouched.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "BackupFixture.h"
#include "CommandLine.h"
#include "FolderSnapshot.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/UniquePath.h"
#include "formats/iOS5Decoder.h"
#include "platform/BeneathFolder.h"
#include "platform/LogCapture.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::DatabaseRow;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// Makes a catalogue row with a fixed date that the tests compare against later. Without content
// the row still claims 1000 bytes, so it describes a photo whose content file the backup does not
// hold.
DatabaseRow row(std::string path, int flags = 1, std::optional<Bytes> content = std::nullopt) {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.flags = flags;
  // The size is taken before the content is moved into the row on the next line; in the other
  // order it would be read from a moved-from value.
  r.size = content ? content->size() : 1000;
  r.content = std::move(content);
  r.lastModified = utcDate(2021, 1, 17, 20, 4, 9);
  return r;
}

// Keeps order and duplicates and drops the folders, so expected lists need not mention the
// temporary folder's path.
std::vector<std::string> names(const std::vector<std::string>& uniquePaths) {
  std::vector<std::string> result;
  for (const std::string& path : uniquePaths) result.emplace_back(lastPathComponent(path));
  return result;
}

// Runs the command line in this process and returns its exit status. Error output is captured and
// dropped; standard output is handed back when the caller passes a string for it.
int runCli(std::vector<std::string> arguments, std::string* out = nullptr) {
  std::ostringstream stdout;
  std::ostringstream stderr;
  int status = cli::runCommandLine(arguments, stdout, stderr);
  if (out) *out = stdout.str();
  return status;
}

// A backup of iOS 14: Manifest.db, content in hashed sub-folders, HEIC photos.
class ACurrentBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where no HEIC sample can be made, text bytes serve as well: the tests compare these bytes as
    // stored and do not decode them.
    heic_ = fixtures::sampleHeic(64, 48, 5).value_or(toBytes("heic stand-in"));
    fixtures::BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2021, 12, 3)));
    // The path looks like any Camera Roll original, so the domain alone must keep this row out of
    // the list.
    DatabaseRow elsewhere = row("Media/DCIM/100APPLE/IMG_0009.JPG");
    elsewhere.domain = "MediaDomain";
    // Twelve rows, of which four are to be listed: 0011.HEIC, 0012.JPG, 0013.PNG and 0014.heic.
    // Rows with flags 2 are folders, even when named like a picture, as ALBUM.PNG is. The MOV, the
    // thumbnail, the adjusted rendering and the other domain's photo are files that must stay out.
    // IMG_0013.PNG is given no content.
    fixtures::writeManifestDatabase(
        backup.path(),
        {row("Media/DCIM", 2), row("Media/DCIM/100APPLE", 2), row("Media/DCIM/100APPLE/IMG_0011.HEIC", 1, heic_),
         row("Media/DCIM/100APPLE/IMG_0011.MOV", 1, toBytes("movie")),
         row("Media/DCIM/100APPLE/IMG_0012.JPG", 1, jpeg_), row("Media/DCIM/100APPLE/IMG_0013.PNG"),
         row("Media/DCIM/100APPLE/ALBUM.PNG", 2), row("Media/DCIM/100APPLE/IMG_0014.heic", 1, heic_),
         row("Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0012.JPG", 2),
         row("Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0012.JPG/5003.JPG", 1, jpeg_),
         row("Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0012/Adjustments/FullSizeRender.jpg", 1, jpeg_), elsewhere},
        true);
    path_ = backup.path();
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::filesystem::path path_;
  Bytes heic_;
  Bytes jpeg_ = fixtures::sampleJpeg(32, 32, 9);
};

TEST_F(ACurrentBackup, ListsItsCameraRollOriginalsInCatalogueOrder) {
  iOS5Decoder decoder(path_);
  decoder.loadContents();
  EXPECT_EQ(names(decoder.imageFilePaths()),
            (std::vector<std::string>{"IMG_0011.HEIC", "IMG_0012.JPG", "IMG_0013.PNG", "IMG_0014.heic"}));
  // A photo is addressed by the backup folder followed by its path on the device, not by the
  // hashed name its content is stored under.
  EXPECT_EQ(decoder.imageFilePaths()[0], path_.string() + "/Media/DCIM/100APPLE/IMG_0011.HEIC");
  EXPECT_EQ(decoder.dataForFileAtPath(decoder.imageFilePaths()[0]), heic_);
  EXPECT_EQ(decoder.dateForFileAtPath(decoder.imageFilePaths()[0]), utcDate(2021, 1, 17, 20, 4, 9));
  EXPECT_EQ(decoder.sizeOfFileAtPath(decoder.imageFilePaths()[1]), jpeg_.size());
  // Listed, but the backup holds no content for it.
  EXPECT_EQ(decoder.dataForFileAtPath(decoder.imageFilePaths()[2]), std::nullopt);
  // The catalogue's row says 1000 bytes, yet no size is given, because there is no content file to
  // measure.
  EXPECT_EQ(decoder.sizeOfFileAtPath(decoder.imageFilePaths()[2]), std::nullopt);
  EXPECT_FALSE(decoder.encrypted());
}

// The snapshots before and after show that exporting leaves the backup itself unchanged.
TEST_F(ACurrentBackup, ExportsHeicPhotosAsStoredWithTheirDates) {
  auto before = fixtures::snapshot(path_);
  EXPECT_EQ(runCli({"export", path_.string(), destination_.path().string(), "IMG_0011.HEIC"}), 0);
  auto exported = ReadOnlyFile::readAll(destination_.path() / "IMG_0011.HEIC");
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->bytes, heic_);
  EXPECT_EQ(exported->modificationTime, utcDate(2021, 1, 17, 20, 4, 9));
  EXPECT_EQ(fixtures::snapshot(path_), before);
}

// Adds a Manifest.mbdb with a single record to the folder that already has a Manifest.db. Seeing
// OLD.JPG alone shows that the two catalogues are not merged. The paths are asked for without
// calling loadContents first.
TEST_F(ACurrentBackup, ReadsManifestMbdbWhenTheFolderHasBoth) {
  fixtures::BackupFixture backup(path_);
  fixtures::writeMbdb(backup, fixtures::MbdbWriter().record(fixtures::fileRecord(
                                  "CameraRollDomain", "Media/DCIM/100APPLE/OLD.JPG", 3, utcDate(2012, 1, 1))));
  iOS5Decoder decoder(path_);
  EXPECT_EQ(names(decoder.imageFilePaths()), std::vector<std::string>{"OLD.JPG"});
}

// A content sub-folder replaced by a link to a folder outside the backup that holds a file of the
// same name: neither the kernel's resolution nor the walk of older kernels may read through it.
class ACurrentBackupWithALinkedContentFolder : public ACurrentBackup, public ::testing::WithParamInterface<bool> {
 protected:
  // The base class must build the backup first, as the tests alter its folders. The way of
  // resolving paths is a static setting, not one held by this fixture.
  void SetUp() override {
    ACurrentBackup::SetUp();
    BeneathFolder::useKernelResolution(GetParam());
  }
  // Puts kernel resolution back, since the setting would otherwise carry over into later tests of
  // the same process.
  void TearDown() override { BeneathFolder::useKernelResolution(true); }
};

TEST_P(ACurrentBackupWithALinkedContentFolder, NeitherListsNorExportsTheOutsideFile) {
  // Content lies in a sub-folder named by the digest's first two characters, so a digest starting
  // "ab" is stored as ab/ab... The outside folder repeats that layout, which makes the linked path
  // lead to an existing file.
  const std::string digest = fixtures::contentDigest("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0012.JPG");
  const std::filesystem::path outside = root_.path() / "outside";
  fixtures::BackupFixture(outside).file(digest.substr(0, 2) + "/" + digest, "a file of the user's, not a photo");
  // The real folder has to go first: a link cannot be created where something already exists.
  std::filesystem::remove_all(path_ / digest.substr(0, 2));
  std::filesystem::create_directory_symlink(outside / digest.substr(0, 2), path_ / digest.substr(0, 2));

  iOS5Decoder decoder(path_);
  decoder.loadContents();
  const std::string photo = path_.string() + "/Media/DCIM/100APPLE/IMG_0012.JPG";
  // The photo stays listed, since its row is still in the catalogue; what must fail is every way
  // of reaching its bytes below.
  ASSERT_EQ(decoder.imageFilePaths()[1], photo);
  EXPECT_EQ(decoder.dataForFileAtPath(photo), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(photo), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(decoder.openAtPath(photo)));

  // The exit status is left unchecked; the empty destination is what shows that the outside file
  // was not copied.
  runCli({"export", path_.string(), destination_.path().string(), "IMG_0012.JPG"});
  EXPECT_TRUE(std::filesystem::is_empty(destination_.path()));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ACurrentBackupWithALinkedContentFolder, ::testing::Values(true, false),
                         [](const auto& row) { return row.param ? "Kernel" : "ComponentByComponent"; });

TEST(AnEncryptedCurrentBackup, IsReportedAsEncryptedRatherThanEmpty) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder destination;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "16.1", utcDate(2023, 2, 1)));
  // An encrypted catalogue does not start like a database.
  backup.file("Manifest.db", ByteView(Bytes(16384, std::byte{0x9C})));
  fixtures::writeManifestPlist(backup, PropertyList(true));

  iOS5Decoder decoder(backup.path());
  decoder.loadContents();
  EXPECT_TRUE(decoder.encrypted());
  EXPECT_TRUE(decoder.imageFilePaths().empty());

  std::string listed;
  // Status 3 is expected from listing and exporting alike, and the printed line gives the
  // encryption as the reason beside the count of zero.
  EXPECT_EQ(runCli({"photos", backup.path().string()}, &listed), 3);
  EXPECT_EQ(listed, "0 photos, Backup is Encrypted\n");
  EXPECT_EQ(runCli({"export", backup.path().string(), destination.path().string()}), 3);
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
}

TEST(ACurrentBackupWithADamagedCatalogue, ListsNoPhotos) {
  TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  // The explicit length of 16 keeps the terminating zero byte, which is part of SQLite's file
  // header. With that start the catalogue counts as a damaged database and not as an encrypted
  // one.
  std::string header("SQLite format 3\0", 16);
  backup.file("Manifest.db", header + std::string(9000, '\x01'));
  iOS5Decoder decoder(backup.path());
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  EXPECT_FALSE(decoder.encrypted());
}

// The real, cut-down iOS 14.3 backup: 48 PNG and one HEIC original (and a Live Photo's movie)
// under Media/DCIM/, thumbnails under Media/PhotoData/ whose folders end in ".PNG", and no
// content for any photo.
class ARealCurrentBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test's body from running, so a checkout without the real
    // sample does not fail.
    if (!std::filesystem::exists(real_ / "Manifest.db")) GTEST_SKIP() << "no real sample backup at " << real_;
  }
  const std::filesystem::path real_ =
      std::filesystem::path(FOTOLODE_REALDATA_DIR) / "mvt-project_mvt/tests/artifacts/ios_backup";
};

TEST_F(ARealCurrentBackup, ListsItsCameraRollOriginals) {
  LogCapture log;
  auto backup = BackupModel::create(real_);
  ASSERT_NE(backup, nullptr);
  std::vector<std::string> listed = names(backup->imagePaths());
  EXPECT_EQ(listed.size(), 49u);
  // 48 PNG files and IMG_0011.HEIC make up the 49; the Live Photo's movie is not listed on its
  // own.
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const std::string& n) { return n.ends_with(".PNG"); }), 48);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "IMG_0011.HEIC"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "IMG_0011.MOV"), listed.end());
  for (const std::string& path : backup->imagePaths()) {
    EXPECT_EQ(path.find("PhotoData"), std::string::npos) << path;
    // Searching backwards from position 0 can match at the very start or nowhere, so this tests
    // for a prefix.
    EXPECT_EQ(path.rfind(real_.string() + "/Media/DCIM/100APPLE/IMG_", 0), 0u) << path;
  }
  EXPECT_FALSE(backup->encrypted());
}

// The catalogue reads completely while each photo fails, which gives status 4 and not a failed
// load. The real folder is read in place, so the closing snapshot also shows that opening its
// database left no extra files there.
TEST_F(ARealCurrentBackup, FailsPhotoByPhotoOnItsMissingContentAndWritesNothingBesideIt) {
  LogCapture log;
  TemporaryFolder destination;
  auto before = fixtures::snapshot(real_);
  std::string summary;
  EXPECT_EQ(runCli({"export", real_.string(), destination.path().string(), "--json"}, &summary), 4);
  EXPECT_EQ(summary.rfind("{\"catalogue\":\"complete\",\"exported\":[],\"failed\":[{", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
  std::size_t failures = 0;
  // Each line names the system's error number: the photo's content file is missing.
  const std::string missing = "failed (" + std::to_string(ENOENT) + ") to extract the file: ";
  // Each comparison adds 1 or 0, so the total is the number of lines starting with the message:
  // one for each of the 49 photos.
  for (const std::string& line : log.lines()) failures += line.rfind(missing, 0) == 0;
  EXPECT_EQ(failures, 49u);
  EXPECT_EQ(fixtures::snapshot(real_), before);
}

}  // namespace
}  // namespace fotolode

#include "SampleBackups.h"

namespace fotolode {
namespace {

TEST(TheSampleBackupOfACurrentIphone, ListsItsOriginalsWithRealImageBytes) {
  LogCapture log;
  TemporaryFolder root;
  samples::writeSampleBackupRoot(root.path());
  auto backup = BackupModel::create(root.path() / "00008110-001A2B3C4D5E801E");
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(names(backup->imagePaths()), (std::vector<std::string>{"IMG_0001.HEIC", "IMG_0002.HEIC", "IMG_0003.JPG",
                                                                   "IMG_0004.PNG", "IMG_0005.JPG"}));
  auto heic = backup->imageDataForPath(backup->imagePaths()[0]);
  // More than 12 bytes ensures that the type at offsets 4 to 7, behind the box's four-byte length,
  // can be read below.
  ASSERT_TRUE(heic && heic->size() > 12);
  // An ISO media file: a "ftyp" box first (a JPEG stands in where no HEVC encoder is installed).
  EXPECT_TRUE(asText(*heic).substr(4, 4) == "ftyp" || (*heic)[0] == std::byte{0xFF});
}

}  // namespace
}  // namespace fotolode
