/*
 * Exercises the list of backups gathered from several folders, and the check that keeps exports
 * out of a backup. The library tests write small backups to disk, add, rescan or remove folders,
 * and compare the devices by name and backup count. The destination tests lay out folders and a
 * link, then ask whether a path ends up inside the backup.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "WindowTestSupport.h"
#include "catalogue/BackupLibrary.h"
#include "items/ExportDestination.h"

namespace fotolode::ui {
namespace {

using fixtures::utcDate;
using testing::writeCameraRollBackup;

// Gives one "name:count" text per device in library order, such as "Office iPad:2", so a single
// comparison covers names, grouping and order. A device without a name shows as "?".
std::vector<std::string> names(const BackupLibrary& library) {
  std::vector<std::string> list;
  for (const auto& device : library.devices()) {
    list.push_back(device->name.value_or("?") + ":" + std::to_string(device->backups.size()));
  }
  return list;
}

TEST(ABackupLibrary, ListsABackupReachedFromTwoFoldersOnce) {
  fixtures::TemporaryFolder root;
  auto one = writeCameraRollBackup(root.path(), "one", "Office iPad", utcDate(2013, 5, 2), 1);
  BackupLibrary library;
  // The result counts backups newly listed, not backups found: the parent folder brings one, while
  // the backup's own folder and the "." spelling reach the same one again and bring none.
  EXPECT_EQ(library.addFolder(root.path()), 1u);
  EXPECT_EQ(library.addFolder(one), 0u);
  EXPECT_EQ(library.addFolder(root.path() / "."), 0u);
  EXPECT_EQ(names(library), std::vector<std::string>{"Office iPad:1"});
}

TEST(ABackupLibrary, OrdersDevicesAcrossFoldersByTheirNewestBackup) {
  fixtures::TemporaryFolder first, second;
  writeCameraRollBackup(first.path(), "a", "Old", utcDate(2010, 1, 1), 1);
  writeCameraRollBackup(first.path(), "b", "Shared", utcDate(2012, 1, 1), 1);
  writeCameraRollBackup(second.path(), "c", "Shared", utcDate(2009, 1, 1), 1);
  writeCameraRollBackup(second.path(), "d", "New", utcDate(2020, 1, 1), 1);
  BackupLibrary library;
  library.addFolder(first.path());
  library.addFolder(second.path());
  // The newest backup places a device: New has 2020, Shared 2012 and Old 2010. The Shared backup
  // of 2009 joins the same device although it lies in the other folder.
  EXPECT_EQ(names(library), (std::vector<std::string>{"New:1", "Shared:2", "Old:1"}));
  const auto& shared = library.devices()[1]->backups;
  EXPECT_GT(shared[0]->date(), shared[1]->date());
}

TEST(ABackupLibrary, ListsOnARescanTheBackupsCopiedInSinceAndKeepsThoseItHad) {
  fixtures::TemporaryFolder root, elsewhere;
  writeCameraRollBackup(root.path(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  BackupLibrary library;
  library.addFolder(root.path());
  library.addFolder(elsewhere.path());
  // The address is kept to show later that a rescan leaves the existing BackupModel in place
  // instead of building a new one.
  const BackupModel* kept = library.devices()[0]->backups[0];
  EXPECT_EQ(library.rescan(), 0u);
  writeCameraRollBackup(root.path(), "b", "Office iPad", utcDate(2014, 1, 1), 1);
  auto single = writeCameraRollBackup(elsewhere.path(), "c", "Kitchen iPhone", utcDate(2012, 1, 1), 1);
  // This lists "c" at once, so the rescan below counts just "b", although it meets "c" again under
  // its parent folder.
  library.addFolder(single);
  EXPECT_EQ(library.rescan(), 1u);
  EXPECT_EQ(names(library), (std::vector<std::string>{"Office iPad:2", "Kitchen iPhone:1"}));
  // The backup of 2014 sorts ahead of the one of 2013, so the kept object moves from index 0 to 1.
  EXPECT_EQ(library.devices()[0]->backups[1], kept);
  EXPECT_EQ(library.rescan(), 0u);
}

TEST(ABackupLibrary, TakesOutTheBackupsOfARemovedFolderButKeepsThoseAnotherReaches) {
  fixtures::TemporaryFolder root, elsewhere;
  auto shared = writeCameraRollBackup(root.path(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  writeCameraRollBackup(elsewhere.path(), "b", "Kitchen iPad", utcDate(2014, 1, 1), 1);
  BackupLibrary library;
  library.addFolder(elsewhere.path());
  library.addFolder(root.path());
  // The same backup is now reached in two ways, through its parent and by its own folder; it has
  // to outlast the removal of the parent.
  library.addFolder(shared);
  EXPECT_EQ(names(library), (std::vector<std::string>{"Kitchen iPad:1", "Office iPad:1"}));
  EXPECT_TRUE(library.removeFolder(root.path()));
  EXPECT_EQ(names(library), (std::vector<std::string>{"Kitchen iPad:1", "Office iPad:1"}));
  EXPECT_TRUE(library.removeFolder(elsewhere.path()));
  EXPECT_EQ(names(library), (std::vector<std::string>{"Office iPad:1"}));
  EXPECT_FALSE(library.removeFolder(elsewhere.path()));
  // Folders are held in canonical form, so the expected path is resolved as well.
  EXPECT_EQ(library.folders(), (std::vector<std::filesystem::path>{std::filesystem::weakly_canonical(shared)}));
}

// One row: a path relative to the test folder, and whether an export there must be refused.
struct ContainmentCase {
  const char* name;
  std::string inner;
  bool within;
};

class ADestinationCheck : public ::testing::TestWithParam<ContainmentCase> {};

TEST_P(ADestinationCheck, SeesThroughDotsAndLinks) {
  fixtures::TemporaryFolder folder;
  // Neither "backup/sub/new" nor "link/new" is created, so the check has to resolve paths whose
  // last part does not exist yet.
  std::filesystem::create_directories(folder.path() / "backup" / "sub");
  std::filesystem::create_directories(folder.path() / "elsewhere");
  std::filesystem::create_directory_symlink(folder.path() / "backup" / "sub", folder.path() / "link");
  EXPECT_EQ(ExportDestination::refusal(folder.path() / GetParam().inner, folder.path() / "backup").has_value(),
            GetParam().within);
}

// "backup-copy" begins with the same letters as "backup" but is a sibling, so comparing paths as
// plain text would refuse it wrongly. "link/new" has no "backup" in its text and is still inside.
INSTANTIATE_TEST_SUITE_P(Paths, ADestinationCheck,
                         ::testing::Values(ContainmentCase{"Itself", "backup", true},
                                           ContainmentCase{"Below", "backup/sub/new", true},
                                           ContainmentCase{"DotDotBack", "elsewhere/../backup/sub", true},
                                           ContainmentCase{"ThroughALink", "link/new", true},
                                           ContainmentCase{"Beside", "elsewhere", false},
                                           ContainmentCase{"SharedPrefix", "backup-copy", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode::ui
