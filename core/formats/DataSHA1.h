#pragma once

#include <string>

#include "platform/Bytes.h"

namespace fotolode {

// The SHA-1 digest of the buffer as 40 lower-case hexadecimal digits: the name under which a
// backup of iOS 4 and later stores a file's content.
std::string SHA1(ByteView bytes);

}  // namespace fotolode
