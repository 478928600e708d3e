#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "formats/DataSHA1.h"
#include "items/ContentFileLocation.h"

namespace fotolode {
namespace {

// A catalogue's entry, and whether it names a file a person may be shown: only a regular file
// beneath the backup folder, reached without a link.
struct LocationCase {
  std::string name;
  BackupFileBytes access;
  std::optional<std::string> expected;  // relative to the backup folder
};

std::ostream& operator<<(std::ostream& out, const LocationCase& c) {
  return out << c.name;
}

class AContentFileLocation : public ::testing::TestWithParam<LocationCase> {
 protected:
  void SetUp() override {
    fixtures::BackupFixture backup(folder.path() / "backup");
    backup.file("ab/abcdef", std::string_view("photo"));
    backup.file(SHA1(asBytes(std::string("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG"))),
                std::string_view("photo"));
    fixtures::BackupFixture(folder.path() / "outside").file("secret", std::string_view("not the backup's"));
    std::filesystem::create_directory_symlink(folder.path() / "outside", folder.path() / "backup" / "linked");
    std::filesystem::create_symlink(folder.path() / "outside" / "secret", folder.path() / "backup" / "ab" / "link");
  }
  std::filesystem::path backup() const { return folder.path() / "backup"; }
  fixtures::TemporaryFolder folder;
};

TEST_P(AContentFileLocation, NamesOnlyARegularFileBeneathTheBackup) {
  MediaRecord record;
  record.access = GetParam().access;
  std::optional<std::filesystem::path> found = ContentFileLocation::of(record, backup());
  if (!GetParam().expected) {
    EXPECT_FALSE(found) << *found;
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, backup() / *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AContentFileLocation,
    ::testing::Values(LocationCase{"InASubfolder", {"ab/abcdef", std::nullopt, false}, "ab/abcdef"},
                      LocationCase{"NamedByItsDigest",
                                   {"CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG", std::nullopt, true},
                                   SHA1(asBytes(std::string("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG")))},
                      LocationCase{"Missing", {"ab/nothing", std::nullopt, false}, std::nullopt},
                      LocationCase{"AFolder", {"ab", std::nullopt, false}, std::nullopt},
                      LocationCase{"ClimbingOut", {"../outside/secret", std::nullopt, false}, std::nullopt},
                      LocationCase{
                          "ClimbingOutFromInside", {"ab/../../outside/secret", std::nullopt, false}, std::nullopt},
                      LocationCase{"Absolute", {"/etc/passwd", std::nullopt, false}, std::nullopt},
                      LocationCase{"ThroughALinkedFolder", {"linked/secret", std::nullopt, false}, std::nullopt},
                      LocationCase{"ALink", {"ab/link", std::nullopt, false}, std::nullopt},
                      LocationCase{"Empty", {"", std::nullopt, false}, std::nullopt}),
    [](const ::testing::TestParamInfo<LocationCase>& row) { return row.param.name; });

TEST(AContentFileLocationOfHeldBytes, IsNone) {
  MediaRecord record;
  record.access = HeldBytes{std::make_shared<const Bytes>(Bytes(4))};
  EXPECT_FALSE(ContentFileLocation::of(record, "/backups/held"));
}

}  // namespace
}  // namespace fotolode
