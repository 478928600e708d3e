#include "formats/DataSHA1.h"

#include <array>
#include <memory>

#include <openssl/evp.h>

#include "platform/HexText.h"

namespace fotolode {
namespace {

struct DigestDeleter {
  void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Fetched once: EVP_sha1() would make OpenSSL 3 look the implementation up again on every
// initialisation, which costs more than hashing a short name. One context per thread, reused,
// since the photo bytes are read from several threads at once.
const EVP_MD* sha1Digest() {
  static const std::unique_ptr<EVP_MD, DigestDeleter> digest(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  return digest.get();
}

EVP_MD_CTX* threadContext() {
  thread_local const std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  return context.get();
}

}  // namespace

std::string SHA1(ByteView bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* context = threadContext();
  const EVP_MD* sha1 = sha1Digest();
  bool done = context != nullptr && sha1 != nullptr && EVP_DigestInit_ex2(context, sha1, nullptr) == 1 &&
              EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1 &&
              EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
  if (!done) length = 0;

  // A digest that could not be made names no file: forty zeros.
  if (length != 20) return std::string(40, '0');
  return hexText(ByteView(reinterpret_cast<const std::byte*>(digest.data()), length), HexCase::Lower);
}

}  // namespace fotolode
