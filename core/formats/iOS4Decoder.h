#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/MBDBXReader.h"
#include "formats/PhotoIndex.h"

namespace fotolode {

// The photos of a backup made on iOS 4: the "MediaDomain" files (links count as files) whose
// paths end in png or jpg, oldest first by modification date. An encrypted backup keeps each
// photo's key in its record and its class keys in the keybag of Manifest.plist; the catalogue
// itself is not encrypted, so an unlock changes which bytes are handed out, not which photos.
class iOS4Decoder final : public BackupDecoderDelegate {
 public:
  // Reads nothing.
  explicit iOS4Decoder(std::filesystem::path backupPath);
  ~iOS4Decoder() override;

  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const override;
  const std::vector<std::string>& imageFilePaths() override;
  void loadContents() override;
  bool encrypted() const override { return encrypted_; }
  LoadOutcome loadOutcome() const override { return outcome_; }
  // The record's first stamp.
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const override;
  // In an unlocked backup, the catalogue's size of a file whose encrypted file can hold it.
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;
  // None once unlocked: the file holds the encrypted bytes.
  std::optional<ReadOnlyFile> openFileAtPath(const std::string& uniquePath) const override;
  // Once unlocked, the photo's file decrypted as it is read; none before, or where the file or
  // its key is missing.
  std::unique_ptr<ByteStream> openStreamAtPath(const std::string& uniquePath) const override;
  bool canUnlock() const override { return true; }
  // Never asks for a new load: Manifest.mbdb is not encrypted.
  bool unlockWithKeys(std::shared_ptr<const BackupKeys> keys) override;
  bool unlocked() const override { return currentKeys() != nullptr; }

  // The catalogue, built on first use.
  MBDBXReader& reader();

 private:
  // The last photo row with this unique path, or none.
  const MBDBXRow* photoAtPath(const std::string& uniquePath) const;
  std::shared_ptr<const BackupKeys> currentKeys() const;

  std::filesystem::path backupPath_;
  std::unique_ptr<MBDBXReader> reader_;
  std::optional<PhotoIndex<MBDBXRow>> photos_;
  bool encrypted_ = false;
  LoadOutcome outcome_;
  // Set once by an unlock, read by every thread that reads a photo.
  mutable std::mutex keysMutex_;
  std::shared_ptr<const BackupKeys> keys_;
};

}  // namespace fotolode
