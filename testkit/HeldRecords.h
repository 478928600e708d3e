#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/MediaRecord.h"
#include "items/PhotoSource.h"

namespace fotolode::fixtures {

// A record whose bytes the test holds in memory, as the phone's library would fill it: the
// time taken, a zone, a Live Photo video or an edited rendering are set by the test.
inline MediaRecord heldRecord(std::string name, ByteView bytes, MediaKind kind = MediaKind::Photo) {
  MediaRecord record;
  record.kind = kind;
  record.uniquePath = "/backups/held/Media/DCIM/100APPLE/" + name;
  record.name = std::move(name);
  record.size = bytes.size();
  record.access = HeldBytes{std::make_shared<const Bytes>(bytes.begin(), bytes.end())};
  return record;
}

inline MediaRecord heldRecord(std::string name, std::string_view text, MediaKind kind = MediaKind::Photo) {
  return heldRecord(std::move(name), asBytes(text), kind);
}

inline CompanionRecord companion(MediaRecord record) {
  return std::make_shared<const MediaRecord>(std::move(record));
}

// Opens held records the way a backup does; a record with no bytes opens to nothing.
class HeldRecordSource final : public PhotoSource {
 public:
  MediaContent open(const MediaRecord& record) const override {
    if (const auto* held = std::get_if<HeldBytes>(&record.access); held && held->bytes) return *held->bytes;
    return {};
  }
};

}  // namespace fotolode::fixtures
