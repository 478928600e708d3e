#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What an item of a backup is. Each layout family decides it once, when it loads (MediaKinds),
// or the phone's photo library says it; nothing after the load looks at a suffix again.
enum class MediaKind { Photo, Video };

// The library's finer kind of an item (its ZKINDSUBTYPE), where it gives one.
enum class MediaSubtype {
  Still = 0,
  Panorama = 1,
  LivePhoto = 2,
  Screenshot = 10,
  Video = 100,
  SlowMotion = 101,
  TimeLapse = 102,
  ScreenRecording = 103,
};

// Where the time an item was taken came from, best first.
enum class TakenSource { Library, Metadata, FileDate };

// A place on the earth, in degrees.
struct MediaPlace {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const MediaPlace&) const = default;
};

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

struct MediaRecord;

// A file that belongs to an item and leaves with it: a Live Photo's video, an edited rendering.
// Shared, since lists made from one load by an unlock hold the same records.
using CompanionRecord = std::shared_ptr<const MediaRecord>;

// One item of a backup as its load found it. Built by a load and never changed afterwards.
// A large backup holds a million of them: the fields of four bytes and fewer come last, together,
// so that no padding lies between the others.
struct MediaRecord {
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

  // What the phone's photo library, or the file's own metadata, says of the item; empty where
  // nothing says (the smaller fields of it below).
  std::optional<TimePoint> taken;
  // The IANA zone the item was taken in ("Europe/Paris"), where the library kept it.
  std::optional<std::string> timeZone;
  std::vector<std::string> albums;
  std::optional<MediaPlace> place;
  std::optional<double> duration;
  // The library's identity of the asset (ZUUID), the same in every backup of one phone.
  std::optional<std::string> libraryUuid;
  // The name a person knows, where the file in the backup is named otherwise (iCloud originals).
  std::optional<std::string> originalFileName;
  CompanionRecord liveVideo;
  CompanionRecord edited;

  MediaKind kind = MediaKind::Photo;
  std::optional<MediaSubtype> subtype;
  std::optional<TakenSource> takenSource;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  // Whether the layout's own photo list names it (imageFilePaths); an item found beside that list
  // (a video, a still the list's rule leaves out, an item only the photo library knows) is not.
  bool inLayoutList = true;
  bool favorite = false;
  bool hidden = false;
  bool recentlyDeleted = false;
};

}  // namespace fotolode
