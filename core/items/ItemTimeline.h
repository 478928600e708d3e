#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaRecord.h"
#include "platform/CalendarMonth.h"
#include "platform/TimePoint.h"

namespace fotolode {

// A run of items that fell in one month, in timeline order; `month` is none for the undated
// items at the end.
struct TimelineSection {
  std::optional<CalendarMonth> month;
  // The run's first item and its length, counted in the list the sections were made from.
  std::size_t first = 0;
  std::size_t count = 0;
  bool operator==(const TimelineSection&) const = default;
};

// A backup's items in the order they were taken, oldest first and newest last, as the phone shows
// them: by the time the record says it was taken, else by its date; items of the same time keep
// the list's order, and items with neither come last, in the list's order. Each dated item also
// knows its calendar month on the clocks of the zone it was taken in (the record's zone, else
// this computer's), which is what the month headers and a search by date go by.
class ItemTimeline {
 public:
  ItemTimeline() = default;
  explicit ItemTimeline(const std::vector<const MediaRecord*>& records);

  // Indexes into the records, in timeline order.
  const std::vector<std::size_t>& order() const { return order_; }
  // By record index; none for an undated item.
  const std::vector<std::optional<CalendarMonth>>& months() const { return months_; }
  std::size_t size() const { return months_.size(); }

  // `shown` (record indexes in timeline order, a subset of order()) cut into runs of one month.
  std::vector<TimelineSection> sections(const std::vector<std::size_t>& shown) const;

  // The time the grid orders an item by: when it was taken, else its date.
  static std::optional<TimePoint> timeOf(const MediaRecord& record);

  // "June 2023", in the ICU locale given ("de_DE" gives "Juni 2023"); the user's where empty.
  static std::string monthTitle(CalendarMonth month, const std::string& localeId = {});

 private:
  std::vector<std::size_t> order_;
  std::vector<std::optional<CalendarMonth>> months_;
};

}  // namespace fotolode
