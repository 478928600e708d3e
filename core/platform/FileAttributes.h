#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/TimePoint.h"

namespace fotolode {

enum class FileType { Regular, Directory, SymbolicLink, Other };

// What lstat(2) says of a path: a symbolic link is reported as itself, never followed.
struct FileAttributes {
  FileType type = FileType::Other;
  std::uint64_t size = 0;
  TimePoint modificationTime;

  static std::optional<FileAttributes> ofPath(const std::filesystem::path& path);
  // The same for an entry beneath a backup folder, reached without following a link on any
  // component of `relative` (see BeneathFolder); a link at its end is reported as itself.
  static std::optional<FileAttributes> ofPathBeneath(const std::filesystem::path& folder,
                                                     const std::filesystem::path& relative);
};

}  // namespace fotolode
