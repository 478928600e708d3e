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
  // Written digit by digit rather than by strftime, which a listing would call on each of tens of
  // thousands of lines. A time point's years all have four digits (1677 to 2262).
  const std::int64_t seconds = unixSeconds(time);
  std::int64_t days = seconds / 86400;
  std::int64_t ofDay = seconds % 86400;
  if (ofDay < 0) {
    ofDay += 86400;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  char text[] = "0000-00-00T00:00:00Z";
  auto put = [&text](std::size_t at, unsigned value, std::size_t digits) {
    for (std::size_t i = digits; i-- > 0; value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  put(5, static_cast<unsigned>(date.month()), 2);
  put(8, static_cast<unsigned>(date.day()), 2);
  put(11, static_cast<unsigned>(ofDay / 3600), 2);
  put(14, static_cast<unsigned>(ofDay / 60 % 60), 2);
  put(17, static_cast<unsigned>(ofDay % 60), 2);
  return std::string(text, sizeof text - 1);
}

std::string defaultDateText(TimePoint time) {
  return formatUtc(time, "%Y-%m-%d %H:%M:%S +0000");
}

}  // namespace fotolode
