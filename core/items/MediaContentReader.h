#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/MediaContent.h"

namespace fotolode {

// An item's bytes read at any offset, however the backup keeps them: a file of its own read where
// asked, bytes in memory, or a stream (one that decrypts its file) read forward and started again
// for a read behind it. A reader that seeks about a stream pays for it in bytes pulled through,
// so those are bounded: past `largestPulled` every read fails.
class MediaContentReader {
 public:
  // `streamSize` is the plain size of a stream, which a stream does not tell (the catalogue's).
  MediaContentReader(MediaContent content, std::optional<std::uint64_t> streamSize,
                     std::uint64_t largestPulled = kDefaultLargestPulled);

  static constexpr std::uint64_t kDefaultLargestPulled = std::uint64_t{4} << 30;

  // Whether there are bytes to read at all.
  bool valid() const;
  std::optional<std::uint64_t> size() const;
  // Up to `count` bytes at `offset` into `into`: how many, 0 at the end, none on a failure.
  std::optional<std::size_t> read(std::uint64_t offset, std::byte* into, std::size_t count);

 private:
  std::optional<std::size_t> readStream(std::uint64_t offset, std::byte* into, std::size_t count);

  MediaContent content_;
  std::optional<std::uint64_t> streamSize_;
  std::uint64_t largestPulled_;
  std::uint64_t pulled_ = 0;
  // The stream's current piece and where it starts among the plain bytes.
  ByteView piece_;
  std::uint64_t pieceStart_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace fotolode
