#pragma once

#include <optional>
#include <string>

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
};

}  // namespace fotolode
