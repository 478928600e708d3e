#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "formats/ContentFileLayoutDecoder.h"
#include "formats/MBDBXReader.h"

namespace fotolode {

// The photos of a backup made on iOS 4: the "MediaDomain" files (links count as files) whose
// paths end in png or jpg, oldest first by modification date, each dated by its record's first
// stamp. An encrypted backup keeps each photo's key in its record and its class keys in the
// keybag of Manifest.plist; the catalogue itself is not encrypted, so an unlock changes which
// bytes are handed out, not which photos.
class iOS4Decoder final : public ContentFileLayoutDecoder {
 public:
  // Reads nothing.
  explicit iOS4Decoder(std::filesystem::path backupPath);
  ~iOS4Decoder() override;

  // The catalogue, built on first use.
  MBDBXReader& reader();

 private:
  std::optional<std::vector<MediaRecord>> readRecords() override;

  std::unique_ptr<MBDBXReader> reader_;
};

}  // namespace fotolode
