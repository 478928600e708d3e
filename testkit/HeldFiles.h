#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <sys/types.h>

namespace fotolode::fixtures {

// Whether process `pid` holds a file whose storage lies in `folder` (the kernel names an unnamed
// one "<folder>/#<inode> (deleted)").
inline bool holdsAFileIn(pid_t pid, const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    auto target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(folder.string() + "/", 0) == 0) return true;
  }
  return false;
}

}  // namespace fotolode::fixtures
