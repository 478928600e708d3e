#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What an item of a backup is. Each layout family decides it once, when it loads (MediaKinds);
// nothing after the load looks at a suffix again.
enum class MediaKind { Photo };

// The record's bytes lie in a file of the backup folder, named relative to it; no link is
// followed on the way. Where the catalogue kept a wrapped file key, `storedKey` holds it, and a
// list that has the backup's keys decrypts the file to the record's size.
struct BackupFileBytes {
  // Where `hashed`, the text whose SHA-1 names the file (contentFileDigestText): a Manifest.mbdb
  // names no content file, and working the name out when the bytes are asked for spares a load
  // hashing every photo it lists.
  std::string entry;
  std::optional<std::string> storedKey;
  bool hashed = false;
};

// The catalogue itself carried the bytes (an iOS 2 mdbackup file); shared, since lists made from
// one load by an unlock hold the same records.
struct HeldBytes {
  std::shared_ptr<const Bytes> bytes;
};

// How a record's bytes are reached; none where the layout lists the item but keeps no bytes for
// it.
using ByteAccess = std::variant<std::monostate, BackupFileBytes, HeldBytes>;

// One item of a backup as its load found it. Built by a load and never changed afterwards.
struct MediaRecord {
  MediaKind kind = MediaKind::Photo;
  // The item's identity everywhere: the backup folder joined with its path on the device.
  std::string uniquePath;
  // Its file name as the device stored it ("beach.JPG").
  std::string name;
  // The byte count the catalogue records for it, where it records one; the bytes themselves may
  // say otherwise (MediaList::sizeOf looks).
  std::optional<std::uint64_t> size;
  // The date an exported copy keeps, where the layout records one.
  std::optional<TimePoint> date;
  ByteAccess access;
};

}  // namespace fotolode
