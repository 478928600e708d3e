/*
 * Turns an instant into a wall clock's year and month by setting an ICU calendar, built for the
 * zone, to it and reading the fields back.
 */
#include "platform/CalendarMonth.h"

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace fotolode {

std::unique_ptr<icu::Calendar> CalendarMonth::calendarIn(const std::optional<std::string>& zone) {
  std::unique_ptr<icu::TimeZone> timeZone;
  if (zone) {
    timeZone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*zone)));
    // ICU answers an unknown name with its "Etc/Unknown", which is UTC: the computer's own zone
    // is the better guess.
    if (timeZone && *timeZone == icu::TimeZone::getUnknown()) timeZone.reset();
  }
  if (!timeZone) timeZone.reset(icu::TimeZone::createDefault());
  UErrorCode status = U_ZERO_ERROR;
  // The calendar adopts the zone, so ownership is released here; keeping it would free the zone
  // twice.
  auto calendar = std::make_unique<icu::GregorianCalendar>(timeZone.release(), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

std::optional<CalendarMonth> CalendarMonth::of(TimePoint time, const std::optional<std::string>& zone) {
  std::unique_ptr<icu::Calendar> calendar = calendarIn(zone);
  if (!calendar) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Floor keeps half a millisecond before 1970 at -1, in December 1969 UTC; truncation would give
  // 0, January 1970.
  auto millis = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
  calendar->setTime(static_cast<UDate>(millis), status);
  // The extended year is 0 for 1 BC, so the range check catches it.
  int year = calendar->get(UCAL_EXTENDED_YEAR, status);
  // ICU counts months from 0.
  int month = calendar->get(UCAL_MONTH, status) + 1;
  if (U_FAILURE(status) || year < 1 || year > 9999) return std::nullopt;
  return CalendarMonth{year, month};
}

}  // namespace fotolode
