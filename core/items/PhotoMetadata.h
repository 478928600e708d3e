#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaRecord.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What an item says about itself, gathered for a person to read: from its record (what the
// phone's library knew) and, for a still, from its EXIF. Every field is empty where nothing says.
// Texts are the item's own and are only ever shown, never used to name or find anything.
struct PhotoMetadata {
  MediaKind kind = MediaKind::Photo;
  std::optional<TimePoint> taken;
  // The IANA zone the item was taken in ("Europe/Paris"), where the library kept it.
  std::optional<std::string> timeZone;
  // The offset from UTC the camera wrote beside its clock time, in seconds, where it wrote one.
  std::optional<int> utcOffsetSeconds;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<std::string> lens;
  std::optional<double> exposureSeconds;
  std::optional<double> fNumber;
  std::optional<std::uint32_t> iso;
  std::optional<double> focalLengthMillimetres;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> size;
  std::optional<double> durationSeconds;
  std::optional<MediaPlace> place;
  std::vector<std::string> albums;
  // Its path in the backup, relative to the backup folder's device files ("Media/DCIM/…").
  std::string nameInBackup;

  bool operator==(const PhotoMetadata&) const = default;
};

}  // namespace fotolode
