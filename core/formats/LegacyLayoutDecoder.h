#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupFileModel.h"
#include "formats/MediaRecord.h"

namespace fotolode {

// What the iOS 2 and iOS 3 layouts share: each reads its manifest into backup file records, each
// naming the file of the backup folder that holds its bytes or carrying them itself, and keeps its
// photos newest first. A layout's decoder reads the records in loadContents(); which of them are
// items, and how their bytes are reached, is decided here.
class LegacyLayoutDecoder : public BackupDecoderDelegate {
 public:
  LoadOutcome loadOutcome() const override { return outcome_; }

 protected:
  explicit LegacyLayoutDecoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  // The media record of a backed-up file, when the layout's rule makes it an item; none for a file
  // that is no item. Bytes the record carries are moved, not copied: they stay for the decoder's
  // life, and a second copy of every photo would double the load's peak. A record that names an
  // mdbackup file but carries no bytes gives none, since that file is a property list around them.
  static std::optional<MediaRecord> recordOf(BackupFileModel file);

  // Orders the records by date, newest first (records of equal date keep their order and records
  // without a date go last), and publishes them.
  void publishNewestFirst(std::vector<MediaRecord> records);

  std::filesystem::path backupPath_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
