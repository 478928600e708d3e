#pragma once

#include <filesystem>

#include "formats/LegacyLayoutDecoder.h"

namespace fotolode {

// Backups of iOS 1 and 2: manifest.plist lists every backed-up file under a key; the key's
// mdbackup property list holds the device path and the bytes together, or else an mdinfo property
// list (device path at its top level) and an mddata file hold them apart, and the pair wins when
// both exist. The photos are the "HomeDomain" files whose path ends in jpg or png, dated by the
// modification time of the file that holds their bytes. This layout knows no encryption.
class iOS2Decoder final : public LegacyLayoutDecoder {
 public:
  explicit iOS2Decoder(std::filesystem::path backupPath) : LegacyLayoutDecoder(std::move(backupPath)) {}

  // Reads every "HomeDomain" mdbackup file in full, photo or not, since the path lies beside the
  // bytes; only the photos' bytes are kept.
  void loadContents() override;
  bool encrypted() const override { return false; }
  // The load's outcome is that of reading manifest.plist, kept as in iOS 3: without it there is
  // no list of files, whatever mdbackup or mdinfo files lie in the folder (their names are keys
  // that only the manifest gives). A listed entry whose files are missing is one file lost, not a
  // catalogue that cannot be read, and is dropped as before.
};

}  // namespace fotolode
