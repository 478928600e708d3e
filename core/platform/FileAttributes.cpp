/*
 * Reads the type, size and modification time of one entry, either by path or beneath a folder
 * through BeneathFolder, with one conversion for both. An entry that cannot be opened or examined
 * gives none.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/BeneathFolder.h"

namespace fotolode {

namespace {

FileAttributes fromStatus(const struct stat& status) {
  // Sockets, FIFOs and devices match no branch below and keep the default type, Other.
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

}  // namespace

std::optional<FileAttributes> FileAttributes::ofPath(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return fromStatus(status);
}

std::optional<FileAttributes> FileAttributes::ofPathBeneath(const std::filesystem::path& folder,
                                                            const std::filesystem::path& relative) {
  // O_PATH reads nothing of the entry and cannot block on a FIFO.
  auto entry = BeneathFolder::open(folder, relative, O_PATH);
  if (!entry) return std::nullopt;
  struct stat status {};
  // The status comes from the open descriptor, so it describes the entry that was reached even if
  // its path is replaced meanwhile.
  if (::fstat(entry->get(), &status) != 0) return std::nullopt;
  return fromStatus(status);
}

}  // namespace fotolode
