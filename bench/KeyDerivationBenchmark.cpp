// The key derivation of an unlock against the floor of its work: PBKDF2 costs two calls of the
// digest's block function per round, and nothing can do those calls for less. Each figure is the
// best of three runs taken in turns with the others, for the round counts real backups use
// (PBKDF2-HMAC-SHA256 over 10,000,000 rounds, PBKDF2-HMAC-SHA1 over 10,000):
//  - ours: KeyDerivation::pbkdf2;
//  - OpenSSL's PKCS5_PBKDF2_HMAC in this process, the same key;
//  - the floor: SHA256_Transform and SHA1_Transform alone, called as often as the rounds need.
//
//   bench_key_derivation [SHA256_ROUNDS [SHA1_ROUNDS]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "formats/KeyDerivation.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor measured is the block function itself, which OpenSSL 3 offers only under its
// deprecated low-level names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void blockFunctionFloor(std::uint32_t sha256Rounds, std::uint32_t sha1Rounds) {
  unsigned char block[64] = {1, 2, 3};
  SHA256_CTX sha256;
  SHA256_Init(&sha256);
  for (std::uint64_t i = 0; i < 2ull * sha256Rounds; ++i) SHA256_Transform(&sha256, block);
  SHA_CTX sha1;
  SHA1_Init(&sha1);
  for (std::uint64_t i = 0; i < 2ull * 2 * sha1Rounds; ++i) SHA1_Transform(&sha1, block);
  if (sha256.h[0] == 0 && sha1.h0 == 0) std::puts("");
}
#pragma GCC diagnostic pop

}  // namespace

int main(int argc, char** argv) {
  // Arguments that are not counts (scripts/bench.sh passes its own to every benchmark) leave the
  // defaults.
  auto count = [&](int index, std::uint32_t otherwise) {
    const long given = argc > index ? std::atol(argv[index]) : 0;
    return given > 0 ? static_cast<std::uint32_t>(given) : otherwise;
  };
  const std::uint32_t sha256Rounds = count(1, 10'000'000);
  const std::uint32_t sha1Rounds = count(2, 10'000);
  const Bytes password = toBytes("correct horse battery staple");
  const Bytes salt(20, std::byte{0x5A});

  double ours = 1e9, openssl = 1e9, floor = 1e9;
  for (int run = 0; run < 3; ++run) {
    ours = std::min(ours, seconds([&] {
                      auto first = KeyDerivation::pbkdf2(password, salt, sha256Rounds, KeyDerivationDigest::Sha256, 32);
                      auto key =
                          first ? KeyDerivation::pbkdf2(first->view(), salt, sha1Rounds, KeyDerivationDigest::Sha1, 32)
                                : std::nullopt;
                      if (!key) std::exit(1);
                    }));
    openssl =
        std::min(openssl, seconds([&] {
                   unsigned char first[32], key[32];
                   PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.data()), 20,
                                     static_cast<int>(sha256Rounds), EVP_sha256(), 32, first);
                   PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(first), 32,
                                     reinterpret_cast<const unsigned char*>(salt.data()), 20,
                                     static_cast<int>(sha1Rounds), EVP_sha1(), 32, key);
                 }));
    floor = std::min(floor, seconds([&] { blockFunctionFloor(sha256Rounds, sha1Rounds); }));
  }
  // A key of 32 bytes is two blocks of SHA-1, so its rounds run twice; the floor counts them once
  // per block as well.
  std::printf("key derivation, %u x SHA-256 + %u x SHA-1 (two blocks)\n", sha256Rounds, sha1Rounds);
  std::printf("  ours %.3f s, PKCS5_PBKDF2_HMAC %.3f s, block function alone %.3f s\n", ours, openssl, floor);
  std::printf("  ours / floor %.3f, PKCS5_PBKDF2_HMAC / floor %.3f, ours / PKCS5_PBKDF2_HMAC %.3f\n", ours / floor,
              openssl / floor, ours / openssl);
  return 0;
}
