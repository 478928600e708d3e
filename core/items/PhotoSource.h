#pragma once

#include <optional>

#include "formats/MediaContent.h"
#include "formats/MediaRecord.h"
#include "platform/Bytes.h"

namespace fotolode {

// What an item asks of the backup it belongs to: the bytes of its record, opened the way the
// backup's layout keeps them. Every answer may be asked from several threads at once.
class PhotoSource {
 public:
  virtual ~PhotoSource() = default;

  // A file, a stream or bytes; nothing where the backup gives no bytes for the record.
  virtual MediaContent open(const MediaRecord& record) const = 0;
  // All of the record's bytes at once, or none.
  virtual std::optional<Bytes> read(const MediaRecord& record) const { return wholeBytes(open(record)); }
};

}  // namespace fotolode
