#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupFileSystem.h"

namespace fotolode {

// Backups of iOS 1 and 2: manifest.plist lists every backed-up file under a key; the key's
// mdbackup property list holds the device path and the bytes together, or else an mdinfo property
// list (device path at its top level) and an mddata file hold them apart, and the pair wins when
// both exist. The photos are the "HomeDomain" files whose path ends in jpg or png, dated by the
// modification time of the file that holds their bytes. This layout knows no encryption.
class iOS2Decoder final : public BackupDecoderDelegate {
 public:
  explicit iOS2Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const override;
  const std::vector<std::string>& imageFilePaths() override;
  // Reads every "HomeDomain" mdbackup file in full, photo or not, since the path lies beside the
  // bytes; only the photos' bytes are kept.
  void loadContents() override;
  bool encrypted() const override { return false; }
  // The outcome of reading manifest.plist, which this layout keeps as iOS 3 does: without it there
  // is no list of files, whatever mdbackup or mdinfo files lie in the folder (their names are keys
  // that only the manifest gives). A listed entry whose files are missing is one file lost, not a
  // catalogue that cannot be read, and is dropped as before.
  LoadOutcome loadOutcome() const override { return outcome_; }
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const override;
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;

  // The photo records, newest first; none until loaded.
  const std::vector<BackupFileModel>* fileSystem() const { return fileSystem_ ? &fileSystem_->records() : nullptr; }

 private:
  std::optional<BackupFileSystem> fileSystem_;
  std::filesystem::path backupPath_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
