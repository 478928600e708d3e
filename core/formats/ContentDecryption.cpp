/*
 * Decrypts AES-256-CBC files either whole and in place or piece by piece; both ways share the
 * context setup, the block loop and the padding check. OpenSSL's own padding handling is off, so
 * the plain text keeps its padding until paddingLength has judged it. The piecewise way runs
 * create, then update as often as needed, then finish, with Cipher carrying the chaining state and
 * the last block from call to call.
 */
#include "formats/ContentDecryption.h"

#include <algorithm>

#include <openssl/evp.h>

namespace fotolode {
namespace {

constexpr std::size_t kBlock = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext startDecryption(const SecureBytes& key) {
  CipherContext context(nullptr, &EVP_CIPHER_CTX_free);
  // EVP takes the key as a bare pointer and reads 32 bytes from it, so the length has to be
  // checked first. A null context is the answer to every failure here.
  if (key.size() != 32) return context;
  context.reset(EVP_CIPHER_CTX_new());
  const unsigned char zeroIv[kBlock] = {};
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.bytes(), zeroIv) != 1) {
    context.reset();
    return context;
  }
  // The padding is checked here, so that a failure can say what was wrong.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  return context;
}

// Decrypts whole blocks; `out` may be `in` itself.
bool decryptBlocks(EVP_CIPHER_CTX* context, const std::byte* in, std::byte* out, std::size_t size) {
  // EVP takes an int length: large files go in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // A piece of 2^30 bytes is a multiple of 16, so splitting never cuts a block. With padding off,
  // whole blocks in give as many bytes out, and any other length counts as failure.
  for (std::size_t done = 0; done < size;) {
    std::size_t piece = std::min(kPiece, size - done);
    int length = 0;
    if (EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out + done), &length,
                          reinterpret_cast<const unsigned char*>(in + done), static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(length) != piece) {
      return false;
    }
    done += piece;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> paddingLength(ByteView lastBlock) {
  if (lastBlock.size() != kBlock) return std::nullopt;
  auto pad = std::to_integer<std::size_t>(lastBlock.back());
  if (pad == 0 || pad > kBlock) return std::nullopt;
  // A block ending in 03 03 03 gives 3; one ending in 02 03 03 gives none, because byte 13
  // differs. A pad of 16 means the whole block is padding.
  for (std::size_t i = kBlock - pad; i < kBlock; ++i) {
    if (std::to_integer<std::size_t>(lastBlock[i]) != pad) return std::nullopt;
  }
  return pad;
}

Result<Bytes, DecryptionFailure> decryptContent(const SecureBytes& key, Bytes encrypted,
                                                std::optional<std::uint64_t> plainSize) {
  if (encrypted.empty()) return DecryptionFailure{"the encrypted file is empty"};
  if (encrypted.size() % kBlock != 0) {
    return DecryptionFailure{"the encrypted file's " + std::to_string(encrypted.size()) +
                             " bytes are not whole blocks of 16"};
  }
  // Checked before decrypting: a file cut short or grown is found without the work.
  if (plainSize && (*plainSize >= encrypted.size() || encrypted.size() - *plainSize > kBlock)) {
    // Padding takes 1 to 16 bytes, so 112 encrypted bytes can hold 96 to 111 plain ones. Testing
    // for `>=` first keeps the unsigned subtraction from wrapping.
    return DecryptionFailure{"the encrypted file's " + std::to_string(encrypted.size()) +
                             " bytes cannot hold the catalogue's " + std::to_string(*plainSize)};
  }
  CipherContext context = startDecryption(key);
  if (!context) return DecryptionFailure{"the file's key is not a 256-bit key"};
  if (!decryptBlocks(context.get(), encrypted.data(), encrypted.data(), encrypted.size())) {
    return DecryptionFailure{"the cipher failed"};
  }
  auto pad = paddingLength(ByteView(encrypted).last(kBlock));
  if (!pad) return DecryptionFailure{"the decrypted file's padding is not sound: damage, or the wrong key"};
  std::size_t size = encrypted.size() - *pad;
  // The earlier check let 16 sizes through; this one wants the exact size. For 112 bytes and a
  // catalogue size of 100, the pad must be 12.
  if (plainSize && size != *plainSize) {
    return DecryptionFailure{"the decrypted file holds " + std::to_string(size) + " bytes, the catalogue says " +
                             std::to_string(*plainSize)};
  }
  encrypted.resize(size);
  return encrypted;
}

struct ContentDecryptor::Cipher {
  CipherContext context{nullptr, &EVP_CIPHER_CTX_free};
  // The last decrypted block, which may be padding.
  Bytes heldBack;
  // Set once a block has come in, which is when heldBack holds the 16 bytes finish() needs.
  bool fed = false;
};

ContentDecryptor::ContentDecryptor(std::unique_ptr<Cipher> cipher) : cipher_(std::move(cipher)) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete Cipher to
// destroy it.
ContentDecryptor::ContentDecryptor(ContentDecryptor&&) noexcept = default;
ContentDecryptor& ContentDecryptor::operator=(ContentDecryptor&&) noexcept = default;
ContentDecryptor::~ContentDecryptor() = default;

std::optional<ContentDecryptor> ContentDecryptor::create(const SecureBytes& key) {
  auto cipher = std::make_unique<Cipher>();
  cipher->context = startDecryption(key);
  if (!cipher->context) return std::nullopt;
  return ContentDecryptor(std::move(cipher));
}

Result<Bytes, DecryptionFailure> ContentDecryptor::update(ByteView encrypted) {
  if (encrypted.size() % kBlock != 0) return DecryptionFailure{"the encrypted file is not whole blocks of 16"};
  // Returns before `fed` is set, so a file of nothing but empty pieces still counts as empty in
  // finish().
  if (encrypted.empty()) return Bytes{};
  // The block held back last time goes in front of the new plain text, and the new last block is
  // held back in turn. Feeding 32 bytes and then 16 returns 16 each time, and finish() gives what
  // is left of the final block.
  Bytes plain(cipher_->heldBack.size() + encrypted.size());
  std::copy(cipher_->heldBack.begin(), cipher_->heldBack.end(), plain.begin());
  if (!decryptBlocks(cipher_->context.get(), encrypted.data(), plain.data() + cipher_->heldBack.size(),
                     encrypted.size())) {
    return DecryptionFailure{"the cipher failed"};
  }
  cipher_->fed = true;
  cipher_->heldBack.assign(plain.end() - kBlock, plain.end());
  plain.resize(plain.size() - kBlock);
  return plain;
}

Result<Bytes, DecryptionFailure> ContentDecryptor::finish() {
  if (!cipher_->fed) return DecryptionFailure{"the encrypted file is empty"};
  auto pad = paddingLength(cipher_->heldBack);
  if (!pad) return DecryptionFailure{"the decrypted file's padding is not sound: damage, or the wrong key"};
  Bytes last(cipher_->heldBack.begin(), cipher_->heldBack.end() - static_cast<std::ptrdiff_t>(*pad));
  cipher_->heldBack.clear();
  cipher_->fed = false;
  return last;
}

}  // namespace fotolode
