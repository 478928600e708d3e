#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/TimePoint.h"

namespace fotolode {

// The long date style with no time of day ("December 18, 2026" in U.S. English), in a locale and
// time zone.
class LongDateFormatter {
 public:
  // The user's: the locale of LC_ALL, LC_TIME or LANG, the zone of TZ or the system.
  static LongDateFormatter& shared();

  // An ICU locale ("en_US", "de_DE") and an Olson zone ("UTC", "Europe/Berlin").
  LongDateFormatter(const std::string& localeId, const std::string& zoneId);
  ~LongDateFormatter();
  LongDateFormatter(const LongDateFormatter&) = delete;
  LongDateFormatter& operator=(const LongDateFormatter&) = delete;

  std::string format(TimePoint time) const;

  // "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" -> "en_US_POSIX".
  static std::string localeIdFromPosix(const std::string& posixLocale);

 private:
  LongDateFormatter();

  struct Format;
  mutable std::mutex mutex_;  // an ICU formatter is not safe for concurrent use
  std::unique_ptr<Format> format_;
};

}  // namespace fotolode
