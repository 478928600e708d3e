#include "formats/QuickTimeCreationTime.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fotolode {
namespace {

// QuickTime counts seconds from 1904-01-01 UTC.
constexpr std::uint64_t kSecondsFrom1904To1970 = 2082844800;
// A time past this is a lying header rather than a video, and would not fit a TimePoint for long.
constexpr std::uint64_t kLatestUnixSeconds = 7258118400;  // 2200-01-01
// Enough boxes for any real file (ftyp, wide, free, mdat, moov, uuid…) while a file of tiny boxes
// cannot keep the walk going for long.
constexpr int kMaxBoxesPerLevel = 4096;

std::uint64_t bigEndian(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | std::to_integer<std::uint64_t>(bytes[at + i]);
  return value;
}

struct Box {
  std::uint64_t bodyStart = 0;
  std::uint64_t end = 0;
  char typeBytes[4] = {};
};

// The box whose header starts at `offset`, bounded by `limit`; none where its header is cut off or
// its size claims less than the header or more than its parent holds.
std::optional<Box> boxAt(std::uint64_t offset, std::uint64_t limit, const ByteRangeReader& read) {
  if (limit - offset < 8) return std::nullopt;
  auto header = read(offset, static_cast<std::size_t>(std::min<std::uint64_t>(16, limit - offset)));
  if (!header || header->size() < 8) return std::nullopt;
  Box box;
  std::memcpy(box.typeBytes, header->data() + 4, 4);
  std::uint64_t size = bigEndian(*header, 0, 4);
  std::uint64_t headerSize = 8;
  if (size == 1) {
    if (header->size() < 16) return std::nullopt;
    size = bigEndian(*header, 8, 8);
    headerSize = 16;
  } else if (size == 0) {
    size = limit - offset;  // the last box, up to the end of the file
  }
  if (size < headerSize || size > limit - offset) return std::nullopt;
  box.bodyStart = offset + headerSize;
  box.end = offset + size;
  return box;
}

std::optional<TimePoint> movieHeaderTime(const Box& header, const ByteRangeReader& read) {
  std::uint64_t length = header.end - header.bodyStart;
  if (length < 8) return std::nullopt;
  auto body = read(header.bodyStart, static_cast<std::size_t>(std::min<std::uint64_t>(12, length)));
  if (!body || body->size() < 8) return std::nullopt;
  const auto version = std::to_integer<unsigned>((*body)[0]);
  std::uint64_t seconds = 0;
  if (version == 0) {
    seconds = bigEndian(*body, 4, 4);
  } else if (version == 1) {
    if (body->size() < 12) return std::nullopt;
    seconds = bigEndian(*body, 4, 8);
  } else {
    return std::nullopt;
  }
  // Zero is a header whose writer never set the time.
  if (seconds <= kSecondsFrom1904To1970) return std::nullopt;
  std::uint64_t unix = seconds - kSecondsFrom1904To1970;
  if (unix >= kLatestUnixSeconds) return std::nullopt;
  return timeFromUnixSeconds(static_cast<std::int64_t>(unix));
}

// The first child of type `type` among the boxes in [start, end).
std::optional<Box> findBox(std::uint64_t start, std::uint64_t end, std::string_view type, const ByteRangeReader& read) {
  std::uint64_t offset = start;
  for (int count = 0; count < kMaxBoxesPerLevel && offset < end; ++count) {
    auto box = boxAt(offset, end, read);
    if (!box) return std::nullopt;
    if (std::string_view(box->typeBytes, 4) == type) return box;
    offset = box->end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TimePoint> quickTimeCreationTime(std::uint64_t size, const ByteRangeReader& read) {
  auto movie = findBox(0, size, "moov", read);
  if (!movie) return std::nullopt;
  auto header = findBox(movie->bodyStart, movie->end, "mvhd", read);
  if (!header) return std::nullopt;
  return movieHeaderTime(*header, read);
}

std::optional<TimePoint> quickTimeCreationTime(ByteView bytes) {
  return quickTimeCreationTime(bytes.size(), [bytes](std::uint64_t offset, std::size_t count) -> std::optional<Bytes> {
    if (offset > bytes.size()) return std::nullopt;
    auto piece = bytes.subspan(static_cast<std::size_t>(offset));
    piece = piece.first(std::min(count, piece.size()));
    return Bytes(piece.begin(), piece.end());
  });
}

}  // namespace fotolode
