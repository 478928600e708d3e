#include "items/ItemTimeline.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/CalendarMonth.h"
#include "platform/LongDateFormatter.h"

namespace fotolode {

namespace {

using Millis = double;

Millis millisOf(TimePoint time) {
  return static_cast<Millis>(std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count());
}

// One zone's calendar and the month it last answered, with that month's bounds: items come in
// time order, so nearly every item falls in the month before it and costs two comparisons
// instead of a calendar computation.
struct ZoneMonths {
  std::unique_ptr<icu::Calendar> calendar;
  std::optional<CalendarMonth> last;
  Millis start = 0;
  Millis end = 0;

  std::optional<CalendarMonth> monthOf(Millis at) {
    if (last && at >= start && at < end) return last;
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(at, status);
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status);
    if (U_FAILURE(status) || year < 1 || year > 9999) return std::nullopt;
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, 1);
    const Millis first = calendar->getTime(status);
    calendar->add(UCAL_MONTH, 1, status);
    const Millis next = calendar->getTime(status);
    if (U_FAILURE(status)) return CalendarMonth{year, month + 1};
    last = CalendarMonth{year, month + 1};
    start = first;
    end = next;
    return last;
  }
};

std::string userLocaleId() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LongDateFormatter::localeIdFromPosix(value);
  }
  return "en_US";
}

}  // namespace

std::optional<TimePoint> ItemTimeline::timeOf(const MediaRecord& record) {
  if (record.taken) return record.taken;
  return record.date;
}

ItemTimeline::ItemTimeline(const std::vector<const MediaRecord*>& records) : months_(records.size()) {
  order_.reserve(records.size());
  std::map<std::string, ZoneMonths> zones;
  ZoneMonths local{CalendarMonth::calendarIn(std::nullopt), std::nullopt, 0, 0};
  auto monthOf = [&](std::size_t index, Millis at) {
    const std::optional<std::string>& zone = records[index]->timeZone;
    if (!zone) return local.monthOf(at);
    auto found = zones.find(*zone);
    if (found == zones.end())
      found = zones.emplace(*zone, ZoneMonths{CalendarMonth::calendarIn(zone), std::nullopt, 0, 0}).first;
    return found->second.monthOf(at);
  };
  // A catalogue lists its items mostly in the order they were taken: while each dated item is no
  // older than the one before, it is already in its place, and the list needs no sort and no copy
  // of its times.
  std::vector<std::size_t> undated;
  // The item's time, or none for an undated one, which is set aside for the end.
  auto datedAt = [&](std::size_t index) -> std::optional<Millis> {
    const MediaRecord* record = records[index];
    const std::optional<TimePoint> time = record ? timeOf(*record) : std::nullopt;
    if (!time) {
      undated.push_back(index);
      return std::nullopt;
    }
    return millisOf(*time);
  };
  std::size_t index = 0;
  Millis latest = 0;
  for (; index < records.size(); ++index) {
    const std::optional<Millis> time = datedAt(index);
    if (!time) continue;
    const Millis at = *time;
    if (!order_.empty() && at < latest) break;
    latest = at;
    order_.push_back(index);
    months_[index] = monthOf(index, at);
  }
  if (index < records.size()) {
    // Out of order after all: the dated items so far, and the rest, sorted by (time, index) pairs,
    // which keeps equal times in the list's order.
    std::vector<std::pair<Millis, std::size_t>> dated;
    dated.reserve(records.size() - undated.size());
    for (std::size_t earlier : order_) dated.emplace_back(millisOf(*timeOf(*records[earlier])), earlier);
    for (; index < records.size(); ++index) {
      const std::optional<Millis> at = datedAt(index);
      if (!at) continue;
      dated.emplace_back(*at, index);
      months_[index] = monthOf(index, *at);
    }
    std::sort(dated.begin(), dated.end());
    order_.clear();
    for (const auto& pair : dated) order_.push_back(pair.second);
  }
  // An item whose month no calendar could tell sorts by its time still, but heads no month.
  order_.insert(order_.end(), undated.begin(), undated.end());
}

std::vector<TimelineSection> ItemTimeline::sections(const std::vector<std::size_t>& shown) const {
  std::vector<TimelineSection> runs;
  for (std::size_t position = 0; position < shown.size(); ++position) {
    const std::size_t index = shown[position];
    const std::optional<CalendarMonth> month = index < months_.size() ? months_[index] : std::nullopt;
    if (runs.empty() || runs.back().month != month) runs.push_back({month, position, 0});
    ++runs.back().count;
  }
  return runs;
}

std::string ItemTimeline::monthTitle(CalendarMonth month, const std::string& localeId) {
  const std::string id = localeId.empty() ? userLocaleId() : localeId;
  // Making a pattern generator costs about a millisecond: one formatter per locale, kept.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
  std::lock_guard lock(mutex);
  auto found = formats.find(id);
  if (found == formats.end()) {
    const icu::Locale locale(id.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern("MMMM y");
    if (U_SUCCESS(status) && generator) {
      icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString("yMMMM"), status);
      if (U_SUCCESS(status)) pattern = best;
    }
    status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) format.reset();
    // A month is the same on every clock: formatted in UTC, from noon of its 15th in UTC.
    else format->setTimeZone(*icu::TimeZone::getGMT());
    found = formats.emplace(id, std::move(format)).first;
  }
  const std::string fallback =
      std::to_string(month.year) + "-" + (month.month < 10 ? "0" : "") + std::to_string(month.month);
  if (!found->second) return fallback;
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
  calendar.clear();
  calendar.set(month.year, month.month - 1, 15, 12, 0, 0);
  const UDate at = calendar.getTime(status);
  if (U_FAILURE(status)) return fallback;
  icu::UnicodeString text;
  found->second->format(at, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace fotolode
