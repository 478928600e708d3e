#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "RecordsDecoder.h"
#include "items/ItemTimeline.h"

namespace fotolode {
namespace {

using fixtures::libraryRecord;
using fixtures::utcDate;

std::vector<const MediaRecord*> pointersTo(const std::vector<MediaRecord>& records) {
  std::vector<const MediaRecord*> pointers;
  for (const MediaRecord& record : records) pointers.push_back(&record);
  return pointers;
}

MediaRecord inZone(MediaRecord record, std::string zone) {
  record.timeZone = std::move(zone);
  return record;
}

MediaRecord withDateOnly(std::string name, TimePoint date) {
  MediaRecord record = libraryRecord(std::move(name));
  record.date = date;
  return record;
}

struct TimelineCase {
  const char* name;
  std::vector<MediaRecord> records;
  std::vector<std::size_t> order;
  // Each run's month as "YYYY-MM", "none" for the undated, and its length.
  std::vector<std::pair<std::string, std::size_t>> runs;
};

void PrintTo(const TimelineCase& c, std::ostream* out) {
  *out << c.name;
}

std::string monthText(const std::optional<CalendarMonth>& month) {
  if (!month) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", month->year, month->month);
  return text;
}

class AnItemTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(AnItemTimeline, OrdersByTheTimeTakenNewestLastAndCutsRunsByMonth) {
  const TimelineCase& c = GetParam();
  const ItemTimeline timeline(pointersTo(c.records));
  EXPECT_EQ(timeline.order(), c.order);
  std::vector<std::pair<std::string, std::size_t>> runs;
  for (const TimelineSection& run : timeline.sections(timeline.order()))
    runs.emplace_back(monthText(run.month), run.count);
  EXPECT_EQ(runs, c.runs);
}

// Whichever way the order was found, every dated item knows the month its own zone's clock showed.
TEST_P(AnItemTimeline, KnowsEachItemsMonthOnTheClockOfItsZone) {
  const TimelineCase& c = GetParam();
  const ItemTimeline timeline(pointersTo(c.records));
  ASSERT_EQ(timeline.months().size(), c.records.size());
  for (std::size_t index = 0; index < c.records.size(); ++index) {
    const std::optional<TimePoint> time = ItemTimeline::timeOf(c.records[index]);
    const std::optional<CalendarMonth> expected =
        time ? CalendarMonth::of(*time, c.records[index].timeZone) : std::nullopt;
    EXPECT_EQ(monthText(timeline.months()[index]), monthText(expected)) << "item " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnItemTimeline,
    ::testing::Values(
        TimelineCase{"Empty", {}, {}, {}},
        TimelineCase{"OneMonth",
                     {libraryRecord("b", utcDate(2023, 6, 20)), libraryRecord("a", utcDate(2023, 6, 2))},
                     {1, 0},
                     {{"2023-06", 2}}},
        TimelineCase{"UndatedLastInTheirOrder",
                     {libraryRecord("u1"), libraryRecord("d", utcDate(2022, 1, 5)), libraryRecord("u2")},
                     {1, 0, 2},
                     {{"2022-01", 1}, {"none", 2}}},
        TimelineCase{"OnlyUndated", {libraryRecord("x"), libraryRecord("y")}, {0, 1}, {{"none", 2}}},
        // Equal times keep the list's order, whichever way a sort would swap them.
        TimelineCase{"StableForEqualTimes",
                     {libraryRecord("c", utcDate(2023, 1, 1)), libraryRecord("a", utcDate(2023, 1, 1)),
                      libraryRecord("b", utcDate(2023, 1, 1))},
                     {0, 1, 2},
                     {{"2023-01", 3}}},
        // The time taken comes before the catalogue's date; the date stands in without one.
        TimelineCase{"TakenBeforeDate",
                     {withDateOnly("dated", utcDate(2023, 3, 10)),
                      [] {
                        MediaRecord r = libraryRecord("taken", utcDate(2023, 2, 10));
                        r.date = utcDate(2023, 4, 1);
                        return r;
                      }()},
                     {1, 0},
                     {{"2023-02", 1}, {"2023-03", 1}}},
        // 20:00 UTC on 30 June is already July in Tokyo and still June in New York.
        TimelineCase{"MonthsOnTheClocksOfTheirZones",
                     {inZone(libraryRecord("tokyo", utcDate(2023, 6, 30, 20, 0)), "Asia/Tokyo"),
                      inZone(libraryRecord("newyork", utcDate(2023, 7, 1, 2, 0)), "America/New_York"),
                      libraryRecord("utc", utcDate(2023, 7, 1, 3, 0))},
                     {0, 1, 2},
                     {{"2023-07", 1}, {"2023-06", 1}, {"2023-07", 1}}},
        TimelineCase{"AnUnknownZoneIsThisComputers",
                     {inZone(libraryRecord("nowhere", utcDate(2023, 6, 30, 23, 0)), "Not/AZone")},
                     {0},
                     {{"2023-06", 1}}},
        TimelineCase{"SeveralMonthsAcrossAYear",
                     {libraryRecord("jan", utcDate(2024, 1, 3)), libraryRecord("dec", utcDate(2023, 12, 31, 23, 59)),
                      libraryRecord("dec2", utcDate(2023, 12, 1)), libraryRecord("feb", utcDate(2024, 2, 29))},
                     {2, 1, 0, 3},
                     {{"2023-12", 2}, {"2024-01", 1}, {"2024-02", 1}}},
        // A list already in time order is taken as it is: equal times, undated items between the
        // dated ones and zones of their own must come out as a sort would put them.
        TimelineCase{"AlreadyOrderedWithEqualTimesAndUndated",
                     {libraryRecord("u1"), libraryRecord("a", utcDate(2023, 1, 1)), libraryRecord("u2"),
                      libraryRecord("b", utcDate(2023, 1, 1)), libraryRecord("c", utcDate(2023, 2, 1)),
                      libraryRecord("d", utcDate(2023, 2, 1))},
                     {1, 3, 4, 5, 0, 2},
                     {{"2023-01", 2}, {"2023-02", 2}, {"none", 2}}},
        TimelineCase{"AlreadyOrderedInSeveralZones",
                     {inZone(libraryRecord("tokyo", utcDate(2023, 6, 30, 14, 0)), "Asia/Tokyo"),
                      inZone(libraryRecord("newyork", utcDate(2023, 7, 1, 2, 0)), "America/New_York"),
                      inZone(libraryRecord("tokyo2", utcDate(2023, 7, 1, 3, 0)), "Asia/Tokyo"),
                      inZone(libraryRecord("newyork2", utcDate(2023, 7, 1, 5, 0)), "America/New_York")},
                     {0, 1, 2, 3},
                     {{"2023-06", 2}, {"2023-07", 2}}},
        // In order for a while, then one older than those before it: everything is sorted after
        // all, the items seen first as well.
        TimelineCase{
            "OrderedUntilALateOlderItem",
            {libraryRecord("a", utcDate(2023, 3, 1)), libraryRecord("u"), libraryRecord("b", utcDate(2023, 3, 1)),
             libraryRecord("c", utcDate(2023, 5, 1)), libraryRecord("old", utcDate(2023, 1, 1)),
             libraryRecord("d", utcDate(2023, 3, 1)), libraryRecord("e", utcDate(2023, 6, 1))},
            {4, 0, 2, 5, 3, 6, 1},
            {{"2023-01", 1}, {"2023-03", 3}, {"2023-05", 1}, {"2023-06", 1}, {"none", 1}}},
        TimelineCase{"OnlyTheLastOutOfOrder",
                     {libraryRecord("a", utcDate(2023, 3, 1)), libraryRecord("b", utcDate(2023, 4, 1)),
                      libraryRecord("first", utcDate(2023, 2, 28))},
                     {2, 0, 1},
                     {{"2023-02", 1}, {"2023-03", 1}, {"2023-04", 1}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AnItemTimelineMonthTitle, IsWrittenInTheLocale) {
  EXPECT_EQ(ItemTimeline::monthTitle({2023, 6}, "en_US"), "June 2023");
  EXPECT_EQ(ItemTimeline::monthTitle({2023, 6}, "de_DE"), "Juni 2023");
  EXPECT_EQ(ItemTimeline::monthTitle({1999, 12}, "en_US"), "December 1999");
  // The user's locale, pinned to U.S. English for the tests.
  EXPECT_EQ(ItemTimeline::monthTitle({2024, 1}), "January 2024");
}

}  // namespace
}  // namespace fotolode
