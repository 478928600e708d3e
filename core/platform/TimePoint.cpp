/*
 * Turns a time into UTC text through one shared helper, so the two public forms differ only in
 * their strftime pattern.
 */
#include "platform/TimePoint.h"

#include <cstdio>
#include <ctime>

namespace fotolode {
namespace {

std::string formatUtc(TimePoint time, const char* format) {
  // Fractions round down: half a second before the epoch becomes -1, not 0.
  std::time_t seconds = static_cast<std::time_t>(unixSeconds(time));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, length);
}

}  // namespace

std::string iso8601Utc(TimePoint time) {
  return formatUtc(time, "%Y-%m-%dT%H:%M:%SZ");
}

std::string defaultDateText(TimePoint time) {
  return formatUtc(time, "%Y-%m-%d %H:%M:%S +0000");
}

}  // namespace fotolode
