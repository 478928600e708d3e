#include "items/ExportWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileDescriptor.h"

namespace fotolode {
namespace {

// Named temporary files (the fallback where the kernel cannot make an unnamed one) carry the
// writer's process id, so a later export can tell an abandoned one from one being written.
constexpr std::string_view kTemporaryPrefix = ".fotolode-partial-";

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string randomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random(std::random_device{}());
  char text[48];
  std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(counter++));
  return text;
}

// Removes named temporary files that writers which no longer run left in the folder, once per
// folder and process.
void removeAbandonedTemporaries(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  {
    std::lock_guard lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.rfind(kTemporaryPrefix, 0) != 0) continue;
    long pid = std::strtol(name.c_str() + kTemporaryPrefix.size(), nullptr, 10);
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink(it->path().c_str());
    }
  }
}

bool writeAll(int fd, ByteView bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

void stamp(int fd, std::optional<TimePoint> modified) {
  if (!modified) return;
  auto since = modified->time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds.count());
  times[1].tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  ::futimens(fd, times);
}

// The staged bytes: an open file inside the destination, unnamed or under a hidden name.
struct Staged {
  FileDescriptor fd;
  std::filesystem::path temporaryName;  // empty when the file has no name

  Staged() = default;
  Staged(Staged&&) = default;
  Staged& operator=(Staged&&) = default;
  ~Staged() {
    if (!temporaryName.empty()) ::unlink(temporaryName.c_str());
  }
};

std::atomic<bool> unnamedTemporaries{true};

Result<Staged, ExportError> stage(const std::filesystem::path& folder, ByteView bytes,
                                  std::optional<TimePoint> modified) {
  Staged staged;
  if (unnamedTemporaries) staged.fd = FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  else errno = EOPNOTSUPP;
  if (!staged.fd) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return ExportError{errorText(errno)};
    staged.temporaryName = folder / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + randomSuffix());
    staged.fd = FileDescriptor(::open(staged.temporaryName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
    if (!staged.fd) {
      int error = errno;
      staged.temporaryName.clear();
      return ExportError{errorText(error)};
    }
  }
  int error = 0;
  if (!writeAll(staged.fd.get(), bytes, error)) return ExportError{errorText(error)};
  stamp(staged.fd.get(), modified);
  return staged;
}

enum class Placed { Done, Taken, Unsupported, Failed };

// Gives the staged file `target` as its name, never replacing a file that has it.
Placed place(const Staged& staged, const std::filesystem::path& target, int& error) {
  int result = 0;
  if (staged.temporaryName.empty()) {
    std::string self = "/proc/self/fd/" + std::to_string(staged.fd.get());
    result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    result = ::link(staged.temporaryName.c_str(), target.c_str());
    if (result != 0 && errno != EEXIST) {
      result = ::renameat2(AT_FDCWD, staged.temporaryName.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    }
  }
  if (result == 0) return Placed::Done;
  error = errno;
  // Without /proc an unnamed file cannot be given a name.
  if (error == ENOENT && staged.temporaryName.empty()) return Placed::Unsupported;
  if (error == EEXIST) return Placed::Taken;
  if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EXDEV) {
    return Placed::Unsupported;
  }
  return Placed::Failed;
}

// Where the file system can neither link nor rename without replacing: create the final name
// exclusively and write into it, removing it again if the write fails.
Result<std::string, ExportError> writeInPlace(const std::filesystem::path& folder, const std::string& fileName,
                                              ByteView bytes, std::optional<TimePoint> modified) {
  for (int number = 0; number <= ExportWriter::kNumberedNames; ++number) {
    std::string name = number == 0 ? fileName : ExportWriter::numberedName(fileName, number);
    std::filesystem::path target = folder / name;
    FileDescriptor fd(::open(target.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd) {
      if (errno == EEXIST) continue;
      return ExportError{errorText(errno)};
    }
    int error = 0;
    if (!writeAll(fd.get(), bytes, error) || ::fsync(fd.get()) != 0) {
      if (error == 0) error = errno;
      ::unlink(target.c_str());
      return ExportError{errorText(error)};
    }
    stamp(fd.get(), modified);
    return name;
  }
  return ExportError{errorText(EEXIST)};
}

}  // namespace

void ExportWriter::setUnnamedTemporaries(bool enabled) { unnamedTemporaries = enabled; }

bool ExportWriter::isPlainFileName(const std::string& fileName) {
  return CaseInsensitiveLookup::isPlainName(fileName);
}

std::string ExportWriter::numberedName(const std::string& fileName, int number) {
  std::size_t dot = fileName.rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? fileName : fileName.substr(0, dot);
  std::string extension = (dot == std::string::npos || dot == 0) ? std::string() : fileName.substr(dot + 1);
  return stem + " " + std::to_string(number) + "." + extension;
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     ByteView bytes, std::optional<TimePoint> modified) {
  if (!isPlainFileName(fileName)) return ExportError{"not a file name: " + fileName};
  removeAbandonedTemporaries(folder);
  auto staged = stage(folder, bytes, modified);
  if (!staged) return staged.error();
  for (int number = 0; number <= kNumberedNames; ++number) {
    std::string name = number == 0 ? fileName : numberedName(fileName, number);
    int error = 0;
    switch (place(*staged, folder / name, error)) {
      case Placed::Done:
        return name;
      case Placed::Taken:
        continue;
      case Placed::Unsupported:
        return writeInPlace(folder, fileName, bytes, modified);
      case Placed::Failed:
        return ExportError{errorText(error)};
    }
  }
  return ExportError{errorText(EEXIST)};
}

}  // namespace fotolode
