#include "formats/iOS5Decoder.h"

#include "formats/ContentFile.h"
#include "formats/MediaKinds.h"

namespace fotolode {

iOS5Decoder::iOS5Decoder(std::filesystem::path backupPath) : ContentFileLayoutDecoder(std::move(backupPath)) {}

iOS5Decoder::~iOS5Decoder() = default;

iOS5BackupReader& iOS5Decoder::reader() {
  if (!reader_) {
    reader_ = std::make_unique<iOS5BackupReader>(backupPath_);
    reader_->setKeys(currentKeys());
  }
  return *reader_;
}

bool iOS5Decoder::catalogueNeedsKeys() {
  if (!reader_ || !reader_->fromManifestDatabase()) return false;
  reader_.reset();
  return true;
}

std::optional<std::vector<MediaRecord>> iOS5Decoder::readRecords() {
  const auto& records = reader().records();
  outcome_ = reader().outcome();
  // Since iOS 10 an encrypted backup encrypts Manifest.db itself, which then reads as damaged; only
  // manifest.plist tells the two apart.
  if (encrypted_ && !unlocked() && reader().fromManifestDatabase() && outcome_.status == LoadStatus::CatalogueDamaged) {
    outcome_ = LoadOutcome{LoadStatus::Encrypted, outcome_.file,
                           "manifest.plist marks the backup encrypted, and the catalogue cannot be read without its "
                           "password"};
  }
  auto cameraRoll = records.find("CameraRollDomain");
  if (cameraRoll == records.end()) return std::nullopt;

  const LayoutFamily family =
      reader().fromManifestDatabase() ? LayoutFamily::ManifestDatabase : LayoutFamily::ManifestMbdb;
  std::vector<MediaRecord> photos;
  for (const RecordDictionary& record : cameraRoll->second) {
    auto kind = mediaKindOf(family, record.path());
    if (!kind) continue;
    // Manifest.db names each content file; Manifest.mbdb leaves the name to its digest. The key
    // field is read even where it is empty: an unlocked backup then gives nothing for the record,
    // never its encrypted bytes.
    BackupFileBytes file{
        record.isCatalogueRow() ? *record.filename() : contentFileDigestText(record.domain(), record.path()),
        std::string(asText(record.encryptionKey())), !record.isCatalogueRow()};
    photos.push_back(recordOf(*kind, *record.uniquePath(), std::move(file), record.filelength(),
                              record.isCatalogueRow() ? record.modificationDate() : record.creationDate()));
  }
  return photos;
}

}  // namespace fotolode
