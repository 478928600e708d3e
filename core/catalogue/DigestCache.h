#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/DigestCacheFile.h"

namespace fotolode {

class BackupModel;

// Where the digests of each backup's photos are kept between runs, so that a second look at a
// device's backups reads no photo again: one file per backup in a folder of the user's cache
// (0700), each file 0600 and put in place whole by a rename, named after the backup's path. A file
// counts only for the backup its key names (its path, its catalogue files' sizes and dates, its
// date), and only for a photo whose path and size it gives; a file that is damaged, not ours, or
// made for another state of the backup is a miss. An encrypted backup's photos are never cached:
// their digests, and their names, would say what the encryption hides.
class DigestCache {
 public:
  explicit DigestCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // $XDG_CACHE_HOME/Fotolode/digests, or ~/.cache/Fotolode/digests; none without a home.
  static std::optional<std::filesystem::path> defaultFolder();

  const std::filesystem::path& folder() const { return folder_; }

  // The key of the backup as it stands now.
  static std::string keyOf(const BackupModel& backup);
  // The file kept for the backup; none where there is none that is sound, ours and of this key.
  std::optional<DigestCacheFile> load(const BackupModel& backup) const;
  // Keeps `file` (whose key must be the backup's) for the backup, replacing the one kept; false
  // where the folder cannot be made or written, which costs only the next look's time.
  bool store(const BackupModel& backup, const DigestCacheFile& file) const;
  // The file's path for the backup.
  std::filesystem::path fileFor(const BackupModel& backup) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace fotolode
