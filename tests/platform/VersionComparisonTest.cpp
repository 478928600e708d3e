/*
 * Runs compareVersions over a table of version pairs, each asked in both directions. A row holds
 * two optional texts and the ordering expected of left against right, and the same test body
 * serves them all.
 */
#include <gtest/gtest.h>

#include "platform/VersionComparison.h"

namespace fotolode {
namespace {

struct VersionCase {
  std::optional<std::string_view> left;
  std::optional<std::string_view> right;
  std::strong_ordering expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row with it, telling an
// absent version from an empty one.
void PrintTo(const VersionCase& c, std::ostream* out) {
  *out << (c.left ? "\"" + std::string(*c.left) + "\"" : "absent") << " vs "
       << (c.right ? "\"" + std::string(*c.right) + "\"" : "absent");
}

class AVersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AVersionComparison, OrdersDottedVersions) {
  const VersionCase& c = GetParam();
  // The second check turns the ordering round through an integer: less becomes -1, and 0 <=> -1 is
  // greater.
  EXPECT_TRUE(compareVersions(c.left, c.right) == c.expected);
  // The opposite question gives the opposite answer.
  EXPECT_TRUE(compareVersions(c.right, c.left) == (0 <=> (c.expected == 0 ? 0 : c.expected < 0 ? -1 : 1)));
}

using std::strong_ordering;
// Parts compare as numbers, so "10.2" is above "9.9" and "04" equals "4". Missing parts count as
// zero, which makes "5" equal to "5.0.0" and an absent version equal to "0". The row of nines does
// not fit in 64 bits and must still come out greater.
INSTANTIATE_TEST_SUITE_P(
    Table, AVersionComparison,
    ::testing::Values(
        VersionCase{"5", "5.0.0", strong_ordering::equal}, VersionCase{"4.3.5", "5", strong_ordering::less},
        VersionCase{"10.1", "5", strong_ordering::greater}, VersionCase{"10.2", "9.9", strong_ordering::greater},
        VersionCase{"5.0.1", "5", strong_ordering::greater}, VersionCase{"0.9", "1", strong_ordering::less},
        VersionCase{std::nullopt, "1", strong_ordering::less}, VersionCase{std::nullopt, "0", strong_ordering::equal},
        VersionCase{"", "1", strong_ordering::less}, VersionCase{"04", "4", strong_ordering::equal},
        VersionCase{"4b", "4a", strong_ordering::greater}, VersionCase{"4A", "4a", strong_ordering::less},
        VersionCase{"4.3a", "4.3", strong_ordering::greater},
        VersionCase{"99999999999999999999999", "5", strong_ordering::greater},
        VersionCase{"2.2.1", "3", strong_ordering::less}));

}  // namespace
}  // namespace fotolode
