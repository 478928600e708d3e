/*
 * Checks the exact wording of counts in two tables: digits grouped by commas, and photos and
 * videos named in the singular or plural.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "CountText.h"

namespace fotolode::cli {
namespace {

struct GroupedCase {
  std::uint64_t count;
  std::string text;
};

class ACount : public testing::TestWithParam<GroupedCase> {};

TEST_P(ACount, ReadsWithItsDigitsInGroupsOfThree) {
  EXPECT_EQ(groupedCount(GetParam().count), GetParam().text);
}

// The rows stand on both sides of the first comma: 999 has none and 1000 reads 1,000. The largest
// 64-bit value has 20 digits, so it starts with a group of two and takes six commas.
INSTANTIATE_TEST_SUITE_P(
    Counts, ACount,
    testing::Values(GroupedCase{0, "0"}, GroupedCase{7, "7"}, GroupedCase{999, "999"}, GroupedCase{1000, "1,000"},
                    GroupedCase{30000, "30,000"}, GroupedCase{100000, "100,000"}, GroupedCase{1234567, "1,234,567"},
                    GroupedCase{std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}));

struct KindsCase {
  std::uint64_t photos;
  std::uint64_t videos;
  std::string text;
};

class ACountOfPhotosAndVideos : public testing::TestWithParam<KindsCase> {};

TEST_P(ACountOfPhotosAndVideos, CountsTheVideosApartWhereThereAreSome) {
  EXPECT_EQ(photoAndVideoCount(GetParam().photos, GetParam().videos), GetParam().text);
}

// A kind with a count of zero is dropped, so 0 and 3 read "3 videos"; only when both are zero does
// "0 photos" remain. Each kind takes its own singular, as in "1 photo, 2 videos".
INSTANTIATE_TEST_SUITE_P(Counts, ACountOfPhotosAndVideos,
                         testing::Values(KindsCase{0, 0, "0 photos"}, KindsCase{1, 0, "1 photo"},
                                         KindsCase{30000, 0, "30,000 photos"}, KindsCase{0, 1, "1 video"},
                                         KindsCase{0, 3, "3 videos"}, KindsCase{1, 1, "1 photo, 1 video"},
                                         KindsCase{1, 2, "1 photo, 2 videos"}, KindsCase{2, 1, "2 photos, 1 video"},
                                         KindsCase{1204, 37, "1,204 photos, 37 videos"},
                                         KindsCase{1000, 1000, "1,000 photos, 1,000 videos"}));

}  // namespace
}  // namespace fotolode::cli
