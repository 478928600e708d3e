#pragma once

#include <filesystem>
#include <optional>

#include "formats/MediaRecord.h"

namespace fotolode {

// Where an item's bytes lie in its backup folder, for a person who wants to see the file: only a
// regular file beneath the folder, reached without a link on the way, whatever the catalogue's
// entry says; none for bytes the catalogue itself carries, or an entry that names no such file.
class ContentFileLocation {
 public:
  static std::optional<std::filesystem::path> of(const MediaRecord& record, const std::filesystem::path& backupFolder);
};

}  // namespace fotolode
