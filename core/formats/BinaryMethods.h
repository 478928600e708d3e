#pragma once

#include <cstdint>
#include <string>

#include "platform/BigEndian.h"
#include "platform/Bytes.h"

namespace fotolode {

// The short big-endian fields of Manifest.mbdb, turned into numbers and text. None of these fails:
// a buffer of a width they do not know reads as 0. The two numeric ones are inline: the record
// reader calls them a dozen times per record with widths the compiler can see.

// The whole buffer as one unsigned big-endian integer of 1, 2, 4 or 8 bytes; any other length
// gives 0.
inline std::uint64_t number(ByteView bytes) {
  switch (bytes.size()) {
    case 1:
    case 2:
    case 4:
    case 8:
      break;
    default:
      return 0;
  }
  return readBigEndian(bytes);
}

// number(), narrowed to its low 32 bits taken as two's complement and widened with its sign: so
// FF FF gives 65535 and FF FF FF FF gives -1.
inline std::int64_t bigEndianInt(ByteView bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number(bytes)));
}

// Two upper-case hexadecimal digits per byte, high half first.
std::string stringWithHexBytes(ByteView bytes);

}  // namespace fotolode
