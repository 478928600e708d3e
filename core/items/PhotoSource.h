#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ByteStream.h"
#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What a photo item asks of the backup it belongs to. The item knows only its unique path; the
// backup knows where the bytes are kept. Every answer may be asked from several threads at once.
class PhotoSource {
 public:
  virtual ~PhotoSource() = default;

  // The photo's complete stored bytes, or none (unknown path, unreadable, or not loaded yet).
  virtual std::optional<Bytes> imageDataForPath(const std::string& uniquePath) const = 0;
  // The photo's own date where the backup records one.
  virtual std::optional<TimePoint> imageDateForPath(const std::string& uniquePath) const = 0;
  // The photo's size in bytes, where the backup can tell it.
  virtual std::optional<std::uint64_t> imageSizeForPath(const std::string& uniquePath) const = 0;
  // The file that holds the photo's bytes alone, opened read-only, so an export can copy it in
  // pieces; none where the backup keeps the photo inside a larger file, or has no file for it.
  virtual std::optional<ReadOnlyFile> imageFileForPath(const std::string& uniquePath) const {
    (void)uniquePath;
    return std::nullopt;
  }
  // The photo's bytes in pieces, where the backup must transform its file's bytes on the way
  // (decrypt them), so an export can still write it in pieces; none where imageFileForPath or
  // imageDataForPath serve.
  virtual std::unique_ptr<ByteStream> imageStreamForPath(const std::string& uniquePath) const {
    (void)uniquePath;
    return nullptr;
  }
};

}  // namespace fotolode
