/*
 * Lists a folder through a descriptor that is handed over to readdir, and gives either the
 * complete list of names or none.
 */
#include "platform/FolderListing.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace fotolode {

std::optional<std::vector<std::string>> FolderListing::names(const std::filesystem::path& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
  FileDescriptor fd(::open(folder.c_str(), kFlags | O_NOATIME));
  if (!fd && errno == EPERM) fd = FileDescriptor(::open(folder.c_str(), kFlags));
  if (!fd) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd.get()), &::closedir);
  if (!listing) return std::nullopt;
  fd.release();  // the listing owns it now
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
    // errno is cleared before each call to tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) {
      if (errno != 0) return std::nullopt;
      break;
    }
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace fotolode
