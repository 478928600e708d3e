/*
 * Opens files read-only and copies their bytes into memory, answering a FileReadError instead of
 * throwing. Each way of opening, by path, beneath a folder or in an already open folder, hands a
 * small opener to openWith, which sets the flags, sorts errno values and records size and time
 * from the open descriptor. The reading methods take that recorded size as their bound, so bytes
 * appended later are not read.
 */
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/BeneathFolder.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

const char* describe(FileReadError error) {
  switch (error) {
    case FileReadError::NotFound:
      return "no such file";
    case FileReadError::NotRegularFile:
      return "not a regular file";
    case FileReadError::TooLarge:
      return "file too large";
    case FileReadError::Unreadable:
      return "file unreadable";
  }
  // Reached only by a value outside the enumerators; with no default case above, a compiler can
  // warn when a new one is not handled.
  return "file unreadable";
}

template <typename Opener>
Result<ReadOnlyFile, FileReadError> ReadOnlyFile::openWith(Opener opener) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  Result<FileDescriptor, int> file = opener(kFlags | O_NOATIME);
  // Linux answers EPERM to O_NOATIME when the caller neither owns the file nor has the privilege,
  // so the opener runs a second time without it; it must be callable twice.
  if (!file && file.error() == EPERM) file = opener(kFlags);
  if (!file) {
    if (file.error() == ENOENT || file.error() == ENOTDIR) return FileReadError::NotFound;
    // ELOOP is how O_NOFOLLOW reports that the last component is a symbolic link.
    if (file.error() == ELOOP || file.error() == EXDEV) return FileReadError::NotRegularFile;
    return FileReadError::Unreadable;
  }
  struct stat status {};
  // Asking the descriptor, not the path, ties type, size and time to the very file that will be
  // read, even if its name is replaced meanwhile.
  if (::fstat(file->get(), &status) != 0) return FileReadError::Unreadable;
  if (!S_ISREG(status.st_mode)) return FileReadError::NotRegularFile;
  TimePoint modified(std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec));
  return ReadOnlyFile(std::move(*file), static_cast<std::uint64_t>(status.st_size), modified);
}

Result<ReadOnlyFile, FileReadError> ReadOnlyFile::open(const std::filesystem::path& path) {
  return openWith([&](int flags) -> Result<FileDescriptor, int> {
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd) return errno;
    return fd;
  });
}

Result<ReadOnlyFile, FileReadError> ReadOnlyFile::openBeneath(const std::filesystem::path& folder,
                                                              const std::filesystem::path& relative) {
  return openWith([&](int flags) { return BeneathFolder::open(folder, relative, flags); });
}

Result<ReadOnlyFile, FileReadError> ReadOnlyFile::openIn(int folder, const char* name) {
  if (!CaseInsensitiveLookup::isPlainName(name)) return FileReadError::NotFound;
  return openWith([&](int flags) -> Result<FileDescriptor, int> {
    FileDescriptor fd(::openat(folder, name, flags));
    if (!fd) return errno;
    return fd;
  });
}

namespace {

// A catalogue of a few hundred thousand files is tens of megabytes, and filling a fresh buffer
// that size page by page costs more than parsing it: ask for huge pages before it is touched.
void preferHugePages(Bytes& bytes, std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size < 4 * kHugePage) return;
  bytes.reserve(size);
  // Rounds the start up and the end down to whole huge pages: a 9 MiB buffer at address 3 MiB
  // gives 4 to 12 MiB.
  auto start = (reinterpret_cast<std::uintptr_t>(bytes.data()) + kHugePage - 1) & ~(kHugePage - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + size) & ~(kHugePage - 1);
  // The result is ignored because a refusal costs only speed.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

std::optional<std::size_t> ReadOnlyFile::readAt(std::byte* into, std::size_t count, std::uint64_t offset) const {
  if (offset >= size_) return std::size_t{0};
  // The check above keeps this subtraction from wrapping. With size 100, offset 90 and count 64,
  // 10 bytes are wanted.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  while (true) {
    const ssize_t got = ::pread(fd_.get(), into, wanted, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

Result<Bytes, FileReadError> ReadOnlyFile::readPrefix(std::size_t count) const {
  Bytes bytes;
  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_));
  preferHugePages(bytes, wanted);
  bytes.resize(wanted);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One read may give less than asked, so each pass continues at `done` until the buffer is
    // full.
    ssize_t got = ::pread(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileReadError::Unreadable;
    }
    if (got == 0) break;  // the file shrank since it was opened: keep what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

Result<Bytes, FileReadError> ReadOnlyFile::readAll(std::uint64_t maxBytes) const {
  // Checked before any buffer is allocated; a file of exactly maxBytes passes.
  if (size_ > maxBytes) return FileReadError::TooLarge;
  return readPrefix(static_cast<std::size_t>(size_));
}

namespace {

Result<FileContents, FileReadError> contentsOf(Result<ReadOnlyFile, FileReadError> file, std::uint64_t maxBytes) {
  if (!file) return file.error();
  auto bytes = file->readAll(maxBytes);
  if (!bytes) return bytes.error();
  return FileContents{std::move(*bytes), file->modificationTime()};
}

}  // namespace

Result<FileContents, FileReadError> ReadOnlyFile::readAll(const std::filesystem::path& path, std::uint64_t maxBytes) {
  return contentsOf(open(path), maxBytes);
}

Result<FileContents, FileReadError> ReadOnlyFile::readAllBeneath(const std::filesystem::path& folder,
                                                                 const std::filesystem::path& relative,
                                                                 std::uint64_t maxBytes) {
  return contentsOf(openBeneath(folder, relative), maxBytes);
}

}  // namespace fotolode
