/*
 * Wraps the Linux calls for staging a file, reporting failure as an errno value. Names are
 * resolved against an open folder descriptor, so a folder that is moved meanwhile stays the same
 * folder. The calls fit together in order: create a file, fill it, sync its data, give it its
 * final name, then sync the folder. Calls that may wait or run long are repeated when a signal
 * interrupts them.
 */
#include "platform/StagedFileSystem.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotolode {
namespace {

// errno means something only after a failure, so a success must not read it. Nothing may run
// between the system call and this.
int lastError(int result) {
  return result == 0 ? 0 : errno;
}

Result<FileDescriptor, int> opened(int fd) {
  if (fd < 0) return errno;
  return FileDescriptor(fd);
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

StagedFileSystem& StagedFileSystem::system() {
  static StagedFileSystem kernel;
  return kernel;
}

Result<FileDescriptor, int> StagedFileSystem::openFolder(const std::filesystem::path& folder) {
  return opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Result<FileDescriptor, int> StagedFileSystem::openSubFolder(int folder, const std::string& name) {
  // An existing name is no error here, since another writer may have just made the folder. The
  // open below then refuses it if it is a file or a link.
  if (::mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return opened(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Result<FileDescriptor, int> StagedFileSystem::createUnnamed(int folder) {
  // O_TMPFILE is used without O_EXCL because O_EXCL would forbid linking the file to a name later.
  return opened(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
}

Result<FileDescriptor, int> StagedFileSystem::createExclusive(int folder, const std::string& name) {
  return opened(::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
}

int StagedFileSystem::nameUnnamed(int file, int folder, const std::string& name) {
  // Naming a file by its descriptor needs a privilege (AT_EMPTY_PATH) or /proc.
  std::string self = "/proc/self/fd/" + std::to_string(file);
  // The /proc entry is itself a link, so AT_SYMLINK_FOLLOW is needed to reach the open file behind
  // it. The path is absolute, which makes AT_FDCWD irrelevant.
  return lastError(::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW));
}

int StagedFileSystem::link(int folder, const std::string& from, const std::string& to) {
  return lastError(::linkat(folder, from.c_str(), folder, to.c_str(), 0));
}

int StagedFileSystem::renameNoReplace(int folder, const std::string& from, const std::string& to) {
  return lastError(::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE));
}

int StagedFileSystem::rename(int folder, const std::string& from, const std::string& to) {
  return lastError(::renameat(folder, from.c_str(), folder, to.c_str()));
}

int StagedFileSystem::remove(int folder, const std::string& name) {
  return lastError(::unlinkat(folder, name.c_str(), 0));
}

int StagedFileSystem::lockFolder(int folder) {
  for (;;) {
    if (::flock(folder, LOCK_EX) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int StagedFileSystem::unlockFolder(int folder) {
  return lastError(::flock(folder, LOCK_UN));
}

Result<FileIdentity, int> StagedFileSystem::identify(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return identityOf(status);
}

Result<FileIdentity, int> StagedFileSystem::identify(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return errno;
  return identityOf(status);
}

Result<std::size_t, int> StagedFileSystem::copyRange(int from, off_t offset, int to, std::size_t count) {
  for (;;) {
    // The kernel advances this copy, so it starts afresh from offset on each try and the position
    // of `from` does not move. The null output offset makes `to` use and advance its own position,
    // so successive calls write one after another. The count returned may be less than asked for.
    loff_t at = offset;
    ssize_t copied = ::copy_file_range(from, &at, to, nullptr, count, 0);
    if (copied >= 0) return static_cast<std::size_t>(copied);
    if (errno != EINTR) return errno;
  }
}

int StagedFileSystem::syncData(int file) {
  for (;;) {
    if (::fdatasync(file) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int StagedFileSystem::syncFolder(int folder) {
  for (;;) {
    if (::fsync(folder) == 0) return 0;
    // Some file systems cannot sync a folder; their names are as safe as they can make them.
    if (errno == EINVAL || errno == EROFS) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace fotolode
