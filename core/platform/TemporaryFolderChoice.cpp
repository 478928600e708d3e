#include "platform/TemporaryFolderChoice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotolode {
namespace {

std::string errorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Whether the folder held by `fd`, or one above it, is the folder of `inside`; the reason when it
// cannot be told.
bool liesInside(int fd, const struct stat& inside, std::string& reason) {
  FileDescriptor current(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!current) {
    reason = "cannot be walked up: " + errorText(errno);
    return true;
  }
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat here {};
    if (::fstat(current.get(), &here) != 0) {
      reason = "cannot be walked up: " + errorText(errno);
      return true;
    }
    if (here.st_dev == inside.st_dev && here.st_ino == inside.st_ino) {
      reason = "it lies inside the backup, which is never written";
      return true;
    }
    FileDescriptor parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) {
      reason = "cannot be walked up: " + errorText(errno);
      return true;
    }
    struct stat above {};
    if (::fstat(parent.get(), &above) != 0) {
      reason = "cannot be walked up: " + errorText(errno);
      return true;
    }
    // The root is its own parent.
    if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) return false;
    current = std::move(parent);
  }
  reason = "lies too deep to be walked up";
  return true;
}

}  // namespace

std::vector<std::filesystem::path> TemporaryFolderChoice::places() {
  auto variable = [](const char* name) -> std::filesystem::path {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
  };
  const std::filesystem::path chosen = variable("TMPDIR");
  const std::filesystem::path runtime = variable("XDG_RUNTIME_DIR");
  // An empty TMPDIR is no choice of folder: it means /tmp, as for every other program. A chosen
  // folder that cannot be used gives way to the user's own runtime folder before /tmp.
  std::vector<std::filesystem::path> order = chosen.empty()
                                                 ? std::vector<std::filesystem::path>{"/tmp", runtime}
                                                 : std::vector<std::filesystem::path>{chosen, runtime, "/tmp"};
  std::vector<std::filesystem::path> places;
  for (std::filesystem::path& place : order) {
    if (!place.empty() && std::find(places.begin(), places.end(), place) == places.end()) {
      places.push_back(std::move(place));
    }
  }
  return places;
}

std::vector<TemporaryFolderCandidate> TemporaryFolderChoice::candidates(const std::filesystem::path& awayFrom,
                                                                        std::vector<std::string>& passedOver) {
  struct stat backup {};
  const bool haveBackup = !awayFrom.empty() && ::stat(awayFrom.c_str(), &backup) == 0;
  const uid_t self = ::geteuid();
  std::vector<TemporaryFolderCandidate> usable;
  for (const std::filesystem::path& place : places()) {
    auto passOver = [&](const std::string& reason) { passedOver.push_back(place.string() + ": " + reason); };
    // A link is followed here: /tmp or TMPDIR may well be one, and what counts is the folder it
    // leads to, which is all that is checked and used from now on.
    FileDescriptor folder(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
      passOver(errorText(errno));
      continue;
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
      passOver(errorText(errno));
      continue;
    }
    if (status.st_uid != self && status.st_uid != 0) {
      passOver("it belongs to another user");
      continue;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
      passOver("others may write to it and it lacks the sticky bit");
      continue;
    }
    std::string reason;
    if (haveBackup && liesInside(folder.get(), backup, reason)) {
      passOver(reason);
      continue;
    }
    usable.push_back({place, std::move(folder)});
  }
  return usable;
}

}  // namespace fotolode
