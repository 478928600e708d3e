/*
 * Undoes an AES key wrap in one pass through an OpenSSL cipher context, and gives none at the
 * first step that fails.
 */
#include "formats/KeyWrap.h"

#include <memory>

#include <openssl/evp.h>

namespace fotolode {

std::optional<SecureBytes> unwrapKey(const SecureBytes& keyEncryptionKey, ByteView wrapped) {
  // The shortest input is three blocks: 8 bytes of check value and 16 of key.
  if (keyEncryptionKey.size() != 32 || wrapped.size() < 24 || wrapped.size() % 8 != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) return std::nullopt;
  // OpenSSL only runs the wrap modes for callers that say they know what they are asking for.
  EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_wrap(), nullptr, keyEncryptionKey.bytes(), nullptr) != 1) {
    return std::nullopt;
  }
  SecureBytes key(wrapped.size());
  int length = 0;
  if (EVP_DecryptUpdate(context.get(), key.bytes(), &length, reinterpret_cast<const unsigned char*>(wrapped.data()),
                        static_cast<int>(wrapped.size())) != 1 ||
      length <= 0) {
    return std::nullopt;
  }
  int tail = 0;
  if (EVP_DecryptFinal_ex(context.get(), key.bytes() + length, &tail) != 1) return std::nullopt;
  // The check value is not part of the output, so 40 wrapped bytes leave a key of 32 and the
  // buffer is cut to that.
  key.shrink(static_cast<std::size_t>(length + tail));
  return key;
}

}  // namespace fotolode
