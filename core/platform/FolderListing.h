#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fotolode {

// The names of a folder's entries ("." and ".." left out), in the order the file system gives
// them. The folder is opened with O_NOATIME where the kernel allows it (the caller owns the folder,
// or is privileged), so that listing a backup leaves its access time as it was; elsewhere it is
// opened without, silently. None when the folder cannot be opened or read.
class FolderListing {
 public:
  static std::optional<std::vector<std::string>> names(const std::filesystem::path& folder);
};

}  // namespace fotolode
