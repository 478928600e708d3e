/*
 * Locates the backup-folder file that holds a record's bytes, then reads, opens or measures it.
 * Each of the three asks backupFileEntry for the name first and reaches the file beneath the
 * folder by it; a failure at either step gives none.
 */
#include "formats/BackupFileModel.h"

#include "formats/UniquePath.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileAttributes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

std::optional<std::string> BackupFileModel::backupFileEntry() const {
  // A load that found no such file also ends here, with none and no second search.
  if (entryKnown_) return backupFileEntry_;
  auto path = CaseInsensitiveLookup::find(backupFolder_, backupFileName_);
  if (!path) return std::nullopt;
  return path->filename().string();
}

std::optional<Bytes> BackupFileModel::readBackupFile() const {
  auto entry = backupFileEntry();
  if (!entry) return std::nullopt;
  auto contents = ReadOnlyFile::readAllBeneath(backupFolder_, *entry);
  if (!contents) return std::nullopt;
  return std::move(contents->bytes);
}

std::optional<ReadOnlyFile> BackupFileModel::openBackupFile() const {
  auto entry = backupFileEntry();
  if (!entry) return std::nullopt;
  auto file = ReadOnlyFile::openBeneath(backupFolder_, *entry);
  if (!file) return std::nullopt;
  return std::move(*file);
}

std::optional<std::uint64_t> BackupFileModel::backupFileSize() const {
  auto entry = backupFileEntry();
  if (!entry) return std::nullopt;
  auto attributes = FileAttributes::ofPathBeneath(backupFolder_, *entry);
  // A directory or other special entry gives none rather than a size.
  if (!attributes || attributes->type != FileType::Regular) return std::nullopt;
  return attributes->size;
}

const std::string& BackupFileModel::uniquePath() const {
  // The qualifier picks the free function, which the member of the same name would otherwise hide.
  if (!uniquePath_) uniquePath_ = fotolode::uniquePath(backupFolder_, path_);
  return *uniquePath_;
}

}  // namespace fotolode
