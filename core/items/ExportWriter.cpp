#include "items/ExportWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "items/ItemMessages.h"
#include "items/NamesBeingPlaced.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/RandomName.h"
#include "platform/WriteAll.h"

namespace fotolode {

namespace {

// Where the bytes come from: memory, an open file of `size` bytes, or a stream.
struct Source {
  ByteView bytes;
  int file = -1;
  std::uint64_t size = 0;
  ByteStream* stream = nullptr;
};

// As many random digits as isTemporaryName expects.
constexpr std::size_t kRandomDigits = 32;

std::string temporaryName() {
  return std::string(ExportWriter::kTemporaryPrefix) + randomName();
}

bool cannotCopyInKernel(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Copies the file in chunks: inside the kernel while it can, else through one fixed buffer.
int copyFile(StagedFileSystem& fileSystem, int from, std::uint64_t size, int to, const std::stop_token& stop) {
  std::uint64_t offset = 0;
  bool inKernel = true;
  std::unique_ptr<std::byte[]> buffer;
  while (offset < size) {
    if (stop.stop_requested()) return ECANCELED;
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
std::optional<ExportError> copyStream(ByteStream& stream, int to, const std::stop_token& stop) {
  for (;;) {
    if (stop.stop_requested()) return ExportError::cancelled();
    auto piece = stream.next();
    if (!piece) {
      StreamFailure failure = piece.error();
      if (failure.error == 0)
        return ExportError::described(ExportFailure::NoBytes, 0, TranslatableText::asWritten(failure.reason));
      ExportError error = ExportError::fromErrno(failure.error);
      error.describedAs(TranslatableText::asWritten(failure.reason));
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
  // Both times, so a program sorting by either sees when the photo was taken.
  timespec times[2];
  times[1].tv_sec = static_cast<time_t>(seconds.count());
  times[1].tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  times[0] = times[1];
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
  // `folderLocked`: the caller holds the folder's lock around a whole set of names.
  Placer(StagedFileSystem& fileSystem, int folder, Staged& staged, bool folderLocked)
      : fileSystem_(fileSystem),
        folder_(folder),
        staged_(staged),
        folderLocked_(folderLocked),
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
  // rename: our own threads keep off the names being placed (the caller holds them in the
  // registry), and every writer, of this process or another, holds the folder's lock for the two.
  Placed checkThenRename(const std::string& name, int& error) {
    std::optional<FolderLock> lock;
    if (!folderLocked_) lock.emplace(fileSystem_, folder_);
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
  Staged& staged_;
  bool folderLocked_;
  Method method_;
};

// One file of a set: its bytes, and once staged, the staged file and how it gets its name.
struct StagedMember {
  std::string fileName;
  Source source;
  std::optional<TimePoint> date;
  // Asked between chunks: a stopped export leaves the rest of the bytes unread.
  std::stop_token stop;
  // A stream already copied once must be rewound to be staged again.
  bool copied = false;
  std::unique_ptr<Staged> staged;
  std::unique_ptr<Placer> placer;
  std::string placedName;
};

std::optional<ExportError> stage(StagedFileSystem& fileSystem, int folder, StagedMember& part, bool unnamed,
                                 bool folderLocked) {
  for (;;) {
    auto staged = std::make_unique<Staged>(fileSystem, folder);
    int error = staged->create(unnamed);
    // Where the file system has no unnamed files, stage under a temporary name.
    if (unnamed && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
      unnamed = false;
      continue;
    }
    if (error == 0 && part.source.stream) {
      // Staged again under a name, the stream must give its bytes again from the start.
      if (part.copied && !part.source.stream->rewind()) return ExportError::fromErrno(EOPNOTSUPP);
      part.copied = true;
      // The staged file goes with `staged`: a stream that fails halfway leaves no name behind.
      if (auto failed = copyStream(*part.source.stream, staged->fd(), part.stop)) return *failed;
    } else if (error == 0) {
      error = part.source.file >= 0 ? copyFile(fileSystem, part.source.file, part.source.size, staged->fd(), part.stop)
                                    : writeAll(staged->fd(), part.source.bytes.data(), part.source.bytes.size());
    }
    if (error == 0) {
      stamp(staged->fd(), part.date);
      // The bytes reach the disk before any name shows them.
      error = fileSystem.syncData(staged->fd());
    }
    if (error == ECANCELED) return ExportError::cancelled();
    if (error != 0) return ExportError::fromErrno(error);
    part.staged = std::move(staged);
    part.placer = std::make_unique<Placer>(fileSystem, folder, *part.staged, folderLocked);
    return std::nullopt;
  }
}

std::string nameAt(const std::string& fileName, int number) {
  return number == 0 ? fileName : ExportWriter::numberedName(fileName, number);
}

// Gives the staged part the name it has at `number`, staging it again under a temporary name
// where the file system cannot name an unnamed file. Done, Taken or Failed (with `failure`).
Placed placeAt(StagedFileSystem& fileSystem, int folder, StagedMember& part, int number, bool folderLocked,
               ExportError& failure) {
  std::string name = nameAt(part.fileName, number);
  for (;;) {
    int error = 0;
    switch (part.placer->place(name, error)) {
      case Placed::Done:
        part.placedName = name;
        return Placed::Done;
      case Placed::Taken:
        return Placed::Taken;
      case Placed::Restage:
        if (auto failed = stage(fileSystem, folder, part, false, folderLocked)) {
          failure = *failed;
          return Placed::Failed;
        }
        continue;
      case Placed::Failed:
        failure = ExportError::fromErrno(error);
        return Placed::Failed;
    }
  }
}

// Holds every name of the set at `number` in this process's registry: none of our own writers
// takes one of them meanwhile. Empty where one of them is being placed already.
std::vector<NamesBeingPlaced::Hold> holdNames(const FileIdentity& folder, const std::vector<StagedMember>& parts,
                                              int number) {
  std::vector<NamesBeingPlaced::Hold> holds;
  for (const StagedMember& part : parts) {
    auto hold = NamesBeingPlaced::hold(folder, nameAt(part.fileName, number));
    if (!hold) return {};
    holds.push_back(std::move(hold));
  }
  return holds;
}

// Places the staged parts under the first number free for them all; see writeTogether.
Result<std::vector<std::string>, ExportError> placeAll(StagedFileSystem& fileSystem, int folder,
                                                       const FileIdentity& folderIdentity,
                                                       std::vector<StagedMember>& parts, bool together) {
  for (int number = 0; number <= ExportWriter::kNumberedNames; ++number) {
    auto holds = holdNames(folderIdentity, parts, number);
    if (holds.empty()) continue;
    std::optional<FolderLock> lock;
    if (together) {
      // Every name of the set must be free before the first is given, or the set would be split.
      lock.emplace(fileSystem, folder);
      bool free = true;
      for (const StagedMember& part : parts) {
        auto existing = fileSystem.identify(folder, nameAt(part.fileName, number));
        if (existing) free = false;
        else if (existing.error() != ENOENT) return ExportError::fromErrno(existing.error());
        if (!free) break;
      }
      if (!free) continue;
    }
    ExportError failure;
    Placed first = placeAt(fileSystem, folder, parts.front(), number, together, failure);
    if (first == Placed::Taken) continue;
    if (first == Placed::Failed) return failure;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      Placed placed = placeAt(fileSystem, folder, parts[i], number, together, failure);
      if (placed == Placed::Failed) return failure;
      // Another process took the name since the check: this file alone goes on to a free number.
      for (int next = number + 1; placed == Placed::Taken && next <= ExportWriter::kNumberedNames; ++next) {
        auto hold = NamesBeingPlaced::hold(folderIdentity, nameAt(parts[i].fileName, next));
        if (!hold) continue;
        placed = placeAt(fileSystem, folder, parts[i], next, together, failure);
        if (placed == Placed::Failed) return failure;
      }
      if (placed != Placed::Done) return ExportError::fromErrno(EEXIST);
    }
    std::vector<std::string> names;
    for (const StagedMember& part : parts) names.push_back(part.placedName);
    return names;
  }
  return ExportError::fromErrno(EEXIST);
}

Result<std::vector<std::string>, ExportError> writeParts(StagedFileSystem& fileSystem, int folder,
                                                         std::vector<StagedMember>& parts,
                                                         const std::stop_token& stop = {}) {
  for (const StagedMember& part : parts) {
    if (!ExportWriter::isPlainFileName(part.fileName))
      return ExportError::described(ExportFailure::NotAFileName, EINVAL,
                                    TranslatableText(item_messages::kNotAFileName, {part.fileName}));
  }
  auto folderIdentity = fileSystem.identify(folder);
  if (!folderIdentity) return ExportError::fromErrno(folderIdentity.error());
  const bool together = parts.size() > 1;
  // Every file's bytes are on the disk before the first of the set is named.
  for (StagedMember& part : parts) {
    if (stop.stop_requested()) return ExportError::cancelled();
    if (auto failed = stage(fileSystem, folder, part, true, together)) return *failed;
  }
  // The last moment a stop is heard: once the first name is given, the set is placed whole, so a
  // Live Photo never leaves without its video. Until then the staged files are removed on return.
  if (stop.stop_requested()) return ExportError::cancelled();
  // A file staged again during the placing (under a name, where unnamed files cannot be named)
  // must not be stopped halfway through its set.
  for (StagedMember& part : parts) part.stop = {};
  return placeAll(fileSystem, folder, *folderIdentity, parts, together);
}

Result<std::string, ExportError> writeOne(StagedFileSystem& fileSystem, const std::filesystem::path& folder,
                                          const std::string& fileName, const Source& source,
                                          std::optional<TimePoint> modified) {
  if (!ExportWriter::isPlainFileName(fileName))
    return ExportError::described(ExportFailure::NotAFileName, EINVAL,
                                  TranslatableText(item_messages::kNotAFileName, {fileName}));
  auto opened = fileSystem.openFolder(folder);
  if (!opened) return ExportError::fromErrno(opened.error());
  std::vector<StagedMember> parts(1);
  parts[0].fileName = fileName;
  parts[0].source = source;
  parts[0].date = modified;
  auto names = writeParts(fileSystem, opened->get(), parts);
  if (!names) return names.error();
  return names->front();
}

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
  return writeOne(*fileSystem_, folder, fileName, Source{bytes, -1, bytes.size()}, modified);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     const ReadOnlyFile& file,
                                                     std::optional<TimePoint> modified) const {
  return writeOne(*fileSystem_, folder, fileName, Source{{}, file.descriptor(), file.size()}, modified);
}

Result<std::string, ExportError> ExportWriter::write(const std::filesystem::path& folder, const std::string& fileName,
                                                     ByteStream& stream, std::optional<TimePoint> modified) const {
  return writeOne(*fileSystem_, folder, fileName, Source{{}, -1, 0, &stream}, modified);
}

Result<std::vector<std::string>, ExportError> ExportWriter::writeTogether(const std::filesystem::path& folder,
                                                                          const std::filesystem::path& subFolder,
                                                                          const std::vector<File>& files,
                                                                          std::stop_token stop) const {
  if (files.empty()) return std::vector<std::string>{};
  if (stop.stop_requested()) return ExportError::cancelled();
  auto opened = fileSystem_->openFolder(folder);
  if (!opened) return ExportError::fromErrno(opened.error());
  FileDescriptor target = std::move(*opened);
  for (const auto& component : subFolder) {
    std::string name = component.string();
    if (!isPlainFileName(name))
      return ExportError::described(ExportFailure::NotAFileName, EINVAL,
                                    TranslatableText(item_messages::kNotAFolderName, {subFolder.string()}));
    auto inner = fileSystem_->openSubFolder(target.get(), name);
    if (!inner) return ExportError::fromErrno(inner.error());
    target = std::move(*inner);
  }
  // After the folders: the staged files are removed through them.
  std::vector<StagedMember> parts(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    StagedMember& part = parts[i];
    part.fileName = files[i].fileName;
    part.date = files[i].date;
    MediaContent* content = files[i].content;
    if (auto* file = content ? std::get_if<ReadOnlyFile>(content) : nullptr) {
      part.source = Source{{}, file->descriptor(), file->size()};
    } else if (auto* stream = content ? std::get_if<std::unique_ptr<ByteStream>>(content) : nullptr;
               stream && *stream) {
      part.source = Source{{}, -1, 0, stream->get()};
    } else if (auto* bytes = content ? std::get_if<Bytes>(content) : nullptr) {
      part.source = Source{*bytes, -1, bytes->size()};
    } else {
      return ExportError::noBytes(TranslatableText(item_messages::kNoDataFor, {files[i].fileName}));
    }
    part.stop = stop;
  }
  auto names = writeParts(*fileSystem_, target.get(), parts, stop);
  if (!names) return names.error();
  if (!subFolder.empty()) {
    for (std::string& name : *names) name = (subFolder / name).generic_string();
  }
  return names;
}

std::optional<ExportError> ExportWriter::syncFolder(const std::filesystem::path& folder) const {
  auto opened = fileSystem_->openFolder(folder);
  if (!opened) return ExportError::fromErrno(opened.error());
  if (int error = fileSystem_->syncFolder(opened->get())) return ExportError::fromErrno(error);
  return std::nullopt;
}

}  // namespace fotolode
