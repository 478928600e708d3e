/*
 * Builds library rows from the fuzzer's bytes, turns each into an asset and merges the accepted
 * ones into a listing. The checks come in two stages: on each asset's device path and original
 * file name, then on the listing's records and indexes. A broken rule calls abort, which the
 * fuzzer reports as a crash. No file is touched, as the backup is played by lambdas that compute
 * paths.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "formats/PhotoLibraryAsset.h"
#include "formats/PhotoLibraryListing.h"
#include "formats/UniquePath.h"

namespace {

using namespace fotolode;

template <typename T>
std::optional<T> maybe(FuzzedDataProvider& input, T value) {
  // The caller's argument has already been consumed by now, so an absent number uses up input just
  // as a present one does.
  return input.ConsumeBool() ? std::optional<T>(value) : std::nullopt;
}

std::optional<std::string> maybeText(FuzzedDataProvider& input) {
  if (!input.ConsumeBool()) return std::nullopt;
  return input.ConsumeRandomLengthString(300);
}

PhotoLibraryRow rowOf(FuzzedDataProvider& input) {
  // The order of these statements is the order in which input is consumed; moving one changes what
  // every saved input means.
  PhotoLibraryRow row;
  row.primaryKey = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.directory = maybeText(input);
  row.fileName = maybeText(input);
  row.dateCreated = maybe(input, input.ConsumeFloatingPoint<double>());
  row.kind = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.kindSubtype = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.trashedState = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.hidden = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.favorite = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.hasAdjustments = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.latitude = maybe(input, input.ConsumeFloatingPoint<double>());
  row.longitude = maybe(input, input.ConsumeFloatingPoint<double>());
  row.duration = maybe(input, input.ConsumeFloatingPoint<double>());
  row.width = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.height = maybe(input, input.ConsumeIntegral<std::int64_t>());
  row.uuid = maybeText(input);
  row.originalFileName = maybeText(input);
  row.timeZoneName = maybeText(input);
  return row;
}

bool climbs(std::string_view path) {
  // Only a whole ".." component counts, so "a..b" passes. A bare ".." is not matched, which is
  // enough because the callers require a "Media/" or "/backup/Media/" prefix first.
  return path.starts_with("../") || path.find("/../") != std::string_view::npos || path.ends_with("/..");
}

}  // namespace

// Library rows as SQLite could hand them over, through the row-to-item step and into a listing of
// a backup that holds every file asked for: no path may leave Media/.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<PhotoLibraryAsset> assets;
  // Each row consumes at least one byte while some remain, so the loop ends even if every row is
  // turned down; the limit of 64 counts accepted assets only.
  while (input.remaining_bytes() > 0 && assets.size() < 64) {
    auto asset = photoLibraryAssetOf(rowOf(input));
    if (!asset) continue;
    if (!asset->devicePath.starts_with("Media/") || climbs(asset->devicePath)) std::abort();
    if (asset->originalFileName && asset->originalFileName->find('/') != std::string::npos) std::abort();
    assets.push_back(std::move(*asset));
  }
  const std::filesystem::path backup = "/backup";
  auto uniquePathOf = [&](std::string_view devicePath) { return uniquePath(backup, devicePath); };
  auto fileRecord = [&](std::string_view devicePath, MediaKind kind) -> std::optional<MediaRecord> {
    MediaRecord record;
    record.kind = kind;
    record.uniquePath = uniquePathOf(devicePath);
    record.name = std::string(lastPathComponent(record.uniquePath));
    return record;
  };
  // One photo that came from no row, so the merge never starts from an empty list.
  std::vector<MediaRecord> listed;
  MediaRecord photo;
  photo.uniquePath = "/backup/Media/DCIM/100APPLE/IMG_0001.JPG";
  photo.name = "IMG_0001.JPG";
  listed.push_back(photo);
  PhotoLibraryListing listing = photoLibraryListing(std::move(listed), assets, fileRecord, uniquePathOf);
  for (const MediaRecord& record : listing.records) {
    if (!record.uniquePath.starts_with("/backup/Media/") || climbs(record.uniquePath)) std::abort();
    if (record.edited && !record.edited->uniquePath.starts_with("/backup/Media/PhotoData/Mutations/")) std::abort();
  }
  // The listing refers to its records by position, so each index must fall inside them.
  for (std::size_t index : listing.listing) {
    if (index >= listing.records.size()) std::abort();
  }
  return 0;
}
