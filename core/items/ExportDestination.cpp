#include "items/ExportDestination.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace fotolode {

std::optional<DestinationRefusal> ExportDestination::refusal(const std::filesystem::path& destination,
                                                             const std::filesystem::path& backupFolder) {
  struct stat backup {};
  if (::stat(backupFolder.c_str(), &backup) != 0) {
    // Nothing lies inside a folder that is not there; reading the backup fails on its own.
    if (errno == ENOENT) return std::nullopt;
    return DestinationRefusal::Unresolvable;
  }
  std::error_code error;
  // Resolved first, so that ".." steps up from where a link really leads, not from its text.
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(std::filesystem::absolute(destination, error), error);
  if (error || resolved.empty()) return DestinationRefusal::Unresolvable;
  for (std::filesystem::path at = resolved;; at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) == 0) {
      if (status.st_dev == backup.st_dev && status.st_ino == backup.st_ino) return DestinationRefusal::InsideBackup;
    } else if (errno != ENOENT) {
      return DestinationRefusal::Unresolvable;
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace fotolode
