#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "formats/ContentFileLayoutDecoder.h"
#include "formats/iOS5BackupReader.h"

namespace fotolode {

// The Camera Roll photos of a backup made on iOS 5 or later: the "CameraRollDomain" files of the
// catalogue whose paths end in png or jpg, in catalogue order. Backups since iOS 10 keep their
// catalogue in Manifest.db instead; their photos are the regular files under Media/DCIM/ ending in
// jpg, png or heic (derived copies under Media/PhotoData/ are not the photos people mean). Each is
// dated by its record's first stamp: in Manifest.mbdb the file's last modification, in
// Manifest.db the one it names so.
class iOS5Decoder final : public ContentFileLayoutDecoder {
 public:
  // Reads nothing.
  explicit iOS5Decoder(std::filesystem::path backupPath);
  ~iOS5Decoder() override;

  // The catalogue, created on first use; a load reads it and lets it go.
  iOS5BackupReader& reader();

 private:
  std::optional<std::vector<MediaRecord>> readRecords() override;
  std::optional<std::vector<MediaRecord>> recordsOfCatalogue();
  // Manifest.mbdb is not encrypted: its photos stay as listed and are now read decrypted, unless a
  // photo library waited for the keys. An encrypted Manifest.db gave no photos and is read again,
  // decrypted.
  bool catalogueNeedsKeys() override;

  std::unique_ptr<iOS5BackupReader> reader_;
  // Whether the last catalogue read was a Manifest.db; none before a load, or once it must be read
  // again.
  std::optional<bool> readFromDatabase_;
  // A locked backup's photo library, read once the keys come.
  bool libraryAwaitsKeys_ = false;
};

}  // namespace fotolode
