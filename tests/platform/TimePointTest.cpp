/*
 * Compares the ISO 8601 text written for a time point with what gmtime_r and strftime give for the
 * same second, first at chosen edges and then at random times.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "platform/TimePoint.h"

namespace fotolode {
namespace {

// What the C library writes for the same second.
std::string byStrftime(TimePoint time) {
  std::time_t seconds = static_cast<std::time_t>(unixSeconds(time));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  // strftime returns the number of characters written, which becomes the string's length.
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts));
}

TimePoint at(std::int64_t nanoseconds) {
  return TimePoint(std::chrono::nanoseconds(nanoseconds));
}

TEST(AnIso8601Time, IsWrittenAsTheCLibraryWritesIt) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  // The first entries lie around zero, where rounding direction shows: one nanosecond before 1970
  // belongs to the second before it, not to second 0. The last two are the ends of the 64-bit
  // range, in 1677 and 2262.
  const std::int64_t cases[] = {0,
                                -1,
                                kSecond - 1,
                                -kSecond,
                                951'782'400 * kSecond,     // 2000-02-29, a leap day of a year divisible by 400
                                1'709'164'800 * kSecond,   // 2024-02-29
                                -2'203'891'200 * kSecond,  // 1900-03-01: 1900 has no 29 February
                                1'798'761'599 * kSecond,   // 2026-12-31T23:59:59Z
                                std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t nanoseconds : cases)
    EXPECT_EQ(iso8601Utc(at(nanoseconds)), byStrftime(at(nanoseconds))) << nanoseconds;
  // Literal texts do not pass through unixSeconds, so they would expose a rounding error shared by
  // both sides above.
  EXPECT_EQ(iso8601Utc(at(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601Utc(at(-1)), "1969-12-31T23:59:59Z");
  // Times all over what a time point holds.
  std::mt19937_64 random(20270102);
  // The fixed seed repeats the same times on each run, and using all 64 bits gives dates before
  // and after 1970.
  for (int i = 0; i < 20000; ++i) {
    const auto nanoseconds = static_cast<std::int64_t>(random());
    ASSERT_EQ(iso8601Utc(at(nanoseconds)), byStrftime(at(nanoseconds))) << nanoseconds;
  }
}

}  // namespace
}  // namespace fotolode
