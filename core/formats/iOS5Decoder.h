#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/PhotoIndex.h"
#include "formats/iOS5BackupReader.h"

namespace fotolode {

// The Camera Roll photos of a backup made on iOS 5 or later: the "CameraRollDomain" files of the
// catalogue whose paths end in png or jpg, in catalogue order. Backups since iOS 10 keep their
// catalogue in Manifest.db instead; their photos are the regular files under Media/DCIM/ ending in
// jpg, png or heic (derived copies under Media/PhotoData/ are not the photos people mean).
class iOS5Decoder final : public BackupDecoderDelegate {
 public:
  // Reads nothing.
  explicit iOS5Decoder(std::filesystem::path backupPath);
  ~iOS5Decoder() override;

  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const override;
  const std::vector<std::string>& imageFilePaths() override;
  void loadContents() override;
  bool encrypted() const override { return encrypted_; }
  LoadOutcome loadOutcome() const override { return outcome_; }
  // The record's first stamp.
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const override;
  // In an unlocked backup, the catalogue's size of a file whose encrypted file can hold it.
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;
  // None once unlocked: the file holds the encrypted bytes, and the export then asks for the
  // decrypted ones in memory.
  std::optional<ReadOnlyFile> openFileAtPath(const std::string& uniquePath) const override;
  bool canUnlock() const override { return true; }
  bool unlockWithKeys(std::shared_ptr<const BackupKeys> keys) override;
  bool unlocked() const override { return currentKeys() != nullptr; }

  // The catalogue, created on first use.
  iOS5BackupReader& reader();

 private:
  // The last photo record with this unique path, or none.
  const RecordDictionary* photoAtPath(const std::string& uniquePath) const;
  std::shared_ptr<const BackupKeys> currentKeys() const;

  std::filesystem::path backupPath_;
  std::unique_ptr<iOS5BackupReader> reader_;
  std::optional<PhotoIndex<RecordDictionary>> photos_;
  bool encrypted_ = false;
  LoadOutcome outcome_;
  // Set once by an unlock, read by every thread that reads a photo.
  mutable std::mutex keysMutex_;
  std::shared_ptr<const BackupKeys> keys_;
};

}  // namespace fotolode
