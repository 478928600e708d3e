#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Bytes.h"

namespace fotolode {

// The envelope of a binary property list: the "bplist00" header and the 32-byte trailer that
// says where the offset table lies and how wide its entries and the object references are. Both
// the tree parser and the in-place view read values only once this has checked out.
struct BinaryPropertyListTrailer {
  static constexpr std::size_t kHeaderSize = 8;
  static constexpr std::size_t kSize = 32;

  enum class Fault { BadHeader, BadTrailer };

  std::size_t offsetSize = 0;  // 1 to 8
  std::size_t refSize = 0;     // 1 to 8
  std::size_t objectCount = 0;
  std::size_t top = 0;          // below objectCount
  std::size_t tableOffset = 0;  // past the header, before the trailer, room for every entry

  // The trailer, or which part of the envelope is unsound.
  static std::optional<BinaryPropertyListTrailer> read(ByteView bytes, Fault* fault = nullptr);
};

}  // namespace fotolode
