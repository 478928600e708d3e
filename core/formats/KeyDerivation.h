#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "formats/SecureBytes.h"
#include "platform/Bytes.h"

namespace fotolode {

enum class KeyDerivationDigest { Sha1, Sha256 };

// PBKDF2 (RFC 8018) with HMAC over `digest`: the same key as OpenSSL's PKCS5_PBKDF2_HMAC, but
// computed here so that it can stop. A backup asks for millions of rounds, seconds of work, and a
// person who quits or cancels meanwhile must not wait for them: `stop` is looked at every
// kRoundsBetweenLooks rounds. None when a stop was requested, or when OpenSSL fails.
class KeyDerivation {
 public:
  static constexpr std::uint32_t kRoundsBetweenLooks = 4096;

  static std::optional<SecureBytes> pbkdf2(ByteView password, ByteView salt, std::uint32_t rounds,
                                           KeyDerivationDigest digest, std::size_t length,
                                           const std::stop_token& stop = {});
};

}  // namespace fotolode
