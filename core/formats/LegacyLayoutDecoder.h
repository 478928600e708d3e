#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupFileSystem.h"

namespace fotolode {

// What the iOS 2 and iOS 3 layouts share once their manifest is read: a list of backup file
// records, newest first, each naming the file in the folder that holds its photo's bytes.
// A layout's decoder builds the records in loadContents(); everything else is answered here.
class LegacyLayoutDecoder : public BackupDecoderDelegate {
 public:
  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const override;
  const std::vector<std::string>& imageFilePaths() override;
  LoadOutcome loadOutcome() const override { return outcome_; }
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const override;
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;
  std::optional<ReadOnlyFile> openFileAtPath(const std::string& uniquePath) const override;

  // The photo records, newest first; none until loaded.
  const std::vector<BackupFileModel>* fileSystem() const { return fileSystem_ ? &fileSystem_->records() : nullptr; }

 protected:
  explicit LegacyLayoutDecoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  // The record of a photo, or none (unknown path, or not loaded).
  const BackupFileModel* record(const std::string& uniquePath) const {
    return fileSystem_ ? fileSystem_->find(uniquePath) : nullptr;
  }

  std::optional<BackupFileSystem> fileSystem_;
  std::filesystem::path backupPath_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
