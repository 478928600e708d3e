#include "formats/ExifCaptureTime.h"

#include <chrono>
#include <climits>
#include <string>

// Exiv2 0.27 hands its images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "formats/Exiv2Preparation.h"

namespace fotolode {
namespace {

// Accepts exactly count decimal digits, so a sign or a space inside a field gives none.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// ExifKey throws on a key it does not know, so call this inside the caller's try block.
std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key) {
  auto found = exif.findKey(Exiv2::ExifKey(key));
  if (found == exif.end()) return std::nullopt;
  return found->toString();
}

}  // namespace

std::optional<TimePoint> exifDateTime(std::string_view dateTime, std::optional<std::string_view> offset) {
  // Writers pad with a NUL or spaces to the field's fixed 20 bytes.
  while (!dateTime.empty() && (dateTime.back() == '\0' || dateTime.back() == ' ')) dateTime.remove_suffix(1);
  if (dateTime.size() != 19 || dateTime[4] != ':' || dateTime[7] != ':' || dateTime[10] != ' ' || dateTime[13] != ':' ||
      dateTime[16] != ':') {
    return std::nullopt;
  }
  auto year = digits(dateTime, 0, 4), month = digits(dateTime, 5, 2), day = digits(dateTime, 8, 2);
  auto hour = digits(dateTime, 11, 2), minute = digits(dateTime, 14, 2), second = digits(dateTime, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // An unset date is written as zeros. A year past 2261 would overflow the nanoseconds from 1970
  // that a time point counts (a damaged or made-up photo may say 9999).
  if (*year < 1900 || *year > 2261 || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  int offsetSeconds = 0;
  if (offset) {
    std::string_view zone = *offset;
    while (!zone.empty() && (zone.back() == '\0' || zone.back() == ' ')) zone.remove_suffix(1);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    auto zoneHours = digits(zone, 1, 2), zoneMinutes = digits(zone, 4, 2);
    if (!zoneHours || !zoneMinutes || *zoneHours > 14 || *zoneMinutes > 59) return std::nullopt;
    offsetSeconds = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  auto local = std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
               std::chrono::seconds(*second);
  return TimePoint(local - std::chrono::seconds(offsetSeconds));
}

std::optional<TimePoint> exifCaptureTime(ByteView prefix) {
  if (prefix.empty() || prefix.size() > static_cast<std::size_t>(LONG_MAX)) return std::nullopt;
  prepareExiv2();
  // Exiv2 reports bad input by throwing; none of it may leave this reader.
  try {
    const auto* data = reinterpret_cast<const Exiv2::byte*>(prefix.data());
    const auto size = static_cast<long>(prefix.size());
    // Bytes of no kind it knows are told apart without the exception open() throws for them, which
    // costs more than the test itself when a listing meets thousands of them.
    if (Exiv2::ImageFactory::getType(data, size) == Exiv2::ImageType::none) return std::nullopt;
    auto image = Exiv2::ImageFactory::open(data, size);
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    auto original = exifText(exif, "Exif.Photo.DateTimeOriginal");
    if (!original) return std::nullopt;
    auto offset = exifText(exif, "Exif.Photo.OffsetTimeOriginal");
    if (offset) {
      if (auto exact = exifDateTime(*original, std::string_view(*offset))) return exact;
    }
    return exifDateTime(*original, std::nullopt);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace fotolode

#pragma GCC diagnostic pop
