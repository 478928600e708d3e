/*
 * Checks that LongDateFormatter writes a moment in the wording of its locale and on the calendar
 * day of its time zone, and that POSIX locale settings become locale identifiers.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "platform/LongDateFormatter.h"

namespace fotolode {
namespace {

TEST(ALongDateFormatter, WritesTheLongDateWithoutATime) {
  TimePoint noon = fixtures::utcDate(2026, 12, 18);
  EXPECT_EQ(LongDateFormatter("en_US", "UTC").format(noon), "December 18, 2026");
  EXPECT_EQ(LongDateFormatter("de_DE", "UTC").format(noon), "18. Dezember 2026");
  EXPECT_EQ(LongDateFormatter("en_GB", "UTC").format(noon), "18 December 2026");
}

TEST(ALongDateFormatter, WritesTheDayOfItsTimeZone) {
  // Tokyo is nine hours ahead of UTC, so 23:30 on the 18th is 08:30 there on the 19th.
  TimePoint lateEvening = fixtures::utcDate(2026, 12, 18, 23, 30);
  EXPECT_EQ(LongDateFormatter("en_US", "UTC").format(lateEvening), "December 18, 2026");
  EXPECT_EQ(LongDateFormatter("en_US", "Asia/Tokyo").format(lateEvening), "December 19, 2026");
}

TEST(ALongDateFormatter, TakesTheLocaleOfThePosixSettings) {
  // The character set after the dot and the modifier after the @ are dropped.
  EXPECT_EQ(LongDateFormatter::localeIdFromPosix("en_US.UTF-8"), "en_US");
  EXPECT_EQ(LongDateFormatter::localeIdFromPosix("de_DE@euro"), "de_DE");
  EXPECT_EQ(LongDateFormatter::localeIdFromPosix("C"), "en_US_POSIX");
  EXPECT_EQ(LongDateFormatter::localeIdFromPosix("POSIX"), "en_US_POSIX");
}

}  // namespace
}  // namespace fotolode
