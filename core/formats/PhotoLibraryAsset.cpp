/*
 * Turns one raw library row into a checked asset, or into nothing when its directory and file name
 * cannot form a relative path. That path is judged first, and only its failure drops the row. The
 * other columns fall back one by one to unknown or a default, so a single bad value costs no more
 * than its own field.
 */
#include "formats/PhotoLibraryAsset.h"

#include <cmath>
#include <string_view>

namespace fotolode {
namespace {

constexpr std::size_t kLongestPath = 4096;
constexpr std::size_t kLongestName = 255;
// Seconds from 1970-01-01 to 2001-01-01, the library's epoch.
constexpr double kLibraryEpoch = 978307200.0;
// The library writes -180 for both where it knows no place.
constexpr double kNoPlace = -180.0;

bool isPlainName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestName && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Checks each part between slashes as a plain name. The loop also runs at start == size, which
// catches a trailing slash: "DCIM/" starts its second pass at 5, finds an empty part and is
// refused, while "DCIM" leaves with start 5 past its size of 4.
bool isRelativeFolder(std::string_view directory) {
  if (directory.empty() || directory.size() > kLongestPath || directory.front() == '/') return false;
  std::size_t start = 0;
  while (start <= directory.size()) {
    std::size_t end = directory.find('/', start);
    if (end == std::string_view::npos) end = directory.size();
    if (!isPlainName(directory.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::uint32_t> dimension(const std::optional<std::int64_t>& value) {
  if (!value || *value <= 0 || *value > 1'000'000) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<TimePoint> takenOf(const std::optional<double>& seconds) {
  // Years 1 to 9999 around the epoch are far more than any camera; beyond them the nanosecond
  // clock would overflow.
  constexpr double kLimit = 250'000'000'000.0;
  // NaN compares false with the limit, so only isfinite keeps it from llround.
  if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > kLimit) return std::nullopt;
  // To the microsecond, which is all a double of this size holds.
  auto microseconds = std::llround((*seconds + kLibraryEpoch) * 1e6);
  return TimePoint(std::chrono::microseconds(microseconds));
}

// The number is cast unchanged, so a case added here needs a MediaSubtype of the same value.
std::optional<MediaSubtype> subtypeOf(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  switch (*value) {
    case 0:
    case 1:
    case 2:
    case 10:
    case 100:
    case 101:
    case 102:
    case 103:
      return static_cast<MediaSubtype>(*value);
    default:
      return std::nullopt;
  }
}

// Text that is too long is dropped whole, not cut.
std::optional<std::string> boundedText(const std::optional<std::string>& text, std::size_t longest) {
  if (!text || text->empty() || text->size() > longest || text->find('\0') != std::string::npos) return std::nullopt;
  return text;
}

}  // namespace

std::optional<PhotoLibraryAsset> photoLibraryAssetOf(const PhotoLibraryRow& row) {
  if (!row.directory || !row.fileName || !isRelativeFolder(*row.directory) || !isPlainName(*row.fileName)) {
    return std::nullopt;
  }
  PhotoLibraryAsset asset;
  asset.primaryKey = row.primaryKey.value_or(0);
  asset.libraryPath = *row.directory + "/" + *row.fileName;
  // "CPLAssets/a" with "B.HEIC" gives "Media/PhotoData/CPLAssets/a/B.HEIC"; "DCIM/100APPLE" goes
  // straight under "Media/".
  asset.devicePath = (row.directory->starts_with("CPLAssets/") ? "Media/PhotoData/" : "Media/") + asset.libraryPath;
  // A missing or unknown kind counts as a photo.
  asset.kind = row.kind == 1 ? MediaKind::Video : MediaKind::Photo;
  asset.subtype = subtypeOf(row.kindSubtype);
  asset.taken = takenOf(row.dateCreated);
  asset.timeZone = boundedText(row.timeZoneName, 64);
  asset.favorite = row.favorite.value_or(0) != 0;
  asset.hidden = row.hidden.value_or(0) != 0;
  asset.recentlyDeleted = row.trashedState.value_or(0) == 1;
  asset.edited = row.hasAdjustments.value_or(0) != 0;
  // A place needs both coordinates; one of them at -180 is enough to leave it unknown.
  if (row.latitude && row.longitude && std::isfinite(*row.latitude) && std::isfinite(*row.longitude) &&
      *row.latitude != kNoPlace && *row.longitude != kNoPlace && std::fabs(*row.latitude) <= 90 &&
      std::fabs(*row.longitude) <= 180) {
    asset.place = MediaPlace{*row.latitude, *row.longitude};
  }
  // Reads asset.kind, so the kind must be set before this.
  if (asset.kind == MediaKind::Video && row.duration && std::isfinite(*row.duration) && *row.duration >= 0) {
    asset.duration = row.duration;
  }
  asset.width = dimension(row.width);
  asset.height = dimension(row.height);
  asset.uuid = boundedText(row.uuid, 64);
  if (auto original = boundedText(row.originalFileName, kLongestName); original && isPlainName(*original)) {
    asset.originalFileName = original;
  }
  return asset;
}

}  // namespace fotolode
