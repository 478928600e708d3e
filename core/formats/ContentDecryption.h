#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/SecureBytes.h"
#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// Why an encrypted file gave no bytes, in plain words.
struct DecryptionFailure {
  std::string reason;
};

// An encrypted backup's file: AES-256-CBC under its own key with a zero IV, PKCS#7 padded. The
// padding is checked, and so is the plain size against `plainSize` (the catalogue's size of the
// file) when given: a file that does not check out gives nothing, never bytes that only look like
// a photo. Decrypts in place.
Result<Bytes, DecryptionFailure> decryptContent(const SecureBytes& key, Bytes encrypted,
                                                std::optional<std::uint64_t> plainSize);

// The same cipher over a file too large to hold twice (an encrypted catalogue): fed in pieces of
// whole 16-byte blocks, it hands back plain bytes as it goes, holding back the last block until
// finish() has checked its padding.
class ContentDecryptor {
 public:
  // None when the key is not 32 bytes.
  static std::optional<ContentDecryptor> create(const SecureBytes& key);
  ContentDecryptor(ContentDecryptor&&) noexcept;
  ContentDecryptor& operator=(ContentDecryptor&&) noexcept;
  ~ContentDecryptor();

  // `encrypted` must be a whole number of blocks. The plain bytes that are certain so far.
  Result<Bytes, DecryptionFailure> update(ByteView encrypted);
  // The last plain bytes, padding removed; fails when nothing was fed or the padding is wrong.
  Result<Bytes, DecryptionFailure> finish();

 private:
  struct Cipher;
  explicit ContentDecryptor(std::unique_ptr<Cipher> cipher);
  std::unique_ptr<Cipher> cipher_;
};

// What PKCS#7 padding the last block of a plain text carries: its length, or none when it is not
// sound (0, over 16, or bytes that differ).
std::optional<std::size_t> paddingLength(ByteView lastBlock);

}  // namespace fotolode
