#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupFileSystem.h"
#include "platform/PropertyList.h"

namespace fotolode {

// Backups of iOS 3: manifest.plist lists every backed-up file under a key; the key's mdinfo file
// holds its metadata, with the device path in a nested "Metadata" property list, and its mddata
// file holds its bytes. The photos are the "MediaDomain" files whose path ends in jpg or png,
// dated by the manifest's "ModificationTime".
class iOS3Decoder final : public BackupDecoderDelegate {
 public:
  explicit iOS3Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const override;
  const std::vector<std::string>& imageFilePaths() override;
  void loadContents() override;
  bool encrypted() const override { return encrypted_; }
  // The outcome of reading manifest.plist: the layout's only catalogue. A listed entry whose mdinfo
  // file is missing is one file lost, not a catalogue that cannot be read, and is skipped as before.
  LoadOutcome loadOutcome() const override { return outcome_; }
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const override;
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;

  // The photo records, newest first; none until loaded.
  const std::vector<BackupFileModel>* fileSystem() const { return fileSystem_ ? &fileSystem_->records() : nullptr; }

  // The device path an mdinfo property list gives: "Path" of the property list encoded in its
  // "Metadata" value.
  static std::optional<std::string> devicePathOfMdinfo(const PropertyList& mdinfo);

 private:
  std::optional<BackupFileSystem> fileSystem_;
  std::filesystem::path backupPath_;
  bool encrypted_ = false;
  LoadOutcome outcome_;
};

}  // namespace fotolode
