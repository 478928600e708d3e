/*
 * Formats a date in ICU's long style for a chosen locale and zone, or for the user's own through a
 * shared instance. The constructors build one ICU formatter, which format uses under a lock; where
 * ICU could not build it, defaultDateText answers instead.
 */
#include "platform/LongDateFormatter.h"

#include <cstdlib>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace fotolode {
namespace {

// The first variable that is set and not empty wins: with LC_ALL empty, LC_TIME unset and LANG
// "de_DE.UTF-8", the result is "de_DE.UTF-8".
std::string userPosixLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

// Takes ownership of the zone in either case: the formatter adopts it, or it is deleted here when
// there is no formatter.
std::unique_ptr<icu::DateFormat> makeFormat(const icu::Locale& locale, icu::TimeZone* zone) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
  if (format && zone) format->adoptTimeZone(zone);
  else delete zone;
  return format;
}

}  // namespace

struct LongDateFormatter::Format {
  std::unique_ptr<icu::DateFormat> icu;
};

LongDateFormatter& LongDateFormatter::shared() {
  static LongDateFormatter formatter;
  return formatter;
}

LongDateFormatter::LongDateFormatter()
    : format_(new Format{
          makeFormat(icu::Locale(localeIdFromPosix(userPosixLocale()).c_str()), icu::TimeZone::createDefault())}) {}

LongDateFormatter::LongDateFormatter(const std::string& localeId, const std::string& zoneId)
    : format_(new Format{makeFormat(icu::Locale(localeId.c_str()),
                                    icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)))}) {}

// Defaulted here, where Format is complete, because unique_ptr must be able to delete it.
LongDateFormatter::~LongDateFormatter() = default;

std::string LongDateFormatter::localeIdFromPosix(const std::string& posixLocale) {
  std::string id = posixLocale.substr(0, posixLocale.find_first_of(".@"));
  if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
  return id;
}

std::string LongDateFormatter::format(TimePoint time) const {
  if (!format_->icu) return defaultDateText(time);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  icu::UnicodeString text;
  {
    std::lock_guard lock(mutex_);
    format_->icu->format(static_cast<UDate>(millis), text);
  }
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace fotolode
