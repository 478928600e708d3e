#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/Bytes.h"
#include "platform/FileDescriptor.h"
#include "platform/Result.h"
#include "platform/TimePoint.h"

namespace fotolode {

enum class FileReadError {
  NotFound,
  NotRegularFile,  // a folder, a device, a FIFO, or a symbolic link (never followed)
  TooLarge,
  Unreadable,
};

const char* describe(FileReadError error);

struct FileContents {
  Bytes bytes;
  TimePoint modificationTime;
};

// An open file that belongs to a backup. A backup is outside input and must stay untouched: the
// file is opened read-only, without following a symbolic link (which could lead out of the backup
// folder), without blocking (a FIFO would otherwise hang the reader) and, where the kernel allows
// it, without updating its access time.
class ReadOnlyFile {
 public:
  static constexpr std::uint64_t kDefaultLimit = std::uint64_t{1} << 32;

  static Result<ReadOnlyFile, FileReadError> open(const std::filesystem::path& path);
  static Result<FileContents, FileReadError> readAll(const std::filesystem::path& path,
                                                     std::uint64_t maxBytes = kDefaultLimit);
  // A file beneath a backup folder, reached without following a link on any component of
  // `relative` (see BeneathFolder); a link on the way reads as NotRegularFile or NotFound.
  static Result<ReadOnlyFile, FileReadError> openBeneath(const std::filesystem::path& folder,
                                                         const std::filesystem::path& relative);
  // The entry `name` of the open folder `folder` (a handle opened beneath the backup), as open()
  // opens it; `name` must be a plain name (see CaseInsensitiveLookup::isPlainName), so that the
  // one lookup is in that folder and no link is followed.
  static Result<ReadOnlyFile, FileReadError> openIn(int folder, const char* name);
  static Result<FileContents, FileReadError> readAllBeneath(const std::filesystem::path& folder,
                                                            const std::filesystem::path& relative,
                                                            std::uint64_t maxBytes = kDefaultLimit);

  std::uint64_t size() const { return size_; }
  // For a reader that copies the bytes elsewhere itself, in pieces; the file stays owned here.
  int descriptor() const { return fd_.get(); }
  TimePoint modificationTime() const { return modificationTime_; }
  // Up to `count` bytes from `offset` into `into`, no further than the size the file had when
  // opened: how many one read gave (none at that end), or none when the file cannot be read.
  std::optional<std::size_t> readAt(std::byte* into, std::size_t count, std::uint64_t offset) const;
  // Up to `count` bytes from the start (fewer if the file is shorter).
  Result<Bytes, FileReadError> readPrefix(std::size_t count) const;
  Result<Bytes, FileReadError> readAll(std::uint64_t maxBytes = kDefaultLimit) const;

 private:
  ReadOnlyFile(FileDescriptor fd, std::uint64_t size, TimePoint modificationTime)
      : fd_(std::move(fd)), size_(size), modificationTime_(modificationTime) {}
  // `opener` opens with the flags it is given, answering an errno value when it cannot.
  template <typename Opener>
  static Result<ReadOnlyFile, FileReadError> openWith(Opener opener);

  FileDescriptor fd_;
  std::uint64_t size_ = 0;
  TimePoint modificationTime_;
};

}  // namespace fotolode
