#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace fotolode {

// A SHA-256 digest of a photo's bytes.
using ContentSha256 = std::array<std::uint8_t, 32>;

// The digests worked out for one backup's photos, as the cache keeps them on disk: the key of the
// backup they belong to (its path, its catalogue's size and date), then for each photo its unique
// path, its size and its digest. Anyone who can write to the cache folder can plant such a file,
// so parse() checks every length against what is left before it reads, and refuses the whole file
// at the first thing that does not fit.
class DigestCacheFile {
 public:
  struct Entry {
    std::string uniquePath;
    std::uint64_t size = 0;
    ContentSha256 digest{};
    bool operator==(const Entry&) const = default;
  };

  // Bounds of a file that can be sound; anything beyond is refused without being read.
  static constexpr std::size_t kMaximumKey = 64 * 1024;
  static constexpr std::size_t kMaximumPath = 64 * 1024;
  static constexpr std::uint64_t kMaximumFile = std::uint64_t{1} << 30;

  std::string key;
  std::vector<Entry> entries;

  // None for anything but a whole file of this format and version.
  static std::optional<DigestCacheFile> parse(ByteView bytes);
  Bytes serialized() const;

  bool operator==(const DigestCacheFile&) const = default;
};

}  // namespace fotolode
