#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/FileDescriptor.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

// The sizes and bytes of many content files of one backup, each as contentFileSize and
// openContentFile give them, for one pass over a list: a listing of a million photos must not
// resolve a path from the backup folder down for each of them. Each sub-folder is opened beneath
// the backup once, without following a link on the way (see BeneathFolder), and each file is then
// looked at in its folder's handle without following a link at the file either. The folders stay
// open only while this lives, so keep it for a pass, not for as long as the backup is shown (a
// drive with open folders cannot be unmounted). Several threads may use one at once.
class ContentFolders {
 public:
  // Folders kept open at most; names in further folders are looked up from the backup folder.
  static constexpr std::size_t kMostOpenFolders = 512;

  explicit ContentFolders(std::filesystem::path backupFolder);
  ContentFolders(ContentFolders&& other) noexcept;

  // The size of the regular file `name` (relative to the backup, maybe through a sub-folder);
  // none where it is missing, not a regular file, a link, or reached through a link.
  std::optional<std::uint64_t> sizeOf(const std::string& name);
  // The same file opened for reading, refused in the same cases.
  Result<ReadOnlyFile, FileReadError> open(const std::string& name);

 private:
  // Heterogeneous lookup, so that finding a folder's handle builds no string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  // Where a name's folder is open: its handle and the file's plain name, which points into `name`
  // (its end is the end of `name`, so it is terminated). None where the folder did not open or the
  // name is no plain name; `fallback` where past the most folders kept open.
  struct Place {
    int folder = -1;
    const char* leaf = nullptr;
    bool fallback = false;
  };
  std::optional<Place> placeOf(const std::string& name);

  // The folder of that relative name ("" for the backup folder), opened beneath the backup.
  std::optional<FileDescriptor> openFolder(const std::string& relative) const;

  std::filesystem::path backupFolder_;
  std::mutex mutex_;
  // None for a folder that did not open, so that it is tried only once. Entries never move, so a
  // handle found under the lock may be used after it.
  std::unordered_map<std::string, std::optional<FileDescriptor>, NameHash, std::equal_to<>> folders_;
};

}  // namespace fotolode
