#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/BackupFileSystem.h"
#include "formats/LegacyManifest.h"
#include "formats/iOS3Decoder.h"
#include "platform/PropertyListReader.h"

// The same bytes are read as each file of the iOS 2 and iOS 3 layouts that comes from the backup:
// manifest.plist (with the property list nested in its "Data"), an mdinfo file (with the one nested
// in its "Metadata") and an mdbackup file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fotolode;
  ByteView bytes(reinterpret_cast<const std::byte*>(data), size);

  LegacyManifest manifest = LegacyManifest::parse(bytes);
  (void)manifest.encrypted();
  std::vector<BackupFileModel> records;
  for (const char* domain : {"MediaDomain", "HomeDomain"}) {
    for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain(domain)) {
      BackupFileModel record;
      record.setBackupFolder("/backup");
      record.setPath(*entry.key);
      record.setBackupFileName(*entry.key + ".mddata");
      if (const PropertyList* modified = entry.values->get("ModificationTime")) {
        record.setModificationDate(modified->asDate());
      }
      records.push_back(std::move(record));
    }
  }
  BackupFileSystem fileSystem(std::move(records));
  for (const std::string& path : fileSystem.uniquePaths()) (void)fileSystem.find(path);

  auto file = PropertyListReader::parse(bytes);
  if (file && file->asDictionary()) {
    if (auto path = iOS3Decoder::devicePathOfMdinfo(*file)) (void)BackupFileModel::hasPhotoExtension(*path);
    if (const std::string* path = file->stringForKey("Path")) (void)BackupFileModel::hasPhotoExtension(*path);
    if (const PropertyList* contents = file->get("Data")) (void)contents->asData();
  }
  return 0;
}
