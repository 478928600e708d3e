#pragma once

#include <optional>

#include "formats/SecureBytes.h"
#include "platform/Bytes.h"

namespace fotolode {

// AES key unwrap (RFC 3394) under a 256-bit key: the class keys of a keybag, the catalogue key and
// each file's key are stored this way. None when the wrapped key's integrity check fails (a wrong
// key, or damage) or its length is not a whole number of 8-byte blocks of at least 24 bytes.
std::optional<SecureBytes> unwrapKey(const SecureBytes& keyEncryptionKey, ByteView wrapped);

}  // namespace fotolode
