#pragma once

#include <cstdint>
#include <string>

#include "platform/Bytes.h"

namespace fotolode {

// The short big-endian fields of Manifest.mbdb, turned into numbers and text. None of these fails:
// a buffer of a width they do not know reads as 0.

// The whole buffer as one unsigned big-endian integer of 1, 2, 4 or 8 bytes; any other length
// gives 0.
std::uint64_t number(ByteView bytes);

// number(), narrowed to its low 32 bits taken as two's complement and widened with its sign: so
// FF FF gives 65535 and FF FF FF FF gives -1.
std::int64_t bigEndianInt(ByteView bytes);

// Two upper-case hexadecimal digits per byte, high half first.
std::string stringWithHexBytes(ByteView bytes);

}  // namespace fotolode
