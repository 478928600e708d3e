/*
 * Checks reading below a backup folder without following links or leaving it. The tests run twice,
 * once with paths resolved by the kernel and once component by component, and both ways have to
 * give the same answers. A second folder outside the backup holds a file of the same relative name
 * with other content, so a followed link shows in the bytes.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "platform/BeneathFolder.h"
#include "platform/FileAttributes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

enum class Resolution { Kernel, ComponentByComponent };

// A backup folder with content in a sub-folder, and a folder outside it holding a file of the same
// name, which a link inside the backup may point at.
class ABackupFolderReadBeneath : public ::testing::TestWithParam<Resolution> {
 protected:
  void SetUp() override {
    // The switch is shared by the whole process, so TearDown() turns kernel resolution on again
    // for the tests that follow.
    BeneathFolder::useKernelResolution(GetParam() == Resolution::Kernel);
    fixtures::BackupFixture(backup).file("ab/abcd", "inside").file("top", "top");
    fixtures::BackupFixture(outside).file("ab/abcd", "outside").file("secret", "outside");
  }
  void TearDown() override { BeneathFolder::useKernelResolution(true); }

  Result<FileContents, FileReadError> read(const std::filesystem::path& relative) {
    return ReadOnlyFile::readAllBeneath(backup, relative);
  }

  // Declared first, since the two paths below are initialised from it.
  TemporaryFolder root;
  std::filesystem::path backup = root.path() / "backup";
  std::filesystem::path outside = root.path() / "outside";
};

TEST_P(ABackupFolderReadBeneath, ReadsFilesInItsSubFolders) {
  ASSERT_TRUE(read("ab/abcd"));
  EXPECT_EQ(asText(read("ab/abcd")->bytes), "inside");
  EXPECT_EQ(asText(read("top")->bytes), "top");
  EXPECT_EQ(FileAttributes::ofPathBeneath(backup, "ab/abcd")->size, 6u);
}

TEST_P(ABackupFolderReadBeneath, FollowsNoLinkOnASubFolder) {
  std::filesystem::remove_all(backup / "ab");
  std::filesystem::create_directory_symlink(outside / "ab", backup / "ab");
  // Proves that the link works, so the refusals below come from the reader and not from a broken
  // setup.
  ASSERT_EQ(ReadOnlyFile::readAll(backup / "ab/abcd")->bytes, toBytes("outside"));  // what a plain open does

  EXPECT_FALSE(read("ab/abcd"));
  EXPECT_FALSE(FileAttributes::ofPathBeneath(backup, "ab/abcd"));
}

TEST_P(ABackupFolderReadBeneath, FollowsNoLinkEvenOneThatStaysInside) {
  std::filesystem::create_directory_symlink(backup / "ab", backup / "cd");
  std::filesystem::create_symlink(backup / "top", backup / "ab/link");
  // A link in the middle of the path stops the walk, even though its target lies within the
  // backup.
  EXPECT_FALSE(read("cd/abcd"));
  // A link as the last component is found but refused for its type; its attributes describe the
  // link itself, not the file it points at.
  EXPECT_EQ(read("ab/link").error(), FileReadError::NotRegularFile);
  EXPECT_EQ(FileAttributes::ofPathBeneath(backup, "ab/link")->type, FileType::SymbolicLink);
}

// The two climbing paths lead to a file that does exist, so an unchecked open would succeed.
// "./top" would stay inside and is refused all the same, as is the empty path.
TEST_P(ABackupFolderReadBeneath, RefusesPathsThatClimbOrStartAtTheRoot) {
  for (const char* relative : {"../outside/secret", "ab/../../outside/secret", "./top", "", "/etc/passwd"}) {
    EXPECT_EQ(read(relative).error(), FileReadError::NotFound) << relative;
    EXPECT_EQ(BeneathFolder::open(backup, relative, O_RDONLY).error(), ENOENT) << relative;
  }
  EXPECT_EQ(read("ab/none").error(), FileReadError::NotFound);
  EXPECT_EQ(read("ab").error(), FileReadError::NotRegularFile);
}

// Opening a FIFO for reading normally waits for a writer. There is none here, so a blocking open
// would hang the test.
TEST_P(ABackupFolderReadBeneath, NeverBlocksOnAFifo) {
  ASSERT_EQ(::mkfifo((backup / "ab/fifo").c_str(), 0600), 0);
  EXPECT_EQ(read("ab/fifo").error(), FileReadError::NotRegularFile);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ABackupFolderReadBeneath,
                         ::testing::Values(Resolution::Kernel, Resolution::ComponentByComponent), [](const auto& row) {
                           return row.param == Resolution::Kernel ? "Kernel" : "ComponentByComponent";
                         });

}  // namespace
}  // namespace fotolode
