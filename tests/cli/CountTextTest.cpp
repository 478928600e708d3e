/*
 * Pins how groupedCount writes a number in decimal with commas between groups of three digits,
 * from zero to the largest 64-bit value.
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

// 999 and 1000 lie on either side of the first comma; 100000 fills its leading group and must not
// begin with a comma.
INSTANTIATE_TEST_SUITE_P(
    Counts, ACount,
    testing::Values(GroupedCase{0, "0"}, GroupedCase{7, "7"}, GroupedCase{999, "999"}, GroupedCase{1000, "1,000"},
                    GroupedCase{30000, "30,000"}, GroupedCase{100000, "100,000"}, GroupedCase{1234567, "1,234,567"},
                    GroupedCase{std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}));

}  // namespace
}  // namespace fotolode::cli
