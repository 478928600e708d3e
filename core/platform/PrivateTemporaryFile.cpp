#include "platform/PrivateTemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryFileCleanup.h"

namespace fotolode {
namespace {

std::string errorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// 128 random bits, so the folder's name cannot be guessed ahead and claimed by someone else.
std::string randomName() {
  std::random_device random;
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
  return text;
}

}  // namespace

Result<PrivateTemporaryFile, std::string> PrivateTemporaryFile::create(std::string_view fileName) {
  if (fileName.empty() || fileName.find('/') != std::string_view::npos || fileName == "." || fileName == "..") {
    return std::string("not a plain file name");
  }
  std::error_code error;
  std::filesystem::path root = std::filesystem::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();

  // The paths are registered for removal before the folder exists: a signal is process-wide and
  // may run its handler on any thread, so no moment may come where the folder is there and its
  // removal is not yet known. Removing paths that are not there yet does nothing.
  std::filesystem::path folder;
  std::filesystem::path file;
  std::optional<std::size_t> slot;
  for (int attempt = 0;; ++attempt) {
    folder = root / ("fotolode-private-" + randomName());
    file = folder / std::string(fileName);
    slot = TemporaryFileCleanup::add(file.string(), folder.string());
    if (!slot) return std::string("too many private temporary files at once");
    if (::mkdir(folder.c_str(), 0700) == 0) break;
    int mkdirError = errno;
    TemporaryFileCleanup::remove(*slot);
    if (mkdirError != EEXIST || attempt == 8) {
      return "cannot make a private folder in " + root.string() + ": " + errorText(mkdirError);
    }
  }
  // The umask may only take permissions away, but make sure of the folder's mode whatever it is.
  ::chmod(folder.c_str(), 0700);
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    int openError = errno;
    ::rmdir(folder.c_str());
    TemporaryFileCleanup::remove(*slot);
    return "cannot make a private file in " + folder.string() + ": " + errorText(openError);
  }
  // The umask may only take permissions away, but make sure of the mode whatever it is.
  ::fchmod(fd.get(), 0600);
  return PrivateTemporaryFile(std::move(folder), std::move(file), std::move(fd), *slot);
}

PrivateTemporaryFile::PrivateTemporaryFile(PrivateTemporaryFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      fd_(std::move(other.fd_)),
      slot_(std::exchange(other.slot_, std::nullopt)) {}

PrivateTemporaryFile& PrivateTemporaryFile::operator=(PrivateTemporaryFile&& other) noexcept {
  if (this != &other) {
    removeNow();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    fd_ = std::move(other.fd_);
    slot_ = std::exchange(other.slot_, std::nullopt);
  }
  return *this;
}

PrivateTemporaryFile::~PrivateTemporaryFile() {
  removeNow();
}

void PrivateTemporaryFile::removeNow() {
  if (!slot_) return;
  fd_.reset();
  ::unlink(file_.c_str());
  ::rmdir(folder_.c_str());
  TemporaryFileCleanup::remove(*slot_);
  slot_.reset();
}

bool PrivateTemporaryFile::write(ByteView bytes, std::string& reason) {
  if (!fd_) {
    reason = "the file is closed";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      reason = "cannot write " + file_.string() + ": " + errorText(errno);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace fotolode
