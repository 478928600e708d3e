#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/MBDBXReader.h"
#include "formats/PhotoIndex.h"

namespace fotolode {

// The photos of a backup made on iOS 4: the "MediaDomain" files (links count as files) whose
// paths end in png or jpg, oldest first by modification date.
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
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const override;
  std::optional<ReadOnlyFile> openFileAtPath(const std::string& uniquePath) const override;

  // The catalogue, built on first use.
  MBDBXReader& reader();

 private:
  // The last photo row with this unique path, or none.
  const MBDBXRow* photoAtPath(const std::string& uniquePath) const;

  std::filesystem::path backupPath_;
  std::unique_ptr<MBDBXReader> reader_;
  std::optional<PhotoIndex<MBDBXRow>> photos_;
  bool encrypted_ = false;
  LoadOutcome outcome_;
};

}  // namespace fotolode
