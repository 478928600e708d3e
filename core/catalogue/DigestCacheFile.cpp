/*
 * Turns a set of digests into bytes and back. The layout is the magic, the version, the key, the
 * entry count and then the entries, with numbers stored lowest byte first and each text preceded
 * by its length in four bytes. Writing and parsing must follow the same order field by field, so a
 * change to one needs the same change in the other and a new version number, or files already kept
 * would be misread.
 */
#include "catalogue/DigestCacheFile.h"

#include <cstring>
#include <string_view>

namespace fotolode {
namespace {

constexpr std::string_view kMagic = "FLDIGEST";
constexpr std::uint32_t kVersion = 1;
// The smallest entry: an empty path's length, the size and the digest.
constexpr std::size_t kSmallestEntry = 4 + 8 + 32;

// Walks forward over bytes it does not own, which must outlive it.
class Reader {
 public:
  explicit Reader(ByteView bytes) : bytes_(bytes) {}

  std::size_t left() const { return bytes_.size() - at_; }

  bool take(void* out, std::size_t count) {
    // Compared with what is left rather than by adding to the position, so a huge count cannot
    // wrap around. A refused take copies nothing and leaves the position alone.
    if (count > left()) return false;
    if (count > 0) std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
    return true;
  }

  // The width may be at most 8, the size of the buffer. The bytes 2C 01 00 00 are gathered from
  // the last to the first and give 0x012C, which is 300.
  std::optional<std::uint64_t> number(std::size_t width) {
    std::uint8_t raw[8] = {};
    if (!take(raw, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | raw[i];
    return value;
  }

  std::optional<std::string> text(std::size_t maximum) {
    auto length = number(4);
    // Both bounds are checked before the string is allocated, so a false length costs no memory.
    if (!length || *length > maximum || *length > left()) return std::nullopt;
    std::string value(static_cast<std::size_t>(*length), '\0');
    if (!take(value.data(), value.size())) return std::nullopt;
    return value;
  }

 private:
  ByteView bytes_;
  std::size_t at_ = 0;
};

void appendNumber(Bytes& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
}

void appendText(Bytes& out, std::string_view text) {
  appendNumber(out, text.size(), 4);
  for (char c : text) out.push_back(static_cast<std::byte>(c));
}

}  // namespace

std::optional<DigestCacheFile> DigestCacheFile::parse(ByteView bytes) {
  if (bytes.size() > kMaximumFile) return std::nullopt;
  Reader reader(bytes);
  char magic[8];
  if (!reader.take(magic, sizeof magic) || std::string_view(magic, sizeof magic) != kMagic) return std::nullopt;
  auto version = reader.number(4);
  if (!version || *version != kVersion) return std::nullopt;
  DigestCacheFile file;
  auto key = reader.text(kMaximumKey);
  if (!key) return std::nullopt;
  file.key = std::move(*key);
  // With 100 bytes left a count of 2 can pass but 3 cannot, as an entry takes at least 44 bytes.
  auto count = reader.number(4);
  // Checked against what is left before anything is reserved for it.
  if (!count || *count > reader.left() / kSmallestEntry) return std::nullopt;
  file.entries.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) {
    Entry entry;
    auto path = reader.text(kMaximumPath);
    if (!path) return std::nullopt;
    entry.uniquePath = std::move(*path);
    auto size = reader.number(8);
    if (!size || !reader.take(entry.digest.data(), entry.digest.size())) return std::nullopt;
    entry.size = *size;
    file.entries.push_back(std::move(entry));
  }
  // Bytes after the last entry make the whole file invalid.
  if (reader.left() != 0) return std::nullopt;
  return file;
}

Bytes DigestCacheFile::serialized() const {
  Bytes out;
  for (char c : kMagic) out.push_back(static_cast<std::byte>(c));
  appendNumber(out, kVersion, 4);
  appendText(out, key);
  appendNumber(out, entries.size(), 4);
  for (const Entry& entry : entries) {
    appendText(out, entry.uniquePath);
    appendNumber(out, entry.size, 8);
    for (std::uint8_t byte : entry.digest) out.push_back(static_cast<std::byte>(byte));
  }
  return out;
}

}  // namespace fotolode
