#include "formats/ContentFolders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "formats/ContentFile.h"
#include "platform/BeneathFolder.h"

namespace fotolode {

ContentFolders::ContentFolders(std::filesystem::path backupFolder) : backupFolder_(std::move(backupFolder)) {}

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

std::optional<std::uint64_t> ContentFolders::sizeOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  // Only a plain name is looked up in a folder's handle; the folder's own part is checked by
  // BeneathFolder, which refuses the same parts.
  if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
  // Repeated slashes are one, as in a path; a name from the root stays one, and is refused.
  std::string relative;
  if (slash == 0) {
    relative.push_back('/');
  } else if (slash != std::string::npos) {
    relative.assign(name, 0, slash);
    while (relative.size() > 1 && relative.back() == '/') relative.pop_back();
  }
  auto found = folders_.find(relative);
  if (found == folders_.end()) {
    // Past the most folders kept open, each further name is looked up on its own.
    if (folders_.size() >= kMostOpenFolders) return contentFileSize(backupFolder_, name);
    found = folders_.emplace(relative, openFolder(relative)).first;
  }
  if (!found->second) return std::nullopt;
  struct stat status {};
  if (::fstatat(found->second->get(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  // A link is never followed when the bytes are read, so it has no size here either.
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace fotolode
