#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FolderListing.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

// An access time well before the folder's modification time, which relatime would update on the
// first listing that does not ask it not to.
constexpr std::int64_t kOldAccess = 978307200;

void ageAccessTime(const std::filesystem::path& path) {
  timespec times[2] = {{kOldAccess, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::int64_t accessTime(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_atim.tv_sec;
}

class AFolderOfABackup : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::BackupFixture(folder.path()).file("Manifest.MBDB", "x").file("b", "y");
    std::filesystem::create_directory(folder.path() / "sub");
    ageAccessTime(folder.path());
  }

  TemporaryFolder folder;
};

TEST_F(AFolderOfABackup, IsListedWithoutItsDotEntries) {
  auto names = FolderListing::names(folder.path());
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Manifest.MBDB", "b", "sub"}));
  EXPECT_FALSE(FolderListing::names(folder.path() / "none"));
  EXPECT_FALSE(FolderListing::names(folder.path() / "b"));
}

// Forensic copies are compared by their times too; listing must not move the folder's.
TEST_F(AFolderOfABackup, KeepsItsAccessTimeWhenListedOrSearchedIgnoringCase) {
  ASSERT_TRUE(FolderListing::names(folder.path()));
  EXPECT_EQ(CaseInsensitiveLookup::find(folder.path(), "manifest.mbdb"), folder.path() / "Manifest.MBDB");
  CaseInsensitiveFolder index(folder.path());
  EXPECT_EQ(index.entryName("MANIFEST.mbdb"), "Manifest.MBDB");
  EXPECT_EQ(accessTime(folder.path()), kOldAccess);
}

}  // namespace
}  // namespace fotolode
