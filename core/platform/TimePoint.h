#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace fotolode {

// Nanosecond precision: two backups made within one second must still sort by their real order.
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

inline TimePoint timeFromUnixSeconds(std::int64_t seconds) {
  return TimePoint(std::chrono::seconds(seconds));
}

inline std::int64_t unixSeconds(TimePoint time) {
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

// "2026-12-18T14:09:20Z": for machine-readable output.
std::string iso8601Utc(TimePoint time);

// "2026-12-18 14:09:20 +0000": the default textual form of a date in diagnostics.
std::string defaultDateText(TimePoint time);

}  // namespace fotolode
