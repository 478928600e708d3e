#pragma once

#include <string>

#include "platform/Bytes.h"

namespace fotolode {

enum class HexCase { Lower, Upper };

// Two hexadecimal digits per byte, high half first: the form of content file names (lower case)
// and of the catalogue's binary fields (upper case).
std::string hexText(ByteView bytes, HexCase letterCase);

}  // namespace fotolode
