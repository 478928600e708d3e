/*
 * Checks which destinations ExportDestination::refusal() turns down so that an export does not
 * write into the backup it reads from. A folder tree with links, a link loop and a plain file is
 * built for each test, and destinations are given relative to its root. The answer must follow
 * where a path really leads, including parts that do not exist yet, and not how its text looks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

#include "TemporaryFolder.h"
#include "items/ExportDestination.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

// root/backup (with a sub-folder), root/outside, and links to both.
class AnExportDestination : public ::testing::Test {
 protected:
  AnExportDestination() {
    std::filesystem::create_directories(backup() / "Media");
    std::filesystem::create_directories(root_.path() / "outside");
    std::filesystem::create_directory_symlink(backup(), root_.path() / "link-to-backup");
    std::filesystem::create_directory_symlink(backup() / "Media", root_.path() / "link-to-media");
    // A link to itself, which can never be resolved.
    std::filesystem::create_directory_symlink(root_.path() / "loop", root_.path() / "loop");
    std::ofstream(root_.path() / "a-file") << "x";
  }
  std::filesystem::path backup() const { return root_.path() / "backup"; }
  // Joins the text without normalising it, so ".." and links reach the code under test as written.
  std::optional<DestinationRefusal> refusal(const std::string& relative) const {
    return ExportDestination::refusal(root_.path() / relative, backup());
  }

  TemporaryFolder root_;
};

struct DestinationCase {
  const char* destination;  // relative to the root
  std::optional<DestinationRefusal> refusal;
};

TEST_F(AnExportDestination, IsRefusedWhereverItMeetsTheBackupFolder) {
  using R = DestinationRefusal;
  // "backup-2" begins with the same letters as "backup" but is a sibling, so a comparison of plain
  // text prefixes would refuse it wrongly. "a-file/x" cannot be resolved because a regular file
  // stands where a folder is needed.
  const DestinationCase cases[] = {
      {"backup", R::InsideBackup},
      {"backup/Media", R::InsideBackup},
      {"backup/new/folder", R::InsideBackup},
      {"outside/../backup/x", R::InsideBackup},
      {"link-to-backup/new", R::InsideBackup},
      {"link-to-media", R::InsideBackup},
      {"link-to-media/../../outside", std::nullopt},  // ".." from where the link leads: the root
      {"outside", std::nullopt},
      {"outside/new/folder", std::nullopt},
      {"backup-2", std::nullopt},
      {".", std::nullopt},  // the parent of the backup
      {"loop/x", R::Unresolvable},
      {"a-file/x", R::Unresolvable},
  };
  for (const DestinationCase& c : cases) EXPECT_EQ(refusal(c.destination), c.refusal) << c.destination;
}

// With no backup folder there is nothing to be inside of, so the answer is no refusal and not
// Unresolvable.
TEST_F(AnExportDestination, OfABackupThatIsNotThereIsNotRefused) {
  EXPECT_EQ(ExportDestination::refusal(root_.path() / "outside", root_.path() / "no-backup"), std::nullopt);
}

// A bind mount gives the backup folder a second path that no path text shows.
TEST_F(AnExportDestination, ThroughABindMountOfTheBackupIsRefused) {
  std::filesystem::path mountPoint = root_.path() / "outside" / "mount";
  std::filesystem::create_directory(mountPoint);
  // Binding needs privileges that even root may lack in a container, so a failed mount skips the
  // test.
  if (::geteuid() != 0 || ::mount(backup().c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  // "sub" does not exist, so the match has to be found through its nearest existing parent. Both
  // answers are taken before unmounting and checked afterwards, when the backup is no longer
  // reachable through the mount point.
  auto inside = ExportDestination::refusal(mountPoint / "sub", backup());
  auto itself = ExportDestination::refusal(mountPoint, backup());
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(inside, DestinationRefusal::InsideBackup);
  EXPECT_EQ(itself, DestinationRefusal::InsideBackup);
}

}  // namespace
}  // namespace fotolode
