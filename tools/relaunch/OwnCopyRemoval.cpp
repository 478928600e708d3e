/*
 * Finds the running program through /proc/self/exe and deletes it together with its folder, but
 * only after a chain of checks in which the first failure ends the attempt with nothing deleted.
 * The folder's name is tested first, then its owner and mode, then that its single entry is the
 * running file. The checks and the deletion go through the same two open folder descriptors, so
 * they concern the same folders even if a path is renamed in between.
 */
#include "OwnCopyRemoval.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/ApplicationBundle.h"
#include "platform/FileDescriptor.h"

namespace fotolode::relaunch {
namespace {

// mkdtemp's six characters after the prefix.
constexpr std::size_t kUniqueCharacters = 6;

bool isCopyFolderName(const std::string& name) {
  std::string_view prefix = ApplicationBundle::kRelaunchCopyPrefix;
  return name.size() == prefix.size() + kUniqueCharacters && name.starts_with(prefix);
}

// Whether the open folder holds exactly one entry, `name`.
bool holdsOnly(int folder, const std::string& name) {
  // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and the
  // caller's stays usable for the deletion.
  int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return false;
  }
  // Two flags are needed: an empty folder leaves onlyName true, and only seen tells that the name
  // is missing.
  bool onlyName = true;
  bool seen = false;
  while (const dirent* entry = ::readdir(stream)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (entryName == name) seen = true;
    else onlyName = false;
  }
  ::closedir(stream);
  return onlyName && seen;
}

}  // namespace

bool OwnCopyRemoval::removeIfPrivateCopy() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return false;
  std::filesystem::path folder = program.parent_path();
  const std::string folderName = folder.filename().string();
  const std::string programName = program.filename().string();
  if (!isCopyFolderName(folderName)) return false;

  FileDescriptor parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return false;
  // O_NOFOLLOW makes the open fail when the folder's name is a symbolic link.
  FileDescriptor opened(::openat(parent.get(), folderName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened) return false;
  struct stat folderStatus {};
  if (::fstat(opened.get(), &folderStatus) != 0 || folderStatus.st_uid != ::geteuid() ||
      (folderStatus.st_mode & 07777) != 0700) {
    return false;
  }
  // The name in the folder must be this very program, not another file put there meanwhile.
  struct stat running {};
  struct stat named {};
  if (::stat("/proc/self/exe", &running) != 0 ||
      ::fstatat(opened.get(), programName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      running.st_dev != named.st_dev || running.st_ino != named.st_ino || !holdsOnly(opened.get(), programName)) {
    return false;
  }
  if (::unlinkat(opened.get(), programName.c_str(), 0) != 0) return false;
  return ::unlinkat(parent.get(), folderName.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace fotolode::relaunch
