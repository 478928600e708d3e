#include "items/ExportWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "items/NamesBeingPlaced.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/WriteAll.h"

namespace fotolode {

// Where the bytes come from: memory, an open file of `size` bytes, or a stream.
struct ExportWriter::Source {
  ByteView bytes;
  int file = -1;
  std::uint64_t size = 0;
  ByteStream* stream = nullptr;
};

namespace {

constexpr std::size_t kRandomDigits = 32;

std::string temporaryName() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string name(ExportWriter::kTemporaryPrefix);
  for (std::size_t i = 0; i < kRandomDigits / 8; ++i) {
    std::uint32_t word = random();
    for (int digit = 0; digit < 8; ++digit, word >>= 4) name.push_back(kDigits[word & 0xf]);
  }
  return name;
}

bool cannotCopyInKernel(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Copies the file in chunks: inside the kernel while it can, else through one fixed buffer.
int copyFile(StagedFileSystem& fileSystem, int from, std::uint64_t size, int to) {
  std::uint64_t offset = 0;
  bool inKernel = true;
  std::unique_ptr<std::byte[]> buffer;
  while (offset < size) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, ExportWriter::kCopyChunk));
    std::size_t got = 0;
    if (inKernel) {
      auto copied = fileSystem.copyRange(from, static_cast<off_t>(offset), to, chunk);
      if (!copied) {
        if (!cannotCopyInKernel(copied.error())) return copied.error();
        inKernel = false;
        continue;
      }
      got = *copied;
    } else {
      if (!buffer) buffer = std::make_unique<std::byte[]>(ExportWriter::kCopyChunk);
      ssize_t read = ::pread(from, buffer.get(), chunk, static_cast<off_t>(offset));
      if (read < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      got = static_cast<std::size_t>(read);
      if (int error = writeAll(to, buffer.get(), got)) return error;
    }
    // A photo's file that ends before its size would give a short photo under a final name.
    if (got == 0) return EIO;
    offset += got;
  }
  return 0;
}

// Copies the stream piece by piece; its failure is the photo's.
std::optional<ExportError> copyStream(ByteStream& stream, int to) {
  for (;;) {
    auto piece = stream.next();
    if (!piece) {
      StreamFailure failure = piece.error();
      if (failure.error == 0) return ExportError{ExportFailure::NoBytes, 0, failure.reason};
      ExportError error = ExportError::fromErrno(failure.error);
      error.description = failure.reason;
      return error;
    }
    if (piece->empty()) return std::nullopt;
    if (int error = writeAll(to, piece->data(), piece->size())) return ExportError::fromErrno(error);
  }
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

// The staged bytes: an open file inside the destination, unnamed or under a temporary name. A
// temporary that still has its name at the end is removed, but only while the name is still the
// file this writer made.
class Staged {
 public:
  Staged(StagedFileSystem& fileSystem, int folder) : fileSystem_(fileSystem), folder_(folder) {}
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;
  ~Staged() { removeTemporary(); }

  int create(bool unnamed) {
    if (unnamed) {
      auto file = fileSystem_.createUnnamed(folder_);
      if (!file) return file.error();
      fd_ = std::move(*file);
      return 0;
    }
    for (int attempt = 0;; ++attempt) {
      std::string name = temporaryName();
      auto file = fileSystem_.createExclusive(folder_, name);
      if (file) {
        fd_ = std::move(*file);
        name_ = std::move(name);
        return 0;
      }
      if (file.error() != EEXIST || attempt == 3) return file.error();
    }
  }

  int fd() const { return fd_.get(); }
  bool named() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // After a rename the temporary name is gone.
  void forgetName() { name_.clear(); }

  void removeTemporary() {
    if (name_.empty() || !fd_) return;
    auto mine = fileSystem_.identify(fd_.get());
    auto named = fileSystem_.identify(folder_, name_);
    if (mine && named && *mine == *named) fileSystem_.remove(folder_, name_);
    name_.clear();
  }

 private:
  StagedFileSystem& fileSystem_;
  int folder_;
  FileDescriptor fd_;
  std::string name_;
};

bool unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EXDEV ||
         error == EMLINK;
}

// The folder's lock for one check and the rename after it. Where a file system offers no locks,
// the registry of names still keeps this process's own threads apart.
class FolderLock {
 public:
  FolderLock(StagedFileSystem& fileSystem, int folder)
      : fileSystem_(fileSystem), folder_(folder), held_(fileSystem.lockFolder(folder) == 0) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (held_) fileSystem_.unlockFolder(folder_);
  }

 private:
  StagedFileSystem& fileSystem_;
  int folder_;
  bool held_;
};

// How a staged file gets its final name, from the best a file system offers to the least.
enum class Method { NameUnnamed, Link, RenameNoReplace, CheckThenRename };
enum class Placed { Done, Taken, Restage, Failed };

class Placer {
 public:
  Placer(StagedFileSystem& fileSystem, int folder, FileIdentity folderIdentity, Staged& staged)
      : fileSystem_(fileSystem),
        folder_(folder),
        folderIdentity_(folderIdentity),
        staged_(staged),
        method_(staged.named() ? Method::Link : Method::NameUnnamed) {}

  Placed place(const std::string& name, int& error) {
    for (;;) {
      switch (method_) {
        case Method::NameUnnamed:
          error = fileSystem_.nameUnnamed(staged_.fd(), folder_, name);
          if (error == 0) return Placed::Done;
          if (error == EEXIST) return Placed::Taken;
          // Without /proc, or where unnamed files cannot be linked: stage under a name instead.
          if (error == ENOENT || unsupported(error)) return Placed::Restage;
          return Placed::Failed;
        case Method::Link:
          error = fileSystem_.link(folder_, staged_.name(), name);
          if (error == 0) {
            staged_.removeTemporary();
            return Placed::Done;
          }
          if (error == EEXIST) return Placed::Taken;
          if (!unsupported(error)) return Placed::Failed;
          method_ = Method::RenameNoReplace;
          continue;
        case Method::RenameNoReplace:
          error = fileSystem_.renameNoReplace(folder_, staged_.name(), name);
          if (error == 0) {
            staged_.forgetName();
            return Placed::Done;
          }
          if (error == EEXIST) return Placed::Taken;
          if (!unsupported(error)) return Placed::Failed;
          method_ = Method::CheckThenRename;
          continue;
        case Method::CheckThenRename:
          return checkThenRename(name, error);
      }
    }
  }

 private:
  // The rename replaces whatever has the name, so nothing may take it between the check and the
  // rename: our own threads wait their turn through the registry, and every writer, of this
  // process or another, holds the folder's lock for the two.
  Placed checkThenRename(const std::string& name, int& error) {
    auto hold = NamesBeingPlaced::hold(folderIdentity_, name);
    if (!hold) return Placed::Taken;
    FolderLock lock(fileSystem_, folder_);
    auto existing = fileSystem_.identify(folder_, name);
    if (existing) return Placed::Taken;
    if (existing.error() != ENOENT) {
      error = existing.error();
      return Placed::Failed;
    }
    error = fileSystem_.rename(folder_, staged_.name(), name);
    if (error != 0) return Placed::Failed;
    staged_.forgetName();
    return Placed::Done;
  }

  StagedFileSystem& fileSystem_;
  int folder_;
  FileIdentity folderIdentity_;
  Staged& staged_;
  Method method_;
};

}  // namespace

bool ExportWriter::isPlainFileName(const std::string& fileName) {
  return CaseInsensitiveLookup::isPlainName(fileName);
}

bool ExportWriter::isTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kRandomDigits ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryPrefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string ExportWriter::numberedName(const std::string& fileName, int number) {
  std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return fileName + " " + std::to_string(number);
  return fileName.substr(0, dot) + " " + std::to_string(number) + fileName.substr(dot);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     ByteView bytes, std::optional<TimePoint> modified) const {
  return write(folder, fileName, Source{bytes, -1, bytes.size()}, modified);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     const ReadOnlyFile& file,
                                                     std::optional<TimePoint> modified) const {
  return write(folder, fileName, Source{{}, file.descriptor(), file.size()}, modified);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     ByteStream& stream, std::optional<TimePoint> modified) const {
  return write(folder, fileName, Source{{}, -1, 0, &stream}, modified);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     const Source& source, std::optional<TimePoint> modified) const {
  if (!isPlainFileName(fileName))
    return ExportError{ExportFailure::NotAFileName, EINVAL, "not a file name: " + fileName};
  auto opened = fileSystem_->openFolder(folder);
  if (!opened) return ExportError::fromErrno(opened.error());
  const int folderFd = opened->get();
  auto folderIdentity = fileSystem_->identify(folderFd);
  if (!folderIdentity) return ExportError::fromErrno(folderIdentity.error());

  bool copied = false;
  for (bool unnamed : {true, false}) {
    Staged staged(*fileSystem_, folderFd);
    int error = staged.create(unnamed);
    // Where the file system has no unnamed files, stage under a temporary name.
    if (unnamed && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) continue;
    if (error == 0 && source.stream) {
      // Staged again under a name, the stream must give its bytes again from the start.
      if (copied && !source.stream->rewind()) return ExportError::fromErrno(EOPNOTSUPP);
      copied = true;
      // The staged file goes with `staged`: a stream that fails halfway leaves no name behind.
      if (auto failed = copyStream(*source.stream, staged.fd())) return *failed;
    } else if (error == 0) {
      error = source.file >= 0 ? copyFile(*fileSystem_, source.file, source.size, staged.fd())
                               : writeAll(staged.fd(), source.bytes.data(), source.bytes.size());
    }
    if (error == 0) {
      stamp(staged.fd(), modified);
      // The bytes reach the disk before any name shows them.
      error = fileSystem_->syncData(staged.fd());
    }
    if (error != 0) return ExportError::fromErrno(error);

    Placer placer(*fileSystem_, folderFd, *folderIdentity, staged);
    bool restage = false;
    for (int number = 0; number <= kNumberedNames && !restage; ++number) {
      std::string name = number == 0 ? fileName : numberedName(fileName, number);
      switch (placer.place(name, error)) {
        case Placed::Done:
          return name;
        case Placed::Taken:
          continue;
        case Placed::Restage:
          restage = true;
          break;
        case Placed::Failed:
          return ExportError::fromErrno(error);
      }
    }
    if (!restage) return ExportError::fromErrno(EEXIST);
  }
  return ExportError::fromErrno(EOPNOTSUPP);
}

std::optional<ExportError> ExportWriter::syncFolder(const std::filesystem::path& folder) const {
  auto opened = fileSystem_->openFolder(folder);
  if (!opened) return ExportError::fromErrno(opened.error());
  if (int error = fileSystem_->syncFolder(opened->get())) return ExportError::fromErrno(error);
  return std::nullopt;
}

}  // namespace fotolode
