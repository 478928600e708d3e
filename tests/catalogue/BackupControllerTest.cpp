/*
 * Checks how a folder of backups becomes a list of devices, each with its own backups. The tests
 * write small backup folders under a temporary root, build the controller on that root and compare
 * device and folder names. They cover order, grouping, entries that are not backups, missing
 * permissions, and that the root is left unchanged. The dates come from the modification time
 * given to the fixture, so the order does not depend on when a test runs.
 */
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupController.h"
#include "platform/LogCapture.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::InfoPlist;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

class ABackupRoot : public ::testing::Test {
 protected:
  // Makes one backup folder that is valid unless the caller passes a version that is too old. A
  // device of nullopt leaves the backup without a name.
  BackupFixture backup(const std::string& folder, std::optional<std::string> device, TimePoint date,
                       std::string version = "6.1") {
    InfoPlist info;
    info.deviceName = std::move(device);
    info.productVersion = std::move(version);
    info.modified = date;
    return BackupFixture(root_.path() / folder).info(info);
  }

  // The catalogue as device name -> folder names, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> listing(const BackupController& catalogue) {
    std::vector<std::pair<std::string, std::vector<std::string>>> result;
    for (const auto& device : catalogue.devices()) {
      std::vector<std::string> folders;
      for (const auto& b : device->backups()) folders.push_back(b->path().filename().string());
      result.emplace_back(device->name().value_or("<none>"), folders);
    }
    return result;
  }

  LogCapture log_;
  TemporaryFolder root_;
};

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(ABackupRoot, ThatIsEmptyMissingOrAFileHasNoDevices) {
  EXPECT_TRUE(BackupController(root_.path()).devices().empty());
  EXPECT_TRUE(BackupController(root_.path() / "absent").devices().empty());
  // The fixture is pointed at the root itself here, just to put an ordinary file in it. That file
  // is then used as the root of a catalogue.
  BackupFixture(root_.path()).file("plain", "x");
  EXPECT_TRUE(BackupController(root_.path() / "plain").devices().empty());
}

TEST_F(ABackupRoot, HoldingOnlyFilesAndLinksHasNoDevices) {
  // The link points to a valid backup, and is still not listed.
  TemporaryFolder elsewhere;
  BackupFixture(elsewhere.path() / "real").info(InfoPlist{});
  BackupFixture(root_.path()).file(".DS_Store", "x");
  std::filesystem::create_directory_symlink(elsewhere.path() / "real", root_.path() / "link-to-real");
  EXPECT_TRUE(BackupController(root_.path()).devices().empty());
}

TEST_F(ABackupRoot, ListsBackupsNewestFirstWithinADeviceAndDevicesByTheirNewestBackup) {
  // The folders are made out of date order, so the sorted listing cannot come from the order of
  // creation. iPhone ranks second because its newest backup is from the 16th, one day before the
  // Kitchen iPad's, and its older ones do not count.
  backup("monday", "iPhone", utcDate(2026, 12, 14));
  backup("wednesday", "iPhone", utcDate(2026, 12, 16));
  backup("tuesday", "iPhone", utcDate(2026, 12, 15));
  backup("last-year", "Office iPad", utcDate(2025, 6, 1));
  backup("yesterday", "Kitchen iPad", utcDate(2026, 12, 17));

  BackupController catalogue(root_.path());
  EXPECT_EQ(listing(catalogue), (Listing{{"Kitchen iPad", {"yesterday"}},
                                         {"iPhone", {"wednesday", "tuesday", "monday"}},
                                         {"Office iPad", {"last-year"}}}));
  EXPECT_EQ(catalogue.basePath(), root_.path());
}

TEST_F(ABackupRoot, GroupsByTheExactDeviceNameWithNamelessBackupsTogether) {
  // Names that differ only in case are two devices, while the two backups without a name form one.
  // Its newest date is 1 January 2026, which puts it last.
  backup("a", "iPhone", utcDate(2026, 1, 3));
  backup("b", "IPHONE", utcDate(2026, 1, 2));
  backup("c", std::nullopt, utcDate(2026, 1, 1));
  backup("d", std::nullopt, utcDate(2025, 1, 1));

  EXPECT_EQ(listing(BackupController(root_.path())),
            (Listing{{"iPhone", {"a"}}, {"IPHONE", {"b"}}, {"<none>", {"c", "d"}}}));
}

TEST_F(ABackupRoot, SkipsFoldersThatAreNotBackupsAndListsTheRest) {
  backup("good", "iPhone", utcDate(2026, 1, 3));
  backup("too-old", "iPhone", utcDate(2026, 1, 3), "0.9");
  std::filesystem::create_directory(root_.path() / "empty");

  EXPECT_EQ(listing(BackupController(root_.path())), (Listing{{"iPhone", {"good"}}}));
  EXPECT_EQ(log_.lines().size(), 3u);  // the iOS 5 choice, the version too old, the missing info.plist
}

TEST_F(ABackupRoot, IsOnlyRead) {
  backup("one", "iPhone", utcDate(2026, 1, 3)).file("Manifest.mbdb", "mbdb\x05\x00");
  backup("two", "iPad", utcDate(2026, 1, 4), "4.2");
  auto before = fixtures::snapshot(root_.path());
  // With the write permission gone from the root and one backup, an attempt to create or remove an
  // entry there fails for an ordinary user. Root is not stopped by this, so the snapshots are
  // compared as well.
  std::filesystem::permissions(root_.path() / "one", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::permissions(root_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);

  BackupController catalogue(root_.path());
  EXPECT_EQ(catalogue.devices().size(), 2u);
  // The first snapshot was taken while the folders were writable, so the permission is put back
  // before the second.
  fixtures::makeWritable(root_.path());
  EXPECT_EQ(fixtures::snapshot(root_.path()), before);
}

// Of every ten folders, five are good, four are broken in different ways and one is locked. That
// gives 250 expected names out of 500, or 300 when the test runs as root.
TEST_F(ABackupRoot, OfFiveHundredFoldersListsExactlyTheGoodOnes) {
  std::vector<std::string> expected;
  const bool privileged = ::geteuid() == 0;  // root reads an unreadable folder all the same
  for (int i = 0; i < 500; ++i) {
    // Counting from 1000 gives each name four digits, from backup-1000 to backup-1499.
    std::string name = "backup-" + std::to_string(1000 + i);
    TimePoint date = utcDate(2020, 1, 1) + std::chrono::hours(i);
    switch (i % 10) {
      case 1:
        std::filesystem::create_directory(root_.path() / name);
        break;
      case 3:
        // Info.plist is a folder here, so the name exists but there is no file to read.
        std::filesystem::create_directories(root_.path() / name / "Info.plist");
        break;
      case 5: {
        Bytes full =
            PropertyListWriter::encode(PropertyList(fixtures::realisticInfoKeys()), PropertyListFormat::Binary);
        // The first third of a binary property list lacks the trailer at its end, without which
        // the objects cannot be found.
        BackupFixture(root_.path() / name).file("Info.plist", ByteView(full).first(full.size() / 3));
        break;
      }
      case 7:
        BackupFixture(root_.path() / name).propertyListFile("Info.plist", PropertyList::Array{});
        break;
      case 9:
        backup(name, "Locked", date);
        // The permissions go last, since the backup could not be written into a locked folder.
        // What is inside is valid, so the lock alone keeps it off the list.
        std::filesystem::permissions(root_.path() / name, std::filesystem::perms::none);
        if (privileged) expected.push_back(name);
        break;
      default:
        backup(name, "iPhone", date);
        expected.push_back(name);
    }
  }

  BackupController catalogue(root_.path());
  std::vector<std::string> listed;
  for (const auto& device : catalogue.devices()) {
    for (const auto& b : device->backups()) listed.push_back(b->path().filename().string());
  }
  // Both lists are sorted because this test is about which folders are listed, not their order.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST(ABackupRootThatCannotBeRead, HasNoDevices) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TemporaryFolder root;
  InfoPlist info;
  BackupFixture(root.path() / "one").info(info);
  // Execute permission alone lets a known path be opened but not the folder be listed, so the
  // backup inside cannot be discovered.
  std::filesystem::permissions(root.path(), std::filesystem::perms::owner_exec);
  EXPECT_TRUE(BackupController(root.path()).devices().empty());
  fixtures::makeWritable(root.path());
}

}  // namespace
}  // namespace fotolode
