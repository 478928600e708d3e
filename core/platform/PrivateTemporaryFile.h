#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// A file for data that must touch a disk but nobody else: a decrypted catalogue. It has no name
// (O_TMPFILE, or, where the file system cannot make one, a name of 128 random bits removed as soon
// as the file is open), so no other user can open, rename or replace it, and nothing of it is
// left however the program ends: the kernel frees it with its last descriptor, also on SIGKILL or
// a crash. Mode 0600 all the same. It is reached through its descriptor alone; path() is this
// process's name for that descriptor, for a reader such as SQLite that wants a name.
//
// It goes in the first usable folder that TemporaryFolderChoice offers, never inside `awayFrom`
// (the backup being read).
class PrivateTemporaryFile {
 public:
  // `fileName` labels the file in messages (and in the instant its fallback name exists). The
  // reason in plain words when no folder can hold it.
  static Result<PrivateTemporaryFile, std::string> create(std::string_view fileName,
                                                          const std::filesystem::path& awayFrom = {});

  PrivateTemporaryFile(PrivateTemporaryFile&& other) noexcept = default;
  PrivateTemporaryFile& operator=(PrivateTemporaryFile&& other) noexcept = default;
  PrivateTemporaryFile(const PrivateTemporaryFile&) = delete;
  PrivateTemporaryFile& operator=(const PrivateTemporaryFile&) = delete;
  ~PrivateTemporaryFile() = default;

  // "/proc/self/fd/N".
  std::filesystem::path path() const;
  int descriptor() const { return fd_.get(); }
  // The temporary folder that holds the file's storage, for messages.
  const std::filesystem::path& folder() const { return folder_; }

  // Appends bytes to the file; false, with the reason, on a failed write.
  bool write(ByteView bytes, std::string& reason);
  // Ends writing; the file stays, readable through its descriptor, until the object goes.
  void closeForWriting() { writing_ = false; }

 private:
  PrivateTemporaryFile(std::filesystem::path folder, std::string label, FileDescriptor fd)
      : folder_(std::move(folder)), label_(std::move(label)), fd_(std::move(fd)) {}

  std::filesystem::path folder_;
  std::string label_;
  FileDescriptor fd_;
  bool writing_ = true;
};

}  // namespace fotolode
