#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/MediaRecord.h"

namespace fotolode {

// What the iOS 2 and iOS 3 layouts share: each keeps its photos newest first, and the record of a
// photo names the file of the backup folder that holds its bytes, or carries them itself. A
// layout's decoder finds the records in loadContents() and publishes them here.
class LegacyLayoutDecoder : public BackupDecoderDelegate {
 public:
  LoadOutcome loadOutcome() const override { return outcome_; }

 protected:
  explicit LegacyLayoutDecoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  // A record of a file found by the load, when the layout's rule makes it an item: its path on the
  // device, the folder's own spelling of the file that holds its bytes (none when the load found
  // no such file) and its date. None for a file that is no item.
  std::optional<MediaRecord> recordOf(const std::string& devicePath, const std::optional<std::string>& entry,
                                      std::optional<TimePoint> date) const;

  // Orders the records by date, newest first (records of equal date keep their order and records
  // without a date go last), and publishes them.
  void publishNewestFirst(std::vector<MediaRecord> records);

  std::filesystem::path backupPath_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
