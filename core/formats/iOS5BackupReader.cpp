#include "formats/iOS5BackupReader.h"

#include "formats/iOS5MBDBReader.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

iOS5BackupReader::iOS5BackupReader(std::filesystem::path backupFolderPath)
    : backupFolderPath_(std::make_shared<const std::filesystem::path>(std::move(backupFolderPath))) {}

const iOS5BackupReader::Catalogue& iOS5BackupReader::records() {
  if (built_) return records_;
  built_ = true;
  auto mbdbPath = CaseInsensitiveLookup::find(*backupFolderPath_, "Manifest.mbdb");
  if (!mbdbPath) return records_;
  iOS5MBDBReader mbdb(*mbdbPath);
  while (auto record = mbdb.nextEntry()) {
    // Directories and files without content have nothing to give.
    if (record->filelength() == 0) continue;
    addBackupRowToRecords(std::move(*record));
  }
  lastList_ = nullptr;
  return records_;
}

void iOS5BackupReader::addBackupRowToRecords(RecordDictionary record) {
  record.setBackupFolder(backupFolderPath_);
  if (lastList_ == nullptr || lastList_->front().domain() != record.domain()) {
    lastList_ = &records_[record.domain()];
  }
  lastList_->push_back(std::move(record));
}

}  // namespace fotolode
