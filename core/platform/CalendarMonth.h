#pragma once

#include <memory>
#include <optional>
#include <string>

#include <unicode/calendar.h>

#include "platform/TimePoint.h"

namespace fotolode {

// A month of the Gregorian calendar, as a clock on a wall showed it somewhere.
struct CalendarMonth {
  int year = 0;
  int month = 0;  // 1 to 12
  bool operator==(const CalendarMonth&) const = default;

  // The month `time` fell in, in the IANA zone `zone` ("Europe/Paris"), or in this computer's own
  // zone where none is given or ICU does not know it. None where ICU cannot say.
  static std::optional<CalendarMonth> of(TimePoint time, const std::optional<std::string>& zone);
  // The Gregorian calendar of that zone (an IANA name), or of this computer's own where there is
  // none or ICU does not know it; none only where ICU fails. For a caller that reads many times in
  // one zone.
  static std::unique_ptr<icu::Calendar> calendarIn(const std::optional<std::string>& zone);
};

}  // namespace fotolode
