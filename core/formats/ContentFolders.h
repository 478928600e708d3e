#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileDescriptor.h"

namespace fotolode {

// The sizes of many content files of one backup, each as contentFileSize gives it, for one pass
// over a list: a listing of a million photos must not resolve a path from the backup folder down
// for each of them. Each sub-folder is opened beneath the backup once, without following a link
// on the way (see BeneathFolder), and each file is then looked at in its folder's handle without
// following a link at the file either. The folders stay open only while this lives, so keep it
// for a pass, not for as long as the backup is shown (a drive with open folders cannot be
// unmounted). One thread at a time.
class ContentFolders {
 public:
  // Folders kept open at most; names in further folders are looked up from the backup folder.
  static constexpr std::size_t kMostOpenFolders = 512;

  explicit ContentFolders(std::filesystem::path backupFolder);

  // The size of the regular file `name` (relative to the backup, maybe through a sub-folder);
  // none where it is missing, not a regular file, a link, or reached through a link.
  std::optional<std::uint64_t> sizeOf(const std::string& name);

 private:
  // The folder of that relative name ("" for the backup folder), opened beneath the backup.
  std::optional<FileDescriptor> openFolder(const std::string& relative) const;

  std::filesystem::path backupFolder_;
  // None for a folder that did not open, so that it is tried only once.
  std::unordered_map<std::string, std::optional<FileDescriptor>> folders_;
};

}  // namespace fotolode
