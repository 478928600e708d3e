#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"
#include "platform/TimePoint.h"

namespace fotolode {

// One backed-up file of the iOS 2 and iOS 3 layouts: where it lived on the device and which file
// of the backup folder holds its bytes (or the bytes themselves, when the record carries them).
class BackupFileModel {
 public:
  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }

  const std::filesystem::path& backupFolder() const { return backupFolder_; }
  void setBackupFolder(std::filesystem::path folder) { backupFolder_ = std::move(folder); }

  const std::string& backupFileName() const { return backupFileName_; }
  void setBackupFileName(std::string name) { backupFileName_ = std::move(name); }

  // The folder's own spelling of the backup file's name, as a load found it in its one listing of
  // the folder, or none when the load found no such file. Once set, reads use it and look nothing
  // up; unset, each read looks the name up ignoring case, which may list the folder.
  void setBackupFileEntry(std::optional<std::string> entry) {
    backupFileEntry_ = std::move(entry);
    entryKnown_ = true;
  }

  // The backup folder joined with the device path. Computed on the first request and kept, so later
  // changes of the folder or the path leave it as it was. The first request mutates the record: the
  // decoders make it while loading, before the record is shared between threads.
  const std::string& uniquePath() const;

  const std::optional<TimePoint>& modificationDate() const { return modificationDate_; }
  void setModificationDate(std::optional<TimePoint> date) { modificationDate_ = date; }

  const std::optional<Bytes>& data() const { return data_; }
  void setData(std::optional<Bytes> data) { data_ = std::move(data); }
  // The bytes, moved out of the record.
  std::optional<Bytes> takeData() { return std::exchange(data_, std::nullopt); }

  // The bytes of the backup file that holds this file, and its size from the file system without
  // reading it; none when it is missing or not a plain file. The name is matched ignoring case.
  // Neither follows a symbolic link.
  std::optional<Bytes> readBackupFile() const;
  std::optional<std::uint64_t> backupFileSize() const;
  // The entry the two above read: the one the load found, or else a lookup ignoring case.
  std::optional<std::string> backupFileEntry() const;
  // That file opened for reading, or none.
  std::optional<ReadOnlyFile> openBackupFile() const;

 private:
  std::string path_;
  std::filesystem::path backupFolder_;
  std::string backupFileName_;
  std::optional<std::string> backupFileEntry_;
  bool entryKnown_ = false;
  mutable std::optional<std::string> uniquePath_;
  std::optional<TimePoint> modificationDate_;
  std::optional<Bytes> data_;
};

}  // namespace fotolode
