#include "platform/FileAttributes.h"

#include <sys/stat.h>

namespace fotolode {

std::optional<FileAttributes> FileAttributes::ofPath(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  FileAttributes attributes;
  if (S_ISREG(status.st_mode)) {
    attributes.type = FileType::Regular;
  } else if (S_ISDIR(status.st_mode)) {
    attributes.type = FileType::Directory;
  } else if (S_ISLNK(status.st_mode)) {
    attributes.type = FileType::SymbolicLink;
  }
  attributes.size = static_cast<std::uint64_t>(status.st_size);
  attributes.modificationTime =
      TimePoint(std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec));
  return attributes;
}

}  // namespace fotolode
