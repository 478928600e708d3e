#include "formats/KeyDerivation.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace fotolode {
namespace {

using Mac = std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)>;

constexpr std::size_t kLargestDigest = EVP_MAX_MD_SIZE;

// One HMAC of `in` into `out`, from a context that already holds the key.
bool hmac(EVP_MAC_CTX* context, const unsigned char* in, std::size_t inLength, unsigned char* out,
          std::size_t outLength) {
  std::size_t written = 0;
  // Without a key, init starts over with the key already set, as PKCS5_PBKDF2_HMAC does.
  return EVP_MAC_init(context, nullptr, 0, nullptr) == 1 && EVP_MAC_update(context, in, inLength) == 1 &&
         EVP_MAC_final(context, out, &written, kLargestDigest) == 1 && written == outLength;
}

}  // namespace

std::optional<SecureBytes> KeyDerivation::pbkdf2(ByteView password, ByteView salt, std::uint32_t rounds,
                                                 KeyDerivationDigest digest, std::size_t length,
                                                 const std::stop_token& stop) {
  if (rounds == 0 || length == 0) return std::nullopt;
  Mac mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr), &EVP_MAC_free);
  if (!mac) return std::nullopt;
  MacContext context(EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free);
  if (!context) return std::nullopt;
  char digestName[16];
  std::snprintf(digestName, sizeof digestName, "%s", digest == KeyDerivationDigest::Sha1 ? "SHA1" : "SHA256");
  const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                   OSSL_PARAM_construct_end()};
  // An empty password is a key of no bytes; OpenSSL wants a pointer all the same.
  static const unsigned char kNothing = 0;
  const auto* key = password.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(password.data());
  if (EVP_MAC_init(context.get(), key, password.size(), parameters) != 1) return std::nullopt;
  const std::size_t digestLength = EVP_MAC_CTX_get_mac_size(context.get());
  if (digestLength == 0 || digestLength > kLargestDigest) return std::nullopt;

  SecureBytes derived(length);
  // The running U of one block and the input of its first HMAC: the salt and the block's number.
  SecureBytes u(kLargestDigest);
  SecureBytes block(kLargestDigest);
  SecureBytes first(salt.size() + 4);
  std::copy(salt.begin(), salt.end(), first.data());
  std::size_t done = 0;
  for (std::uint32_t index = 1; done < length; ++index) {
    for (int i = 0; i < 4; ++i) first.data()[salt.size() + i] = static_cast<std::byte>(index >> (24 - 8 * i));
    if (!hmac(context.get(), first.bytes(), first.size(), u.bytes(), digestLength)) return std::nullopt;
    std::copy(u.data(), u.data() + digestLength, block.data());
    for (std::uint32_t round = 1; round < rounds; ++round) {
      if (round % kRoundsBetweenLooks == 0 && stop.stop_requested()) return std::nullopt;
      if (!hmac(context.get(), u.bytes(), digestLength, u.bytes(), digestLength)) return std::nullopt;
      for (std::size_t i = 0; i < digestLength; ++i) block.data()[i] ^= u.data()[i];
    }
    const std::size_t take = std::min(digestLength, length - done);
    std::copy(block.data(), block.data() + take, derived.data() + done);
    done += take;
  }
  return derived;
}

}  // namespace fotolode
