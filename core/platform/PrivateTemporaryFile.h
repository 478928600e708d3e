#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// A file only this user can read (0600), alone in a folder only this user can enter (0700) under
// the user's temporary folder, for data that must touch a disk but nobody else: a decrypted
// catalogue. Both go when the object goes, when the program exits, and on SIGINT, SIGTERM or
// SIGHUP (see TemporaryFileCleanup).
class PrivateTemporaryFile {
 public:
  // The reason in plain words when the folder or the file cannot be made.
  static Result<PrivateTemporaryFile, std::string> create(std::string_view fileName);

  PrivateTemporaryFile(PrivateTemporaryFile&& other) noexcept;
  PrivateTemporaryFile& operator=(PrivateTemporaryFile&& other) noexcept;
  PrivateTemporaryFile(const PrivateTemporaryFile&) = delete;
  PrivateTemporaryFile& operator=(const PrivateTemporaryFile&) = delete;
  ~PrivateTemporaryFile();

  const std::filesystem::path& path() const { return file_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Appends bytes to the file; false, with the reason, on a failed write.
  bool write(ByteView bytes, std::string& reason);
  // Ends writing; the file stays until the object goes.
  void closeForWriting() { fd_.reset(); }

 private:
  PrivateTemporaryFile(std::filesystem::path folder, std::filesystem::path file, FileDescriptor fd, std::size_t slot)
      : folder_(std::move(folder)), file_(std::move(file)), fd_(std::move(fd)), slot_(slot) {}
  void removeNow();

  std::filesystem::path folder_;
  std::filesystem::path file_;
  FileDescriptor fd_;
  std::optional<std::size_t> slot_;
};

}  // namespace fotolode
