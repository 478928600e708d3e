#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/MediaRecord.h"
#include "formats/PhotoLibraryRow.h"

namespace fotolode {

// What a library row says of one item, checked: the file's path relative to the backup's Camera
// Roll domain ("Media/DCIM/100APPLE/IMG_0001.HEIC"; an iCloud original's directory,
// "CPLAssets/…", lies in Media/PhotoData), and the facts the record takes.
struct PhotoLibraryAsset {
  std::int64_t primaryKey = 0;
  std::string devicePath;
  // ZDIRECTORY/ZFILENAME, as the library names the file (its edited rendering is found by it).
  std::string libraryPath;
  MediaKind kind = MediaKind::Photo;
  std::optional<MediaSubtype> subtype;
  std::optional<TimePoint> taken;
  std::optional<std::string> timeZone;
  bool favorite = false;
  bool hidden = false;
  bool recentlyDeleted = false;
  bool edited = false;
  std::optional<MediaPlace> place;
  std::optional<double> duration;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> uuid;
  std::optional<std::string> originalFileName;
  // The titles of the user albums that hold it.
  std::vector<std::string> albums;
};

// The asset of a row, or none where the row names no file it may name: no directory or file name,
// a file name that is not one plain name, a directory that is absolute, climbs with "..", holds
// an empty or "." part or a NUL, or anything longer than a path may be. Values out of their range
// (a date no calendar holds, a place off the earth, a
// negative size) are left unknown rather than believed.
std::optional<PhotoLibraryAsset> photoLibraryAssetOf(const PhotoLibraryRow& row);

}  // namespace fotolode
