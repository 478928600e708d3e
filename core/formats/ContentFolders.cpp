#include "formats/ContentFolders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "formats/ContentFile.h"
#include "platform/BeneathFolder.h"

namespace fotolode {

ContentFolders::ContentFolders(std::filesystem::path backupFolder) : backupFolder_(std::move(backupFolder)) {}

ContentFolders::ContentFolders(ContentFolders&& other) noexcept
    : backupFolder_(std::move(other.backupFolder_)), folders_(std::move(other.folders_)) {}

std::optional<FileDescriptor> ContentFolders::openFolder(const std::string& relative) const {
  if (relative.empty()) {
    // The backup folder itself is trusted, and may be reached through links, as everywhere.
    FileDescriptor own(::open(backupFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!own) return std::nullopt;
    return own;
  }
  auto beneath = BeneathFolder::open(backupFolder_, relative, O_PATH | O_DIRECTORY);
  if (!beneath) return std::nullopt;
  return std::move(*beneath);
}

std::optional<ContentFolders::Place> ContentFolders::placeOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const char* leaf = slash == std::string::npos ? name.c_str() : name.c_str() + slash + 1;
  const std::string_view leafText(leaf, name.size() - static_cast<std::size_t>(leaf - name.c_str()));
  // Only a plain name is looked up in a folder's handle; the folder's own part is checked by
  // BeneathFolder, which refuses the same names.
  if (leafText.empty() || leafText == "." || leafText == ".." || leafText.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // Repeated slashes are one, as in a path; a name from the root stays one, and is refused.
  std::string_view relative;
  if (slash == 0) {
    relative = std::string_view(name).substr(0, 1);
  } else if (slash != std::string::npos) {
    relative = std::string_view(name).substr(0, slash);
    while (relative.size() > 1 && relative.back() == '/') relative.remove_suffix(1);
  }
  std::lock_guard lock(mutex_);
  auto found = folders_.find(relative);
  if (found == folders_.end()) {
    // Past the most folders kept open, each further name is looked up on its own.
    if (folders_.size() >= kMostOpenFolders) return Place{-1, leaf, true};
    std::string key(relative);
    auto folder = openFolder(key);
    found = folders_.emplace(std::move(key), std::move(folder)).first;
  }
  if (!found->second) return std::nullopt;
  return Place{found->second->get(), leaf, false};
}

std::optional<std::uint64_t> ContentFolders::sizeOf(const std::string& name) {
  auto place = placeOf(name);
  if (!place) return std::nullopt;
  if (place->fallback) return contentFileSize(backupFolder_, name);
  struct stat status {};
  if (::fstatat(place->folder, place->leaf, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  // A link is never followed when the bytes are read, so it has no size here either.
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

Result<ReadOnlyFile, FileReadError> ContentFolders::open(const std::string& name) {
  auto place = placeOf(name);
  if (!place) return FileReadError::NotFound;
  if (place->fallback) return ReadOnlyFile::openBeneath(backupFolder_, name);
  return ReadOnlyFile::openIn(place->folder, place->leaf);
}

}  // namespace fotolode
