/*
 * Reads real entries in a temporary folder, both whole with ReadOnlyFile and by attributes with
 * FileAttributes, and compares the results. A good read gives bytes and modification time
 * together; a refused one gives a FileReadError that names the reason. Every test makes its own
 * folder, so none depends on what another left.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "platform/FileAttributes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

TEST(AReadOnlyFile, GivesTheBytesAndTheFullPrecisionModificationTime) {
  TemporaryFolder folder;
  // The explicit length of 7 keeps the leading zero byte; built from the bare literal, the string
  // would end there and be empty.
  fixtures::BackupFixture(folder.path()).file("photo", std::string("\x00\xFFphoto", 7));
  // 123456789 ns is no whole number of microseconds, so a time cut to a coarser unit would fail
  // the comparisons below.
  TimePoint stamp = fixtures::utcDate(2012, 7, 1) + std::chrono::nanoseconds(123456789);
  fixtures::setModificationTime(folder.path() / "photo", stamp);

  auto contents = ReadOnlyFile::readAll(folder.path() / "photo");
  ASSERT_TRUE(contents);
  EXPECT_EQ(asText(contents->bytes), std::string_view("\x00\xFFphoto", 7));
  EXPECT_EQ(contents->modificationTime, stamp);
  EXPECT_EQ(FileAttributes::ofPath(folder.path() / "photo")->modificationTime, stamp);
}

TEST(AReadOnlyFile, RefusesWhatIsNotAPlainFileInsideTheFolder) {
  TemporaryFolder folder;
  fixtures::BackupFixture(folder.path()).file("real", "bytes");
  // The target is a plain file in the same folder, so a refusal can come only from the link
  // itself.
  std::filesystem::create_symlink(folder.path() / "real", folder.path() / "link");
  std::filesystem::create_directory(folder.path() / "dir");
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so such a reader
  // would hang the test.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(ReadOnlyFile::readAll(folder.path() / "link").error(), FileReadError::NotRegularFile);
  EXPECT_EQ(ReadOnlyFile::readAll(folder.path() / "dir").error(), FileReadError::NotRegularFile);
  EXPECT_EQ(ReadOnlyFile::readAll(folder.path() / "fifo").error(), FileReadError::NotRegularFile);
  EXPECT_EQ(ReadOnlyFile::readAll(folder.path() / "none").error(), FileReadError::NotFound);
  // "real" holds 5 bytes, over the limit of 2.
  EXPECT_EQ(ReadOnlyFile::readAll(folder.path() / "real", 2).error(), FileReadError::TooLarge);
}

TEST(FileAttributesOfAPath, DescribeALinkAsItself) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.path() / "dir");
  // Following this link would report Directory, which is how the test tells the two kinds of
  // lookup apart.
  std::filesystem::create_directory_symlink(folder.path() / "dir", folder.path() / "link");
  EXPECT_EQ(FileAttributes::ofPath(folder.path() / "dir")->type, FileType::Directory);
  EXPECT_EQ(FileAttributes::ofPath(folder.path() / "link")->type, FileType::SymbolicLink);
  EXPECT_FALSE(FileAttributes::ofPath(folder.path() / "none"));
}

}  // namespace
}  // namespace fotolode
