/*
 * Tests looking up a record's position by its path. The tests build records from lists of paths,
 * index them and ask for paths that are there, repeated or absent, in short lists and in one of
 * 20000.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/PathIndex.h"

namespace fotolode {
namespace {

// Record i gets path i, so the positions expected in the cases can be counted off in the list of
// paths.
std::vector<MediaRecord> recordsAt(const std::vector<std::string>& paths) {
  std::vector<MediaRecord> records;
  for (const std::string& path : paths) {
    MediaRecord record;
    record.uniquePath = path;
    records.push_back(std::move(record));
  }
  return records;
}

// `found` is a position in `paths`, and empty where the path must not be found.
struct Case {
  const char* name;
  std::vector<std::string> paths;
  std::string asked;
  std::optional<std::size_t> found;
};

// Lets a failing test print the case by name.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

class APathIndex : public ::testing::TestWithParam<Case> {};

TEST_P(APathIndex, FindsTheLastRecordOfAPath) {
  const std::vector<MediaRecord> records = recordsAt(GetParam().paths);
  const PathIndex index(records);
  EXPECT_EQ(index.find(records, GetParam().asked), GetParam().found);
}

// Of two records with the same path the later wins, so position 2 and not 0. Letter case matters,
// and the empty path is a key like any other.
INSTANTIATE_TEST_SUITE_P(
    Lists, APathIndex,
    ::testing::Values(Case{"OfNoRecords", {}, "/b/IMG_1.JPG", std::nullopt},
                      Case{"OfOneRecord", {"/b/IMG_1.JPG"}, "/b/IMG_1.JPG", 0},
                      Case{"WithoutThePath", {"/b/IMG_1.JPG", "/b/IMG_2.JPG"}, "/b/IMG_3.JPG", std::nullopt},
                      Case{"WithThePathTwice", {"/b/IMG_1.JPG", "/b/IMG_2.JPG", "/b/IMG_1.JPG"}, "/b/IMG_1.JPG", 2},
                      Case{"WithThePathInOtherLetterCase", {"/b/IMG_1.JPG"}, "/b/img_1.jpg", std::nullopt},
                      Case{"WithAnEmptyPath", {"", "/b/IMG_1.JPG"}, "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Far more records than the table's first size, so that paths share slots and the table is full
// to its limit.
TEST(AFullPathIndex, FindsEveryRecordAndNoOther) {
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; ++i)
    paths.push_back("/backup/Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/" + std::to_string(i));
  const std::vector<MediaRecord> records = recordsAt(paths);
  const PathIndex index(records);
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(index.find(records, paths[i]), i) << paths[i];
  // Shares its folder with real records but has a number that was never made, since the last path
  // is 119APPLE/19999.
  EXPECT_EQ(index.find(records, "/backup/Media/DCIM/100APPLE/20000"), std::nullopt);
}

TEST(AnEmptyPathIndex, FindsNothing) {
  const std::vector<MediaRecord> records = recordsAt({"/b/IMG_1.JPG"});
  // A default-built index knows no path, even when it is handed records that contain it.
  EXPECT_EQ(PathIndex().find(records, "/b/IMG_1.JPG"), std::nullopt);
}

}  // namespace
}  // namespace fotolode
