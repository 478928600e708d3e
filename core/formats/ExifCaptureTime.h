#pragma once

#include <optional>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// The time a photo was taken as its EXIF says (DateTimeOriginal, moved to UTC by its
// OffsetTimeOriginal), read by Exiv2 from the first bytes of a JPEG, HEIC or other still; none
// where they hold no such date or do not parse. Without an offset the clock time is taken as UTC:
// the cameras that write none (iPhones before iOS 10 among them) keep no zone anywhere else.
std::optional<TimePoint> exifCaptureTime(ByteView prefix);

// "2023:06:01 10:00:00" with "+02:00" (or none) as UTC; none unless both are exactly so.
std::optional<TimePoint> exifDateTime(std::string_view dateTime, std::optional<std::string_view> offset);

}  // namespace fotolode
