#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/RecordDictionary.h"

namespace fotolode {

// The catalogue of an iOS 5 or later backup: every backed-up file with content, grouped by domain
// in Manifest.mbdb order (or Manifest.db order, where the folder has no Manifest.mbdb), each record completed with "filename" (its content file) and
// "uniquePath" (its identity in the rest of the system).
class iOS5BackupReader {
 public:
  using Catalogue = std::unordered_map<std::string, std::vector<RecordDictionary>>;

  // Reads nothing yet.
  explicit iOS5BackupReader(std::filesystem::path backupFolderPath);

  // Built from Manifest.mbdb on the first call and kept; the file's buffer is let go once built.
  // Unless records are added, they do not move afterwards.
  const Catalogue& records();

  // Gives the record its "uniquePath" (and "filename") and appends it to its domain's list.
  void addBackupRowToRecords(RecordDictionary record);

  const std::filesystem::path& backupFolderPath() const { return *backupFolderPath_; }

  // Whether the catalogue came from Manifest.db (backups since iOS 10) rather than Manifest.mbdb.
  // It then holds the Camera Roll originals alone: the regular files under Media/DCIM/.
  bool fromManifestDatabase() const { return fromManifestDatabase_; }

 private:
  void readManifestDatabase();

  // Shared with every kept record, which derives its unique path from it.
  std::shared_ptr<const std::filesystem::path> backupFolderPath_;
  Catalogue records_;
  bool built_ = false;
  bool fromManifestDatabase_ = false;
  // Real catalogues list a domain's files together; this spares a hash lookup per record.
  std::vector<RecordDictionary>* lastList_ = nullptr;
};

}  // namespace fotolode
