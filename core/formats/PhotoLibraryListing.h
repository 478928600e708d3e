#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/MediaRecord.h"
#include "formats/PhotoLibraryAsset.h"

namespace fotolode {

// A backup's items as its photo library tells them: the records of the Camera Roll listing, each
// given what the library says of it, and the library's own items whose files the backup keeps
// beside them; in the order they were taken, the undated last in their listing order.
struct PhotoLibraryListing {
  std::vector<MediaRecord> records;
  // What a listing shows, as indexes into `records` (MediaList's listing).
  std::vector<std::size_t> listing;
  // Library rows whose file is not in the backup.
  std::size_t missing = 0;
};

// The record of the backup's Camera Roll file at a device path ("Media/DCIM/…"), made as the
// layout makes its records, with inLayoutList false; none where the backup has no such file.
using CameraRollFileRecord = std::function<std::optional<MediaRecord>(std::string_view devicePath, MediaKind kind)>;
// The unique path a device path of the Camera Roll has in this backup.
using CameraRollUniquePath = std::function<std::string(std::string_view devicePath)>;

// `listed` is the Camera Roll listing (cameraRollListing), kept whole: a file the library lacks is
// still an item. An edited photo takes its rendering from Media/PhotoData/Mutations; where the
// layout also lists that rendering, it is no longer shown on its own.
PhotoLibraryListing photoLibraryListing(std::vector<MediaRecord> listed, const std::vector<PhotoLibraryAsset>& assets,
                                        const CameraRollFileRecord& fileRecord,
                                        const CameraRollUniquePath& uniquePathOf);

}  // namespace fotolode
