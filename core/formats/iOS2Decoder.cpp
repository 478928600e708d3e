/*
 * Builds photo records from a folder where a manifest entry has either an info file beside a data
 * file, or one property list holding both path and bytes. loadContents() walks the manifest's
 * home-domain entries, fills a file model from whichever form is found and lets recordOf() decide
 * whether it becomes a record. Entries without readable metadata or a path are skipped, and the
 * rest are published together at the end.
 */
#include "formats/iOS2Decoder.h"

#include "formats/LegacyManifest.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/FileAttributes.h"
#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

constexpr std::string_view kMdbackupExtension = ".mdbackup";

// Gives a value only for a dictionary, so callers may dereference asDictionary() on the result
// unchecked.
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

}  // namespace

void iOS2Decoder::loadContents() {
  LegacyManifest manifest = LegacyManifest::read(backupPath_);
  outcome_ = manifest.outcome();

  // One listing of the folder answers every name in another letter case, here and in later reads.
  CaseInsensitiveFolder folder(backupPath_);
  std::vector<MediaRecord> records;
  for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain("HomeDomain")) {
    BackupFileModel file;
    file.setBackupFolder(backupPath_);
    // An info file that is missing, unreadable or not a dictionary sends the entry to the mdbackup
    // form. Key ab12 is tried as ab12.mdinfo, then ab12.mdbackup.
    std::optional<PropertyList> metadata = dictionaryAt(backupPath_, folder.entryName(*entry.key + ".mdinfo"));
    // An mdbackup record holds its bytes itself; the file it names is the property list around them.
    const bool holdsItsOwnBytes = !metadata;
    if (metadata) {
      std::string dataName = *entry.key + ".mddata";
      auto dataEntry = folder.entryName(dataName);
      file.setModificationDate(modificationTimeAt(backupPath_, dataEntry));
      file.setBackupFileName(std::move(dataName));
      file.setBackupFileEntry(std::move(dataEntry));
    } else {
      std::string backupName = *entry.key + std::string(kMdbackupExtension);
      auto backupEntry = folder.entryName(backupName);
      file.setModificationDate(modificationTimeAt(backupPath_, backupEntry));
      file.setBackupFileName(std::move(backupName));
      // Both reads through the entry name must come before it is moved into the file model.
      metadata = dictionaryAt(backupPath_, backupEntry);
      file.setBackupFileEntry(std::move(backupEntry));
    }
    if (!metadata) continue;

    const std::string* devicePath = metadata->stringForKey("Path");
    if (!devicePath) continue;
    file.setPath(*devicePath);
    if (holdsItsOwnBytes) {
      auto& values = *metadata->asDictionary();
      auto data = values.find("Data");
      // Without a Data value of the data type the file goes on with no bytes set.
      if (data != values.end() && data->second.asData()) file.setData(std::move(*data->second.asData()));
    }
    if (auto record = recordOf(std::move(file))) records.push_back(std::move(*record));
  }
  publishNewestFirst(std::move(records));
}

}  // namespace fotolode
