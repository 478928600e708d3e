#pragma once

#include <filesystem>

#include "catalogue/BackupDecoderDelegate.h"

namespace fotolode {

// Placeholder until the layout reader lands: lists no photos.
class iOS5Decoder final : public BackupDecoderDelegate {
 public:
  explicit iOS5Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

  std::optional<Bytes> dataForFileAtPath(const std::string&) const override { return std::nullopt; }
  const std::vector<std::string>& imageFilePaths() override { return imageFilePaths_; }
  void loadContents() override {}
  bool encrypted() const override { return false; }

 private:
  std::filesystem::path backupPath_;
  std::vector<std::string> imageFilePaths_;
};

}  // namespace fotolode
