#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/LegacyLayoutDecoder.h"
#include "platform/PropertyList.h"

namespace fotolode {

// Backups of iOS 3: manifest.plist lists every backed-up file under a key; the key's mdinfo file
// holds its metadata, with the device path in a nested "Metadata" property list, and its mddata
// file holds its bytes. The photos are the "MediaDomain" files whose path ends in jpg or png,
// dated by the manifest's "ModificationTime".
class iOS3Decoder final : public LegacyLayoutDecoder {
 public:
  explicit iOS3Decoder(std::filesystem::path backupPath) : LegacyLayoutDecoder(std::move(backupPath)) {}

  void loadContents() override;
  bool encrypted() const override { return encrypted_; }
  // The load's outcome is that of reading manifest.plist: the layout's only catalogue. A listed
  // entry whose mdinfo file is missing is one file lost, not a catalogue that cannot be read, and
  // is skipped as before.

  // The device path an mdinfo property list gives: "Path" of the property list encoded in its
  // "Metadata" value.
  static std::optional<std::string> devicePathOfMdinfo(const PropertyList& mdinfo);

 private:
  bool encrypted_ = false;
};

}  // namespace fotolode
