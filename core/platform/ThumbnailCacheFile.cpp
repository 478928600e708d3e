/*
 * Builds the header of a thumbnail cache file and checks one that was read back. parse and
 * parseAny share parseWith, which answers a header only when every check passes. The code works on
 * bytes in memory: the caller reads the start of the file and supplies the file's size.
 */
#include "platform/ThumbnailCacheFile.h"

#include <cstring>

namespace fotolode {

namespace {

constexpr char kMagic[8] = {'F', 'L', 'T', 'H', 'U', 'M', 'B', '1'};

// Most significant byte first whatever the host's order: 258 becomes 00 00 01 02.
void putU32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
}

// Does not check bounds: four bytes must exist from `at` on, which parseWith ensures by its first
// size check.
std::uint32_t u32At(ByteView bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
  return value;
}

std::optional<ThumbnailCacheHeader> parseWith(ByteView head, std::uint64_t fileSize,
                                              std::optional<std::string_view> key) {
  if (head.size() < ThumbnailCacheFile::kFixedHeaderBytes) return std::nullopt;
  if (std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const std::uint32_t keyLength = u32At(head, 8);
  ThumbnailCacheHeader header;
  header.width = u32At(head, 12);
  header.height = u32At(head, 16);
  header.format = u32At(head, 20);
  if (keyLength == 0 || keyLength > ThumbnailCacheFile::kLargestKey) return std::nullopt;
  // The limit on both edges keeps the pixel data to at most 4096 * 4096 * 4 = 67,108,864 bytes.
  if (header.width == 0 || header.height == 0 || header.width > ThumbnailCacheFile::kLargestEdge ||
      header.height > ThumbnailCacheFile::kLargestEdge) {
    return std::nullopt;
  }
  header.pixelOffset = ThumbnailCacheFile::kFixedHeaderBytes + keyLength;
  if (head.size() < header.pixelOffset) return std::nullopt;
  // The size must match exactly, so a truncated or extended file is refused: a 100-byte key and a
  // 200 by 100 picture need 24 + 100 + 80,000 = 80,124 bytes.
  if (fileSize != header.pixelOffset + header.pixelBytes()) return std::nullopt;
  if (key) {
    const std::string_view stored(reinterpret_cast<const char*>(head.data()) + ThumbnailCacheFile::kFixedHeaderBytes,
                                  keyLength);
    if (stored != *key) return std::nullopt;
  }
  return header;
}

}  // namespace

// Checks neither the key's length nor the edges; a header outside parseWith's limits is written
// but refused when read back.
Bytes ThumbnailCacheFile::header(std::string_view key, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t format) {
  Bytes out;
  out.reserve(kFixedHeaderBytes + key.size());
  for (char c : kMagic) out.push_back(static_cast<std::byte>(c));
  putU32(out, static_cast<std::uint32_t>(key.size()));
  putU32(out, width);
  putU32(out, height);
  putU32(out, format);
  const ByteView keyBytes = asBytes(key);
  out.insert(out.end(), keyBytes.begin(), keyBytes.end());
  return out;
}

std::optional<ThumbnailCacheHeader> ThumbnailCacheFile::parse(ByteView head, std::string_view key,
                                                              std::uint64_t fileSize) {
  return parseWith(head, fileSize, key);
}

std::optional<ThumbnailCacheHeader> ThumbnailCacheFile::parseAny(ByteView head, std::uint64_t fileSize) {
  return parseWith(head, fileSize, std::nullopt);
}

}  // namespace fotolode
