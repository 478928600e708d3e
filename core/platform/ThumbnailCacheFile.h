#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Bytes.h"

namespace fotolode {

// What a thumbnail cache file says of itself: the key it was written for and the size of the
// picture whose pixels (four bytes each, row after row, in the format the tag names) follow.
struct ThumbnailCacheHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  std::uint64_t pixelOffset = 0;
  std::uint64_t pixelBytes() const { return std::uint64_t{width} * height * 4; }
};

// The layout of one file of the thumbnail cache: a magic, the lengths, the key in full (so that a
// file found under a key's name is checked to be that key's), then the pixels. The cache folder
// is outside input as much as a backup is: a file is read only once its header checks out against
// the file's own size and the largest tile.
class ThumbnailCacheFile {
 public:
  static constexpr std::uint32_t kLargestEdge = 4096;
  static constexpr std::size_t kLargestKey = 16 * 1024;
  static constexpr std::size_t kFixedHeaderBytes = 24;

  static Bytes header(std::string_view key, std::uint32_t width, std::uint32_t height, std::uint32_t format);
  // The header at the start of `head` (the file's first bytes: kFixedHeaderBytes and the key),
  // where it is well formed, names `key` and matches a file of `fileSize` bytes.
  static std::optional<ThumbnailCacheHeader> parse(ByteView head, std::string_view key, std::uint64_t fileSize);
  // The same without a key to compare with (the fuzz target reads any file).
  static std::optional<ThumbnailCacheHeader> parseAny(ByteView head, std::uint64_t fileSize);
};

}  // namespace fotolode
