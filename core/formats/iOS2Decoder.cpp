#include "formats/iOS2Decoder.h"

#include "formats/LegacyManifest.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/FileAttributes.h"
#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

constexpr std::string_view kMdbackupExtension = ".mdbackup";

std::optional<PropertyList> dictionaryAt(const std::filesystem::path& folder, const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  auto contents = PropertyListReader::readFileBeneath(folder, *entry);
  if (!contents || !contents->asDictionary()) return std::nullopt;
  return std::move(*contents);
}

std::optional<TimePoint> modificationTimeAt(const std::filesystem::path& folder,
                                            const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  auto attributes = FileAttributes::ofPathBeneath(folder, *entry);
  if (!attributes) return std::nullopt;
  return attributes->modificationTime;
}

// An mdbackup record holds its bytes itself; the file it names is the property list around them.
bool holdsItsOwnBytes(const BackupFileModel& record) {
  return std::string_view(record.backupFileName()).ends_with(kMdbackupExtension);
}

}  // namespace

void iOS2Decoder::loadContents() {
  LegacyManifest manifest = LegacyManifest::read(backupPath_);
  outcome_ = manifest.outcome();

  // One listing of the folder answers every name in another letter case, here and in later reads.
  CaseInsensitiveFolder folder(backupPath_);
  std::vector<BackupFileModel> records;
  for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain("HomeDomain")) {
    BackupFileModel record;
    record.setBackupFolder(backupPath_);
    std::optional<PropertyList> metadata = dictionaryAt(backupPath_, folder.entryName(*entry.key + ".mdinfo"));
    if (metadata) {
      std::string dataName = *entry.key + ".mddata";
      auto dataEntry = folder.entryName(dataName);
      record.setModificationDate(modificationTimeAt(backupPath_, dataEntry));
      record.setBackupFileName(std::move(dataName));
      record.setBackupFileEntry(std::move(dataEntry));
    } else {
      std::string backupName = *entry.key + std::string(kMdbackupExtension);
      auto backupEntry = folder.entryName(backupName);
      record.setModificationDate(modificationTimeAt(backupPath_, backupEntry));
      record.setBackupFileName(std::move(backupName));
      metadata = dictionaryAt(backupPath_, backupEntry);
      record.setBackupFileEntry(std::move(backupEntry));
    }
    if (!metadata) continue;

    const std::string* devicePath = metadata->stringForKey("Path");
    if (!devicePath || !BackupFileModel::hasPhotoExtension(*devicePath)) continue;
    record.setPath(*devicePath);
    if (holdsItsOwnBytes(record)) {
      // Moved, not copied: these bytes stay for the decoder's life, and a second copy of every
      // photo would double the load's peak.
      auto& values = *metadata->asDictionary();
      auto data = values.find("Data");
      if (data != values.end() && data->second.asData()) record.setData(std::move(*data->second.asData()));
    }
    records.push_back(std::move(record));
  }
  fileSystem_.emplace(std::move(records));
}

std::optional<Bytes> iOS2Decoder::dataForFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  if (found->data()) return *found->data();
  if (holdsItsOwnBytes(*found)) return std::nullopt;
  return found->readBackupFile();
}

std::optional<std::uint64_t> iOS2Decoder::sizeOfFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found) return std::nullopt;
  if (found->data()) return found->data()->size();
  if (holdsItsOwnBytes(*found)) return std::nullopt;
  return found->backupFileSize();
}

// Only an mddata file holds exactly the photo; mdbackup bytes were kept in memory by the load.
std::optional<ReadOnlyFile> iOS2Decoder::openFileAtPath(const std::string& uniquePath) const {
  const BackupFileModel* found = record(uniquePath);
  if (!found || found->data() || holdsItsOwnBytes(*found)) return std::nullopt;
  return found->openBackupFile();
}

}  // namespace fotolode
