/*
 * Merges the photo library's assets into the Camera Roll records and works out which to show and
 * in what order. Each asset is matched to a record by unique path, or gets a new record from its
 * backup file, or is counted as missing. Records are only ever appended and never moved, because
 * the path index, the shown flags and the final listing all refer to them by position.
 */
#include "formats/PhotoLibraryListing.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace fotolode {
namespace {

// Drops the extension but keeps the folders: "DCIM/100APPLE/IMG_0001.HEIC" gives
// "DCIM/100APPLE/IMG_0001". A dot before the last slash belongs to a folder, so "a.b/c" stays
// whole.
std::string_view baseNameOf(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The library's word replaces the record's even where it is unknown, except for the date: an asset
// without one leaves the record's own date and its source in place.
void takeFacts(MediaRecord& record, const PhotoLibraryAsset& asset) {
  record.kind = asset.kind;
  record.subtype = asset.subtype;
  if (asset.taken) {
    record.taken = asset.taken;
    record.takenSource = TakenSource::Library;
  }
  record.timeZone = asset.timeZone;
  record.albums = asset.albums;
  record.favorite = asset.favorite;
  record.hidden = asset.hidden;
  record.recentlyDeleted = asset.recentlyDeleted;
  record.place = asset.place;
  record.duration = asset.duration;
  record.width = asset.width;
  record.height = asset.height;
  record.libraryUuid = asset.uuid;
  record.originalFileName = asset.originalFileName;
}

}  // namespace

PhotoLibraryListing photoLibraryListing(std::vector<MediaRecord> listed, const std::vector<PhotoLibraryAsset>& assets,
                                        const CameraRollFileRecord& fileRecord,
                                        const CameraRollUniquePath& uniquePathOf) {
  PhotoLibraryListing result;
  result.records = std::move(listed);
  std::unordered_map<std::string, std::size_t> indexByPath;
  indexByPath.reserve(result.records.size() + assets.size());
  // emplace keeps the first record where two share a unique path.
  for (std::size_t i = 0; i < result.records.size(); ++i) indexByPath.emplace(result.records[i].uniquePath, i);
  // A Live Photo's video already riding with its still is no item of its own either.
  std::unordered_map<std::string, bool> companions;
  for (const MediaRecord& record : result.records) {
    if (record.liveVideo) companions.emplace(record.liveVideo->uniquePath, true);
  }

  // Runs parallel to result.records, so whatever appends a record must append a flag too.
  std::vector<bool> shown(result.records.size(), true);
  for (const PhotoLibraryAsset& asset : assets) {
    const std::string path = uniquePathOf(asset.devicePath);
    if (companions.contains(path)) continue;
    std::size_t index = 0;
    if (auto found = indexByPath.find(path); found != indexByPath.end()) {
      index = found->second;
    } else if (auto record = fileRecord(asset.devicePath, asset.kind)) {
      record->inLayoutList = false;
      index = result.records.size();
      result.records.push_back(std::move(*record));
      shown.push_back(true);
      // A later asset with the same path then finds this record instead of adding a second one.
      indexByPath.emplace(path, index);
    } else {
      ++result.missing;
      continue;
    }
    // Taken only after the push_back above, which may reallocate the records and would leave an
    // earlier reference dangling.
    MediaRecord& record = result.records[index];
    takeFacts(record, asset);
    if (asset.originalFileName) record.name = *asset.originalFileName;

    if (!asset.edited) continue;
    // <directory>/<name> is edited in Media/PhotoData/Mutations/<directory>/<base>/Adjustments.
    std::string_view relative = asset.libraryPath;
    const std::string folder =
        "Media/PhotoData/Mutations/" + std::string(baseNameOf(relative)) + "/Adjustments/FullSizeRender.";
    static constexpr std::array<const char*, 2> kVideoRenderings{"mov", "MOV"};
    static constexpr std::array<const char*, 4> kPhotoRenderings{"jpg", "JPG", "heic", "HEIC"};
    const auto* extensions = asset.kind == MediaKind::Video ? kVideoRenderings.data() : kPhotoRenderings.data();
    const std::size_t count = asset.kind == MediaKind::Video ? kVideoRenderings.size() : kPhotoRenderings.size();
    // The first rendering found wins; if there is none, the record keeps what it had.
    for (std::size_t e = 0; e < count; ++e) {
      const char* extension = extensions[e];
      const std::string renderPath = folder + extension;
      auto rendering = fileRecord(renderPath, asset.kind);
      if (!rendering) continue;
      if (auto listedRendering = indexByPath.find(uniquePathOf(renderPath)); listedRendering != indexByPath.end()) {
        // Hidden by its flag rather than erased, which would shift the indexes of the records
        // after it.
        shown[listedRendering->second] = false;
      }
      result.records[index].edited = std::make_shared<const MediaRecord>(std::move(*rendering));
      break;
    }
  }

  for (std::size_t i = 0; i < result.records.size(); ++i) {
    if (shown[i]) result.listing.push_back(i);
  }
  const auto& records = result.records;
  // Two undated records compare as equal, and the stable sort then keeps their order: undated A, B
  // from 2020 and C from 2019 become C, B, A.
  std::stable_sort(result.listing.begin(), result.listing.end(), [&](std::size_t a, std::size_t b) {
    const auto& takenA = records[a].taken;
    const auto& takenB = records[b].taken;
    if (!takenA || !takenB) return takenA.has_value() && !takenB.has_value();
    return *takenA < *takenB;
  });
  return result;
}

}  // namespace fotolode
