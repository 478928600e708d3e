#include "formats/ContentFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "TemporaryFolder.h"
#include "formats/ContentFile.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

void writeFile(const std::filesystem::path& path, std::size_t size) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A backup with content files the ordinary way, and every way a hostile one may try to lead a
// size out of it: links at the file and at its folders, and names that climb.
struct Layout {
  TemporaryFolder root;
  std::filesystem::path backup = root.path() / "backup";
  std::filesystem::path outside = root.path() / "outside";

  Layout() {
    writeFile(backup / "ab" / "ab01", 7);
    writeFile(backup / "ab" / "ab02", 0);
    writeFile(backup / "top", 3);
    writeFile(backup / "Media" / "DCIM" / "100APPLE" / "IMG_0001.JPG", 11);
    writeFile(outside / "cd01", 5);
    writeFile(outside / "secret", 9);
    std::filesystem::create_directory_symlink(outside, backup / "cd");
    std::filesystem::create_directory_symlink(outside, backup / "Media" / "Linked");
    std::filesystem::create_symlink(outside / "secret", backup / "ab" / "ab03");
    std::filesystem::create_directory(backup / "ab" / "ab04");
    ::mkfifo((backup / "ab" / "ab05").c_str(), 0600);
  }
};

struct SizeCase {
  const char* name;
  const char* entry;
  std::optional<std::uint64_t> size;
};

class AContentFolderSize : public ::testing::TestWithParam<SizeCase> {};

// Each name looked up after the others, so that it meets folders already open, and alone.
TEST_P(AContentFolderSize, IsTheSizeOfTheLookupFromTheBackupFolder) {
  Layout layout;
  const SizeCase& c = GetParam();
  EXPECT_EQ(contentFileSize(layout.backup, c.entry), c.size);
  ContentFolders alone(layout.backup);
  EXPECT_EQ(alone.sizeOf(c.entry), c.size);
  ContentFolders warm(layout.backup);
  for (const char* other : {"ab/ab01", "cd/cd01", "top", "Media/Linked/secret", "Media/DCIM/100APPLE/IMG_0001.JPG"})
    warm.sizeOf(other);
  EXPECT_EQ(warm.sizeOf(c.entry), c.size);
  EXPECT_EQ(warm.sizeOf(c.entry), c.size);
}

// What is opened through the folders is what has a size: the same file, the same refusals.
TEST_P(AContentFolderSize, OpensWhatTheLookupFromTheBackupFolderOpens) {
  Layout layout;
  const SizeCase& c = GetParam();
  auto openedSize = [](const Result<ReadOnlyFile, FileReadError>& file) -> std::optional<std::uint64_t> {
    if (!file) return std::nullopt;
    return file->size();
  };
  EXPECT_EQ(openedSize(ReadOnlyFile::openBeneath(layout.backup, c.entry)), c.size);
  ContentFolders alone(layout.backup);
  EXPECT_EQ(openedSize(alone.open(c.entry)), c.size);
  ContentFolders warm(layout.backup);
  for (const char* other : {"ab/ab01", "cd/cd01", "top", "Media/Linked/secret", "Media/DCIM/100APPLE/IMG_0001.JPG"})
    (void)warm.open(other);
  EXPECT_EQ(openedSize(warm.open(c.entry)), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AContentFolderSize,
    ::testing::Values(
        SizeCase{"InASubFolder", "ab/ab01", 7}, SizeCase{"Empty", "ab/ab02", 0}, SizeCase{"AtTheTop", "top", 3},
        SizeCase{"SeveralFoldersDown", "Media/DCIM/100APPLE/IMG_0001.JPG", 11},
        SizeCase{"Missing", "ab/ab99", std::nullopt}, SizeCase{"InAMissingFolder", "zz/zz01", std::nullopt},
        SizeCase{"ALinkToAFile", "ab/ab03", std::nullopt}, SizeCase{"InAFolderThatIsALink", "cd/cd01", std::nullopt},
        SizeCase{"InAFolderThatIsALinkFurtherDown", "Media/Linked/secret", std::nullopt},
        SizeCase{"AFolder", "ab/ab04", std::nullopt}, SizeCase{"AFifo", "ab/ab05", std::nullopt},
        SizeCase{"ClimbingOut", "../outside/secret", std::nullopt},
        SizeCase{"ClimbingOutAtTheEnd", "ab/..", std::nullopt},
        SizeCase{"ClimbingOutMidway", "ab/../../outside/secret", std::nullopt},
        SizeCase{"Absolute", "/etc/passwd", std::nullopt}, SizeCase{"EndingInASlash", "ab/", std::nullopt},
        SizeCase{"ARepeatedSlash", "ab//ab01", 7}, SizeCase{"AbsoluteNamingAFileAtTheTop", "/top", std::nullopt},
        SizeCase{"FromTheRootTwice", "//top", std::nullopt}, SizeCase{"Nothing", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// Past the folders it keeps open, every further folder's names are looked up on their own, with
// the same sizes and the same links refused.
TEST(ContentFolders, PastTheMostOpenFoldersGiveTheSameSizes) {
  TemporaryFolder root;
  const std::filesystem::path backup = root.path() / "backup";
  const std::size_t folders = ContentFolders::kMostOpenFolders + 8;
  for (std::size_t i = 0; i < folders; ++i) writeFile(backup / ("f" + std::to_string(i)) / "file", i);
  writeFile(root.path() / "outside" / "file", 1);
  std::filesystem::create_directory_symlink(root.path() / "outside", backup / "linked");
  ContentFolders sizes(backup);
  for (std::size_t i = 0; i < folders; ++i) EXPECT_EQ(sizes.sizeOf("f" + std::to_string(i) + "/file"), i) << i;
  EXPECT_EQ(sizes.sizeOf("linked/file"), std::nullopt);
  EXPECT_EQ(sizes.sizeOf("f3/file"), 3u);
  auto opened = sizes.open("f" + std::to_string(folders - 1) + "/file");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->size(), folders - 1);
  EXPECT_FALSE(sizes.open("linked/file"));
}

}  // namespace
}  // namespace fotolode
