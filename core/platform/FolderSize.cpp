/*
 * Adds up the sizes of the regular files in a folder tree; an error in the walk itself ends it
 * with the total so far.
 */
#include "platform/FolderSize.h"

#include <system_error>

namespace fotolode {

std::uint64_t sizeOfFolder(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entries(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error)) {
    std::error_code statError;
    // is_regular_file follows links, so the second test is what keeps a link to a file out of the
    // total.
    if (!entries->is_regular_file(statError) || entries->is_symlink(statError)) continue;
    std::uintmax_t size = entries->file_size(statError);
    if (!statError) total += size;
  }
  return total;
}

}  // namespace fotolode
