#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Bytes.h"

namespace fotolode {

// The one reader of unsigned big-endian fields, for every binary format of a backup. The caller
// has checked that the bytes lie inside its buffer; at most 8 are read.
inline std::uint64_t readBigEndian(ByteView bytes) {
  std::uint64_t value = 0;
  for (std::byte b : bytes) value = (value << 8) | std::to_integer<std::uint64_t>(b);
  return value;
}

inline std::uint64_t readBigEndian(ByteView bytes, std::size_t offset, std::size_t width) {
  return readBigEndian(bytes.subspan(offset, width));
}

}  // namespace fotolode
