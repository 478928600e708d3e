#pragma once

#include <filesystem>
#include <optional>

namespace fotolode {

// Why a folder may not receive an export of a backup.
enum class DestinationRefusal {
  InsideBackup,  // the folder is the backup folder or lies below it, by any path
  Unresolvable,  // the folder or the backup cannot be resolved, so neither can be told apart
};

// A backup is never written, not even by an export into it. Paths cannot show that: a bind mount
// or a link gives the backup folder a second path. The check compares the device and inode
// numbers of the backup folder with those of the destination and of each of its parents that
// exists, once the destination is resolved as far as it exists.
class ExportDestination {
 public:
  // None when the destination lies outside the backup, or when there is no backup folder at all.
  static std::optional<DestinationRefusal> refusal(const std::filesystem::path& destination,
                                                   const std::filesystem::path& backupFolder);
};

}  // namespace fotolode
