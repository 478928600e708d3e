#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// One folder that may hold this user's private temporary files, held open so that what is checked
// is what is used: the checks and the files made in it go through the descriptor, never again by
// its path.
struct TemporaryFolderCandidate {
  std::filesystem::path path;
  FileDescriptor folder;
};

// Where private temporary files may go: $TMPDIR where it is set and not empty, else /tmp, then
// $XDG_RUNTIME_DIR and /tmp as fallbacks. A folder is passed over, with its reason, when it
// cannot be opened as a folder, when another user (not root) owns it, when others may write to
// it without the sticky bit (they could then rename or replace what is made there), or when it
// lies inside `awayFrom` (the backup, which is never written), by any path: device and inode
// numbers of it and of each folder above it are compared, as for an export's destination.
class TemporaryFolderChoice {
 public:
  // The usable folders in order of preference; `passedOver` collects "<folder>: <reason>" for
  // each that is not.
  static std::vector<TemporaryFolderCandidate> candidates(const std::filesystem::path& awayFrom,
                                                          std::vector<std::string>& passedOver);
  // The places looked at, in order, from the environment.
  static std::vector<std::filesystem::path> places();
};

}  // namespace fotolode
