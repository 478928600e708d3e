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
};

}  // namespace fotolode
