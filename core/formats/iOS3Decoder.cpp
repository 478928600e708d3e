#include "formats/iOS3Decoder.h"

#include "formats/LegacyManifest.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/PropertyListReader.h"

namespace fotolode {

std::optional<std::string> iOS3Decoder::devicePathOfMdinfo(const PropertyList& mdinfo) {
  const PropertyList* metadata = mdinfo.get("Metadata");
  if (!metadata || !metadata->asData()) return std::nullopt;
  auto contents = PropertyListReader::parse(*metadata->asData());
  if (!contents) return std::nullopt;
  const std::string* path = contents->stringForKey("Path");
  if (!path) return std::nullopt;
  return *path;
}

void iOS3Decoder::loadContents() {
  LegacyManifest manifest = LegacyManifest::read(backupPath_);
  outcome_ = manifest.outcome();
  encrypted_ = manifest.encrypted();

  // Only the mdinfo files are opened here; an mddata file is first read when its photo is asked for.
  // One listing of the folder answers every name in another letter case, here and in later reads.
  CaseInsensitiveFolder folder(backupPath_);
  std::vector<MediaRecord> records;
  for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain("MediaDomain")) {
    auto mdinfoEntry = folder.entryName(*entry.key + ".mdinfo");
    if (!mdinfoEntry) continue;
    auto mdinfo = PropertyListReader::readFileBeneath(backupPath_, *mdinfoEntry);
    if (!mdinfo) continue;
    auto devicePath = devicePathOfMdinfo(*mdinfo);
    if (!devicePath) continue;

    BackupFileModel file;
    if (const PropertyList* modified = entry.values->get("ModificationTime")) {
      file.setModificationDate(modified->asDate());
    }
    file.setBackupFileName(*entry.key + ".mddata");
    file.setBackupFileEntry(folder.entryName(file.backupFileName()));
    file.setPath(std::move(*devicePath));
    file.setBackupFolder(backupPath_);
    if (auto record = recordOf(std::move(file))) records.push_back(std::move(*record));
  }
  publishNewestFirst(std::move(records));
}

}  // namespace fotolode
