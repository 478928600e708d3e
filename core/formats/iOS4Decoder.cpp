/*
 * Turns the catalogue rows of the photo domain into media records, keeping photos and additional
 * media in separate lists until cameraRollListing() takes both. The reader is made on first use
 * and kept, so later calls share it.
 */
#include "formats/iOS4Decoder.h"

#include "formats/CameraRollListing.h"
#include "formats/MediaKinds.h"

namespace fotolode {

iOS4Decoder::iOS4Decoder(std::filesystem::path backupPath) : ContentFileLayoutDecoder(std::move(backupPath)) {}

iOS4Decoder::~iOS4Decoder() = default;

MBDBXReader& iOS4Decoder::reader() {
  if (!reader_) reader_ = std::make_unique<MBDBXReader>(backupPath_);
  return *reader_;
}

std::optional<std::vector<MediaRecord>> iOS4Decoder::readRecords() {
  const auto& records = reader().records();
  outcome_ = reader().outcome();
  auto media = records.find(std::string(MBDBXReader::kPhotoDomain));
  // A catalogue without the photo domain gives no list at all, while a domain whose rows are all
  // passed over still goes through cameraRollListing().
  if (media == records.end()) return std::nullopt;

  std::vector<MediaRecord> photos;
  std::vector<MediaRecord> additions;
  for (const MBDBXRow& row : media->second) {
    if (row.type() != MBDBXRow::kFile) continue;
    auto kind = mediaKindOf(LayoutFamily::ManifestMbdb, row.path());
    // The second lookup runs only when the first finds nothing, so a row lands in one list at
    // most.
    auto extra = kind ? std::nullopt : additionalMediaKindOf(LayoutFamily::ManifestMbdb, row.path());
    if (!kind && !extra) continue;
    // A record without a key is read as it is stored, and gives nothing once unlocked rather
    // than bytes that are still encrypted.
    std::optional<std::string> storedKey;
    // Set only for rows with encryption details; the others are passed on without a size.
    std::optional<std::uint64_t> size;
    if (const MBDBXRow::Encryption* encryption = row.encryption()) {
      storedKey = encryption->storedKey;
      size = encryption->plainSize;
    }
    (kind ? photos : additions)
        .push_back(recordOf(kind ? *kind : *extra, row.uniquePath(), BackupFileBytes{row.hash(), std::move(storedKey)},
                            size, row.creationDate()));
  }
  return cameraRollListing(std::move(photos), std::move(additions));
}

}  // namespace fotolode
