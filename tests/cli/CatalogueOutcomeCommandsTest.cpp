/*
 * Runs the photos and export commands in-process on backups whose catalogue is missing,
 * unreadable, cut short, encrypted or without photos, and pins the exit status, both streams and
 * the destination folder. The fixtures write their backup in SetUp and keep its path in backup_,
 * from which the expected messages are built. A catalogue that gives no list ends with status 1
 * and one line, a cut one succeeds with a warning, and an encrypted one ends export with status 3.
 * The last two tests build their own backup and also look at the captured log for lines about the
 * catalogue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "CliRun.h"
#include "FolderSnapshot.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::BackupFixture;
using fixtures::MbdbWriter;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// A backup whose catalogue cannot give a photo list, and the line both commands must print for it.
struct UnlistedCase {
  const char* name;
  const char* version;
  // Called after the info plist is written, so it adds only the catalogue's files, or nothing
  // where their absence is the case.
  void (*make)(BackupFixture& backup);
  std::string line;  // after "fotolode <command>: ", with BACKUP for the folder
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const UnlistedCase& c, std::ostream* out) {
  *out << c.name;
}

// The log lines about catalogues, without the "processing" line every iOS 5 backup writes.
std::vector<std::string> catalogueLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.lines()) {
    // With position 0, rfind can match only at the start, which makes this a prefix test.
    if (line.rfind("catalogue of ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Puts the real folder in place of the first BACKUP, since the table of cases is built before the
// temporary folder exists: "BACKUP/Manifest.db" with /t/backup gives "/t/backup/Manifest.db". A
// text without the word comes back unchanged.
std::string replaced(std::string text, const std::string& backup) {
  auto at = text.find("BACKUP");
  if (at != std::string::npos) text.replace(at, 6, backup);
  return text;
}

class AnUnlistedCatalogue : public ::testing::TestWithParam<UnlistedCase> {
 protected:
  void SetUp() override {
    // The fixture object ends with SetUp; the tests need only the files it wrote under root_ and
    // the path kept in backup_.
    BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("iPhone", GetParam().version, utcDate(2012, 6, 1)));
    GetParam().make(backup);
    backup_ = backup.path().string();
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::string backup_;
};

TEST_P(AnUnlistedCatalogue, EndsPhotosWithOneLineNamingTheFileAndNothingFound) {
  const std::string line = "fotolode photos: " + replaced(GetParam().line, backup_);
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"photos", backup_}, std::vector<std::string>{"photos", backup_, "--json"}}) {
    CliRun result = run(arguments);
    // Only standard output differs between the two runs; the text on standard error stays the same
    // with --json.
    EXPECT_EQ(result.status, 1);
    // A script reading --json sees the failure on standard output too.
    EXPECT_EQ(result.out, arguments.back() == "--json" ? jsonError(line, 1) : "");
    EXPECT_EQ(result.err, line + "\n");
  }
}

TEST_P(AnUnlistedCatalogue, EndsExportWithOneLineNamingTheFileAndWritesNothing) {
  // Taken before the run, so that the last check can show the export left the source backup as it
  // was.
  auto before = fixtures::snapshot(backup_);
  CliRun result = run({"export", backup_, destination_.path().string(), "--json"});
  EXPECT_EQ(result.status, 1);
  const std::string line = "fotolode export: " + replaced(GetParam().line, backup_);
  EXPECT_EQ(result.out, jsonError(line, 1));
  EXPECT_EQ(result.err, line + "\n");
  // The temporary folder is itself the destination, so even a partly written export would show
  // here.
  EXPECT_TRUE(std::filesystem::is_empty(destination_.path()));
  EXPECT_EQ(fixtures::snapshot(backup_), before);
}

// The version decides which catalogue is looked for: Manifest.db in the 10.3 and 12.0 rows,
// Manifest.mbdb for 4.3.5, a manifest property list for 3.1.3 and 2.2.1. That list is spelled in
// lower case when it is missing and as it stands on disk when it is there. The row names become
// test names, so they must be distinct and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AnUnlistedCatalogue,
    ::testing::Values(
        UnlistedCase{"ADatabaseOfRandomBytes", "10.3",
                     [](BackupFixture& b) { b.file("Manifest.db", ByteView(Bytes(4096, std::byte{0x5C}))); },
                     "the catalogue cannot be read: BACKUP/Manifest.db: not an SQLite database"},
        UnlistedCase{"NoCatalogueAtAll", "12.0", [](BackupFixture&) {},
                     "the catalogue is missing: BACKUP/Manifest.db: no such file, and no Manifest.mbdb either"},
        UnlistedCase{"AnMbdbOfAnotherKind", "4.3.5",
                     [](BackupFixture& b) { b.file("Manifest.mbdb", "PK\x03\x04 a zip archive"); },
                     "the catalogue cannot be read: BACKUP/Manifest.mbdb: the file does not begin with \"mbdb\""},
        UnlistedCase{"NoManifestPlist", "3.1.3", [](BackupFixture&) {},
                     "the catalogue is missing: BACKUP/manifest.plist: no such file"},
        UnlistedCase{
            "AManifestPlistWithoutData", "2.2.1",
            [](BackupFixture& b) { b.propertyListFile("Manifest.plist", PropertyList(PropertyList::Dictionary{})); },
            "the catalogue cannot be read: BACKUP/Manifest.plist: it has no \"Data\""}),
    [](const ::testing::TestParamInfo<UnlistedCase>& param) { return std::string(param.param.name); });

// An iOS 5 backup whose Manifest.mbdb was cut off inside its third record; the two photos before
// the cut have their content.
class ACatalogueCutShort : public ::testing::Test {
 protected:
  void SetUp() override {
    BackupFixture backup(root_.path() / "backup");
    backup.info(fixtures::infoPlist("iPhone", "5.1.1", utcDate(2012, 6, 1)));
    MbdbWriter mbdb;
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
      std::string path = std::string("Media/DCIM/100APPLE/") + name;
      // The recorded size of 5 is the length of "photo", the content written for the same path on
      // the next line.
      mbdb.record(fixtures::fileRecord("CameraRollDomain", path, 5, utcDate(2012, 5, 1)));
      fixtures::writeContentFile(backup, "CameraRollDomain", path, asBytes("photo"));
    }
    // Two whole records precede this point, so the size so far is the offset at which the third
    // begins.
    cutAt_ = mbdb.size();
    // The first two bytes announce a string of 16 bytes, the length of "CameraRollDomain", but
    // only the 10 of "CameraRoll" follow. The explicit 12 counts both parts and is needed because
    // the leading zero byte would otherwise end the string at once. The literal is split so that
    // the C is not read as another hex digit of \x10.
    mbdb.raw(
        asBytes(std::string("\x00\x10"
                            "CameraRoll",
                            12)));
    size_ = mbdb.size();
    fixtures::writeMbdb(backup, mbdb);
    backup_ = backup.path().string();
  }

  // Builds the line both commands must print, differing only in the command's name. The numbers
  // come from the writer: if the two whole records took 300 bytes, it would say that record 3
  // starts at byte 300 of 312.
  std::string warning(const std::string& command) const {
    return "fotolode " + command + ": the catalogue ends early; the photos before that point are listed: " + backup_ +
           "/Manifest.mbdb: the file ends inside record 3, which starts at byte " + std::to_string(cutAt_) + " of " +
           std::to_string(size_) + "\n";
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  std::string backup_;
  std::size_t cutAt_ = 0;
  std::size_t size_ = 0;
};

TEST_F(ACatalogueCutShort, ListsThePhotosBeforeTheCutWithAWarning) {
  CliRun listed = run({"photos", backup_});
  EXPECT_EQ(listed.status, 0);
  // The time is noon because utcDate was given no hour.
  EXPECT_EQ(listed.out,
            "IMG_0001.JPG  5 bytes  photo  2012-05-01T12:00:00Z\nIMG_0002.JPG  5 bytes  photo  2012-05-01T12:00:00Z\n2 "
            "photos\n");
  EXPECT_EQ(listed.err, warning("photos"));
  CliRun json = run({"photos", backup_, "--json"});
  EXPECT_EQ(json.status, 0);
  // A script can learn of the cut from standard output alone, although the status is 0.
  EXPECT_NE(json.out.find("\"catalogue\":\"truncated\""), std::string::npos) << json.out;
  EXPECT_EQ(json.err, warning("photos"));
}

TEST_F(ACatalogueCutShort, ExportsThePhotosBeforeTheCutWithAWarning) {
  CliRun result = run({"export", backup_, destination_.path().string(), "--json"});
  EXPECT_EQ(result.status, 0);
  // Matching at position 0 requires the catalogue's state to come before the list of exported
  // photos.
  EXPECT_EQ(result.out.rfind("{\"catalogue\":\"truncated\",\"exported\":[{", 0), 0u) << result.out;
  EXPECT_EQ(result.err, warning("export"));
  EXPECT_TRUE(std::filesystem::exists(destination_.path() / "IMG_0001.JPG"));
  EXPECT_TRUE(std::filesystem::exists(destination_.path() / "IMG_0002.JPG"));
}

TEST(AReadableCatalogueWithoutPhotos, ListsNoPhotosAndSucceedsAsBefore) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder destination;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "5.1.1", utcDate(2012, 6, 1)));
  // The catalogue is whole, but its only record lies outside the camera roll, so an empty list is
  // a success here and not a failure.
  fixtures::writeMbdb(
      backup, MbdbWriter().record(fixtures::fileRecord("HomeDomain", "Library/notes.db", 4, utcDate(2012, 5, 1))));
  CliRun listed = run({"photos", backup.path().string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "0 photos\n");
  EXPECT_EQ(listed.err, "");
  CliRun json = run({"photos", backup.path().string(), "--json"});
  EXPECT_NE(json.out.find("\"catalogue\":\"complete\""), std::string::npos) << json.out;
  CliRun exported = run({"export", backup.path().string(), destination.path().string()});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.err, "");
  // The "processing" line that an iOS 5 backup logs is filtered out, so anything left would be a
  // complaint about the catalogue.
  EXPECT_TRUE(catalogueLines(log).empty());
}

// Since iOS 10 an encrypted backup's Manifest.db is itself encrypted.
TEST(AnEncryptedCatalogue, KeepsTheEncryptedStatusAndSaysSo) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder destination;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.2", utcDate(2021, 6, 1)));
  // These bytes are no database either. The manifest plist written next is what marks the backup
  // as encrypted; the random-bytes row above, which has no such plist, is reported as not an
  // SQLite database.
  backup.file("Manifest.db", ByteView(Bytes(4096, std::byte{0xE1})));
  fixtures::writeManifestPlist(backup, PropertyList(true));
  CliRun exported = run({"export", backup.path().string(), destination.path().string()});
  EXPECT_EQ(exported.status, 3);
  // Only the first line is pinned; more text may follow it.
  EXPECT_EQ(exported.err.rfind("This Backup is Encrypted\n", 0), 0u) << exported.err;
  CliRun json = run({"photos", backup.path().string(), "--json"});
  EXPECT_NE(json.out.find("\"encrypted\":true,\"catalogue\":\"encrypted\",\"photos\":[]"), std::string::npos)
      << json.out;
  EXPECT_EQ(catalogueLines(log).size(), 2u);  // one line per load, naming Manifest.db
  for (const std::string& line : catalogueLines(log)) {
    EXPECT_NE(line.find("the catalogue is encrypted: " + backup.path().string() + "/Manifest.db"), std::string::npos)
        << line;
  }
}

}  // namespace
}  // namespace fotolode::cli
