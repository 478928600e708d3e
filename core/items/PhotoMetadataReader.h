#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "formats/MediaContent.h"
#include "formats/MediaRecord.h"
#include "items/PhotoMetadata.h"
#include "platform/Bytes.h"

namespace fotolode {

// Gathers an item's metadata: the record's facts first (the phone's library knew them best), then
// a still's EXIF for what the record lacks. Reads at most the first kExifPrefix bytes of the
// content; safe on any thread.
class PhotoMetadataReader {
 public:
  static constexpr std::size_t kExifPrefix = 256 * 1024;
  // Longer texts are cut: a camera name is a few words, and a label must stay a label.
  static constexpr std::size_t kLongestText = 200;

  // The record's facts and, for a still, its EXIF from `content`; `backupFolder` is the folder the
  // record's unique path begins with.
  static PhotoMetadata read(const MediaRecord& record, MediaContent content, const std::filesystem::path& backupFolder);
  // What the EXIF at the start of a still says: camera, lens, exposure, dimensions, place, time and
  // offset. Nothing where the bytes hold no EXIF or do not parse.
  static PhotoMetadata readExif(ByteView prefix);
  // The record's path below its backup folder; the whole unique path where it does not begin
  // with that folder.
  static std::string nameInBackup(const MediaRecord& record, const std::filesystem::path& backupFolder);
};

}  // namespace fotolode
