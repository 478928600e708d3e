#include "formats/LegacyLayoutDecoder.h"

namespace fotolode {

const std::vector<std::string>& LegacyLayoutDecoder::imageFilePaths() {
  if (!fileSystem_) loadContents();
  return fileSystem_->uniquePaths();
}

std::optional<Bytes> LegacyLayoutDecoder::dataForFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  return found->readBackupFile();
}

std::optional<TimePoint> LegacyLayoutDecoder::dateForFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  return found->modificationDate();
}

std::optional<std::uint64_t> LegacyLayoutDecoder::sizeOfFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  return found->backupFileSize();
}

std::optional<ReadOnlyFile> LegacyLayoutDecoder::openFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  return found->openBackupFile();
}

}  // namespace fotolode
