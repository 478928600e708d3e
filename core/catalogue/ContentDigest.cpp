/*
 * Computes a SHA-256 through OpenSSL, choosing the reading loop by what the content holds: a file,
 * a stream or bytes in memory. Each path feeds one hash object in order and finishes it once; a
 * failure on the way gives none, never the digest of a part. A stop is noticed between pieces, so
 * bytes in memory are hashed without checking for it.
 */
#include "catalogue/ContentDigest.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <unistd.h>

#include <openssl/evp.h>

namespace fotolode {
namespace {

constexpr std::size_t kPiece = 256 * 1024;

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Fetched once: an implicit fetch for every photo costs more than hashing a small one.
const EVP_MD* sha256() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // A failed fetch is kept as null, so later calls fall back too.
  return fetched ? fetched : EVP_sha256();
}

// Failure sticks: once ok_ is false, add does nothing and finish gives none.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) { ok_ = context_ && EVP_DigestInit_ex(context_.get(), sha256(), nullptr) == 1; }
  void add(const void* data, std::size_t size) {
    if (ok_ && size > 0) ok_ = EVP_DigestUpdate(context_.get(), data, size) == 1;
  }
  std::optional<ContentSha256> finish() {
    ContentSha256 digest{};
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size()) {
      return std::nullopt;
    }
    return digest;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
  bool ok_ = false;
};

std::optional<ContentSha256> digestOf(const ReadOnlyFile& file, const std::stop_token& stop) {
  Sha256 hash;
  std::vector<unsigned char> buffer(kPiece);
  off_t offset = 0;
  for (;;) {
    if (stop.stop_requested()) return std::nullopt;
    // Reading at an explicit offset leaves the descriptor's own position alone; a short read just
    // advances offset by what arrived.
    ssize_t got = ::pread(file.descriptor(), buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    hash.add(buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return hash.finish();
}

std::optional<ContentSha256> digestOf(ByteStream& stream, const std::stop_token& stop) {
  Sha256 hash;
  for (;;) {
    if (stop.stop_requested()) return std::nullopt;
    auto piece = stream.next();
    if (!piece) return std::nullopt;
    // An empty piece ends the stream, while a missing one above means failure.
    if (piece->empty()) break;
    hash.add(piece->data(), piece->size());
  }
  return hash.finish();
}

}  // namespace

std::optional<ContentSha256> contentDigest(MediaContent content, const std::stop_token& stop) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) return digestOf(*file, stop);
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    return digestOf(**stream, stop);
  }
  if (auto* bytes = std::get_if<Bytes>(&content)) {
    Sha256 hash;
    hash.add(bytes->data(), bytes->size());
    return hash.finish();
  }
  return std::nullopt;
}

}  // namespace fotolode
