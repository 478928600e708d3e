#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "formats/ContentDecryption.h"
#include "formats/SecureBytes.h"
#include "platform/ByteStream.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

// An encrypted backup's file read as its plain bytes, a piece at a time through one buffer of
// fixed size, so that copying a photo out costs the same memory whatever its size. The last block
// is held back until the end of the file, where its padding is checked and the plain size
// compared with the catalogue's: a file cut short, grown, badly padded or of another size fails
// the stream at the latest on its last piece, and the bytes handed out before must then be thrown
// away.
class DecryptingFile final : public ByteStream {
 public:
  // Encrypted bytes read and decrypted at a time.
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  // None when the key is not a 256-bit key.
  static std::unique_ptr<DecryptingFile> create(ReadOnlyFile file, const SecureBytes& key, std::uint64_t plainSize);

  Result<ByteView, StreamFailure> next() override;
  bool rewind() override;

 private:
  DecryptingFile(ReadOnlyFile file, SecureBytes key, ContentDecryptor decryptor, std::uint64_t plainSize);
  Result<ByteView, StreamFailure> fail(std::string reason, int error = 0);

  ReadOnlyFile file_;
  // Kept for a rewind; wiped with the stream.
  SecureBytes key_;
  ContentDecryptor decryptor_;
  std::uint64_t plainSize_;
  std::uint64_t offset_ = 0;
  std::uint64_t handedOut_ = 0;
  // Room for the block held back, then a chunk read and decrypted in place.
  std::unique_ptr<std::byte[]> buffer_;
  bool checked_ = false;
  bool ended_ = false;
};

}  // namespace fotolode
