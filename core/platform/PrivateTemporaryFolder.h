#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"
#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// A folder of this user's alone (0700, in the first usable folder TemporaryFolderChoice offers,
// never inside `awayFrom`) for files that a reader must find by name beside each other, as SQLite
// finds a database's -wal log. Its files are 0600, made only through the folder's descriptor and
// never over an existing name. The folder and what it holds go when the object goes, and at exit
// and on the signals TemporaryFileCleanup handles.
class PrivateTemporaryFolder {
 public:
  static Result<PrivateTemporaryFolder, std::string> create(const std::filesystem::path& awayFrom = {});

  PrivateTemporaryFolder(PrivateTemporaryFolder&& other) noexcept;
  PrivateTemporaryFolder& operator=(PrivateTemporaryFolder&& other) noexcept;
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;
  ~PrivateTemporaryFolder();

  const std::filesystem::path& path() const { return path_; }
  // A new file of that plain name, open for writing; the reason in plain words where it cannot be.
  Result<FileDescriptor, std::string> createFile(std::string_view name);
  // Removes the folder and its files now.
  void remove();

 private:
  PrivateTemporaryFolder(std::filesystem::path path, FileDescriptor folder, std::size_t slot)
      : path_(std::move(path)), folder_(std::move(folder)), slot_(slot) {}

  std::filesystem::path path_;
  FileDescriptor folder_;
  std::optional<std::size_t> slot_;
  std::vector<std::string> names_;
};

}  // namespace fotolode
