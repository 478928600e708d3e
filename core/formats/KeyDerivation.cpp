#include "formats/KeyDerivation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

#include <openssl/crypto.h>
#include <openssl/sha.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rounds of PBKDF2 are where an unlock spends its seconds, and almost all of that goes into
// the HMAC around SHA-256 rather than into SHA-256 itself: each round of PKCS5_PBKDF2_HMAC copies,
// wipes and sets up digest contexts. Every round after the first hashes one block through the
// inner and one through the outer state of the same key, so the two states are computed once and
// each round is two calls of the block function. OpenSSL 3 offers that function only as the
// deprecated SHA1_Transform and SHA256_Transform (EVP has no call that hashes a single block
// into a state it was given); they stay in its libcrypto, and their warnings are silenced only
// where they are called.
#if defined(__GNUC__)
#define FOTOLODE_LOW_LEVEL_SHA_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define FOTOLODE_LOW_LEVEL_SHA_END _Pragma("GCC diagnostic pop")
#else
#define FOTOLODE_LOW_LEVEL_SHA_BEGIN
#define FOTOLODE_LOW_LEVEL_SHA_END
#endif

namespace fotolode {
namespace {

constexpr std::size_t kBlockSize = 64;

// One store of a whole word: the block function reads its block in wide loads, which stall on
// a word written byte by byte just before.
void putBigEndian(std::uint32_t word, unsigned char* out) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  std::memcpy(out, &word, sizeof word);
}

#if defined(__SSE2__)
// The four words of a vector in the other byte order, with SSE2 alone.
__m128i swapBytes(__m128i x) {
  x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

FOTOLODE_LOW_LEVEL_SHA_BEGIN

struct Sha1 {
  using Context = SHA_CTX;
  static constexpr std::size_t kWords = 5;
  static bool init(Context& c) { return SHA1_Init(&c) == 1; }
  static bool update(Context& c, const unsigned char* data, std::size_t length) {
    return SHA1_Update(&c, data, length) == 1;
  }
  static bool final(Context& c, unsigned char* out) { return SHA1_Final(out, &c) == 1; }
  static void transform(Context& c, const unsigned char* block) { SHA1_Transform(&c, block); }
  static void load(const Context& c, std::uint32_t* words) {
    words[0] = c.h0, words[1] = c.h1, words[2] = c.h2, words[3] = c.h3, words[4] = c.h4;
  }
  static void store(Context& c, const std::uint32_t* words) {
    c.h0 = words[0], c.h1 = words[1], c.h2 = words[2], c.h3 = words[3], c.h4 = words[4];
  }
  // The state as the digest's bytes, into the start of a block; and added to the running sum.
  static void digestInto(const Context& c, unsigned char* block) {
    putBigEndian(c.h0, block), putBigEndian(c.h1, block + 4), putBigEndian(c.h2, block + 8);
    putBigEndian(c.h3, block + 12), putBigEndian(c.h4, block + 16);
  }
  static void addTo(const Context& c, std::uint32_t* sum) {
    sum[0] ^= c.h0, sum[1] ^= c.h1, sum[2] ^= c.h2, sum[3] ^= c.h3, sum[4] ^= c.h4;
  }
};

struct Sha256 {
  using Context = SHA256_CTX;
  static constexpr std::size_t kWords = 8;
  static bool init(Context& c) { return SHA256_Init(&c) == 1; }
  static bool update(Context& c, const unsigned char* data, std::size_t length) {
    return SHA256_Update(&c, data, length) == 1;
  }
  static bool final(Context& c, unsigned char* out) { return SHA256_Final(out, &c) == 1; }
  static void transform(Context& c, const unsigned char* block) { SHA256_Transform(&c, block); }
  static void load(const Context& c, std::uint32_t* words) { std::copy(c.h, c.h + kWords, words); }
  static void store(Context& c, const std::uint32_t* words) { std::memcpy(c.h, words, sizeof c.h); }
  // The block function loads its block and state 16 bytes at a time, and a load waits for the
  // stores before it to finish unless one store of the same place and size precedes it: the
  // digest goes into the next block, and the sum is kept, in stores of 16 bytes where SSE2 has them.
#if defined(__SSE2__)
  static void digestInto(const Context& c, unsigned char* block) {
    const auto* h = reinterpret_cast<const __m128i*>(c.h);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), swapBytes(_mm_loadu_si128(h)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16), swapBytes(_mm_loadu_si128(h + 1)));
  }
  static void addTo(const Context& c, std::uint32_t* sum) {
    const auto* h = reinterpret_cast<const __m128i*>(c.h);
    auto* s = reinterpret_cast<__m128i*>(sum);
    _mm_storeu_si128(s, _mm_xor_si128(_mm_loadu_si128(s), _mm_loadu_si128(h)));
    _mm_storeu_si128(s + 1, _mm_xor_si128(_mm_loadu_si128(s + 1), _mm_loadu_si128(h + 1)));
  }
#else
  static void digestInto(const Context& c, unsigned char* block) {
    for (std::size_t w = 0; w < kWords; ++w) putBigEndian(c.h[w], block + 4 * w);
  }
  static void addTo(const Context& c, std::uint32_t* sum) {
    for (std::size_t w = 0; w < kWords; ++w) sum[w] ^= c.h[w];
  }
#endif
};

FOTOLODE_LOW_LEVEL_SHA_END

// Everything the derivation of one key holds: kept in one SecureBytes, so that it sits in pages
// left out of core dumps and is wiped with them, whichever way the derivation ends.
template <typename Hash>
struct State {
  static constexpr std::size_t kDigestSize = Hash::kWords * 4;
  typename Hash::Context inner;
  typename Hash::Context outer;
  typename Hash::Context work;
  unsigned char pad[kBlockSize];
  // The message block of a round's inner hash (the last U, then its padding) and of its outer
  // hash (the inner digest, then the same padding).
  unsigned char innerBlock[kBlockSize];
  unsigned char outerBlock[kBlockSize];
  unsigned char digest[kDigestSize];
  std::uint32_t innerWords[Hash::kWords];
  std::uint32_t outerWords[Hash::kWords];
  // The running sum of the Us.
  std::uint32_t sum[Hash::kWords];
};

// The padding of a message of one block (the key's pad) and one digest: the digest, 0x80, zeros,
// and the length in bits as a big-endian number in the last eight bytes.
void padAfterDigest(unsigned char* block, std::size_t digestSize) {
  std::memset(block + digestSize, 0, kBlockSize - digestSize);
  block[digestSize] = 0x80;
  const std::uint64_t bits = (kBlockSize + digestSize) * 8;
  for (int i = 0; i < 8; ++i) block[kBlockSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename Hash>
std::optional<SecureBytes> derive(ByteView password, ByteView salt, std::uint32_t rounds, std::size_t length,
                                  const std::stop_token& stop) {
  using S = State<Hash>;
  static_assert(std::is_trivially_copyable_v<S> && alignof(S) <= 16);
  constexpr std::size_t kDigestSize = S::kDigestSize;
  SecureBytes memory(sizeof(S));
  S& s = *new (memory.data()) S{};
  const auto* key = reinterpret_cast<const unsigned char*>(password.data());

  // HMAC's key: the password, or its digest where it is longer than a block; then zeros.
  std::memset(s.pad, 0, kBlockSize);
  if (password.size() > kBlockSize) {
    if (!Hash::init(s.work) || !Hash::update(s.work, key, password.size()) || !Hash::final(s.work, s.pad))
      return std::nullopt;
  } else if (!password.empty()) {
    std::memcpy(s.pad, key, password.size());
  }
  for (unsigned char& b : s.pad) b ^= 0x36;
  if (!Hash::init(s.inner) || !Hash::update(s.inner, s.pad, kBlockSize)) return std::nullopt;
  for (unsigned char& b : s.pad) b ^= 0x36 ^ 0x5c;
  if (!Hash::init(s.outer) || !Hash::update(s.outer, s.pad, kBlockSize)) return std::nullopt;
  Hash::load(s.inner, s.innerWords);
  Hash::load(s.outer, s.outerWords);
  padAfterDigest(s.innerBlock, kDigestSize);
  padAfterDigest(s.outerBlock, kDigestSize);

  SecureBytes derived(length);
  std::size_t done = 0;
  for (std::uint32_t index = 1; done < length; ++index) {
    // U1, the HMAC of the salt and the block's number, through the whole digest.
    unsigned char number[4];
    putBigEndian(index, number);
    s.work = s.inner;
    if ((!salt.empty() && !Hash::update(s.work, reinterpret_cast<const unsigned char*>(salt.data()), salt.size())) ||
        !Hash::update(s.work, number, sizeof number) || !Hash::final(s.work, s.digest))
      return std::nullopt;
    s.work = s.outer;
    if (!Hash::update(s.work, s.digest, kDigestSize) || !Hash::final(s.work, s.innerBlock)) return std::nullopt;
    for (std::size_t w = 0; w < Hash::kWords; ++w) {
      const unsigned char* b = s.innerBlock + 4 * w;
      s.sum[w] = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    }
    // Every later U is one block through each state; the sum is kept in the digest's own words.
    for (std::uint32_t round = 1; round < rounds; ++round) {
      if (round % KeyDerivation::kRoundsBetweenLooks == 0 && stop.stop_requested()) return std::nullopt;
      Hash::store(s.work, s.innerWords);
      Hash::transform(s.work, s.innerBlock);
      Hash::digestInto(s.work, s.outerBlock);
      Hash::store(s.work, s.outerWords);
      Hash::transform(s.work, s.outerBlock);
      Hash::digestInto(s.work, s.innerBlock);
      Hash::addTo(s.work, s.sum);
    }
    for (std::size_t w = 0; w < Hash::kWords; ++w) putBigEndian(s.sum[w], s.digest + 4 * w);
    const std::size_t take = std::min(kDigestSize, length - done);
    std::memcpy(derived.data() + done, s.digest, take);
    done += take;
  }
  return derived;
}

}  // namespace

std::optional<SecureBytes> KeyDerivation::pbkdf2(ByteView password, ByteView salt, std::uint32_t rounds,
                                                 KeyDerivationDigest digest, std::size_t length,
                                                 const std::stop_token& stop) {
  if (rounds == 0 || length == 0) return std::nullopt;
  return digest == KeyDerivationDigest::Sha1 ? derive<Sha1>(password, salt, rounds, length, stop)
                                             : derive<Sha256>(password, salt, rounds, length, stop);
}

}  // namespace fotolode
