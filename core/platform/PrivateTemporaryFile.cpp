#include "platform/PrivateTemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RandomName.h"
#include "platform/TemporaryFileCleanup.h"
#include "platform/TemporaryFolderChoice.h"
#include "platform/WriteAll.h"

namespace fotolode {
namespace {

std::string errorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// A file with no name in `folder`, or the errno value why not.
Result<FileDescriptor, int> unnamedFile(const TemporaryFolderCandidate& folder) {
  FileDescriptor fd(::openat(folder.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // File systems without unnamed files answer one of these; any other failure is the folder's.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;

  // A name for an instant: registered for removal first, since a signal may come at any moment
  // and its handler must know the name, then made, opened and removed at once.
  const std::string name = "fotolode-private-" + randomName();
  const std::filesystem::path path = folder.path / name;
  auto slot = TemporaryFileCleanup::add(path.string(), "");
  if (!slot) return ENAMETOOLONG;
  fd = FileDescriptor(
      ::openat(folder.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  int openError = errno;
  if (fd) ::unlinkat(folder.folder.get(), name.c_str(), 0);
  TemporaryFileCleanup::remove(*slot);
  if (!fd) return openError;
  return fd;
}

}  // namespace

Result<PrivateTemporaryFile, std::string> PrivateTemporaryFile::create(std::string_view fileName,
                                                                       const std::filesystem::path& awayFrom) {
  if (fileName.empty() || fileName.find('/') != std::string_view::npos || fileName == "." || fileName == "..") {
    return std::string("not a plain file name");
  }
  std::vector<std::string> passedOver;
  for (TemporaryFolderCandidate& folder : TemporaryFolderChoice::candidates(awayFrom, passedOver)) {
    auto fd = unnamedFile(folder);
    if (!fd) {
      passedOver.push_back(folder.path.string() + ": cannot make a file there: " + errorText(fd.error()));
      continue;
    }
    // The umask may only take permissions away, but make sure of the mode whatever it is.
    ::fchmod(fd->get(), 0600);
    return PrivateTemporaryFile(std::move(folder.path), std::string(fileName), std::move(*fd));
  }
  std::string reason = "no temporary folder can hold a private " + std::string(fileName);
  for (std::size_t i = 0; i < passedOver.size(); ++i) reason += (i == 0 ? ": " : "; ") + passedOver[i];
  return reason;
}

std::filesystem::path PrivateTemporaryFile::path() const {
  return "/proc/self/fd/" + std::to_string(fd_.get());
}

bool PrivateTemporaryFile::write(ByteView bytes, std::string& reason) {
  if (!fd_ || !writing_) {
    reason = "the file is closed";
    return false;
  }
  if (int error = writeAll(fd_.get(), bytes)) {
    reason = "cannot write the private " + label_ + " in " + folder_.string() + ": " + errorText(error);
    return false;
  }
  return true;
}

}  // namespace fotolode
