/*
 * Fills in when each photo or video was taken from the metadata inside its content. The kind of
 * item picks the parser, and the form of the content (file, stream or bytes) decides how much is
 * read for it. withCaptureTimes() does this for a whole list on several threads, working on a copy
 * of the records from which it makes a new list.
 */
#include "formats/MediaCaptureTimes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <variant>

#include "formats/ExifCaptureTime.h"
#include "formats/QuickTimeCreationTime.h"

namespace fotolode {
namespace {

// Gives fewer bytes than asked for near the end of the file and none at all past it; nullopt is
// kept for a failed read.
std::optional<Bytes> readRange(const ReadOnlyFile& file, std::uint64_t offset, std::size_t count) {
  if (offset >= file.size()) return Bytes{};
  // Capped before the buffer is allocated, so a huge count costs no more than the file's remaining
  // bytes: 100 asked at offset 950 of 1000 becomes 50.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size() - offset));
  Bytes bytes(count);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(file.descriptor(), bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // The file has shrunk since its size was taken; what was read is kept.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// Gathers pieces until the limit or the empty piece that ends the stream. The last piece is cut to
// fit, and an error discards what was gathered.
std::optional<Bytes> streamPrefix(ByteStream& stream, std::size_t limit) {
  Bytes bytes;
  while (bytes.size() < limit) {
    auto piece = stream.next();
    if (!piece) return std::nullopt;
    if (piece->empty()) break;
    auto wanted = std::min(piece->size(), limit - bytes.size());
    bytes.insert(bytes.end(), piece->begin(), piece->begin() + static_cast<std::ptrdiff_t>(wanted));
  }
  return bytes;
}

std::optional<TimePoint> stillTime(MediaContent& content) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto prefix = file->readPrefix(kStillMetadataPrefix);
    return prefix ? exifCaptureTime(*prefix) : std::nullopt;
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    auto prefix = streamPrefix(**stream, kStillMetadataPrefix);
    return prefix ? exifCaptureTime(*prefix) : std::nullopt;
  }
  if (auto* bytes = std::get_if<Bytes>(&content)) {
    ByteView view(*bytes);
    return exifCaptureTime(view.first(std::min(view.size(), kStillMetadataPrefix)));
  }
  return std::nullopt;
}

// A file is read by range wherever the parser asks. A stream runs forward only, so just its
// beginning is searched.
std::optional<TimePoint> videoTime(MediaContent& content) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    return quickTimeCreationTime(
        file->size(), [file](std::uint64_t offset, std::size_t count) { return readRange(*file, offset, count); });
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    auto prefix = streamPrefix(**stream, kStreamedVideoPrefix);
    return prefix ? quickTimeCreationTime(*prefix) : std::nullopt;
  }
  if (auto* bytes = std::get_if<Bytes>(&content)) return quickTimeCreationTime(*bytes);
  return std::nullopt;
}

}  // namespace

std::optional<TimePoint> captureTimeOf(MediaKind kind, MediaContent content) {
  return kind == MediaKind::Video ? videoTime(content) : stillTime(content);
}

std::shared_ptr<const MediaList> withCaptureTimes(const MediaList& list) {
  std::vector<MediaRecord> records = list.records();
  // Each item is a file to open and a few reads, waiting on the system far more than computing:
  // several threads take the items in turn, so a Camera Roll of tens of thousands stays quick.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // Each fetch of the counter gives a different index, so no two threads touch the same record
    // and the records need no lock.
    for (std::size_t i = next++; i < records.size(); i = next++) {
      MediaRecord& record = records[i];
      // A time that came from the library stands, and the item is not opened.
      if (record.takenSource == TakenSource::Library) continue;
      if (auto taken = captureTimeOf(record.kind, list.open(record))) {
        record.taken = *taken;
        record.takenSource = TakenSource::Metadata;
      }
    }
  };
  constexpr std::size_t kItemsPerThread = 256;
  // One thread per 256 items, at most one per core and 8 in all: 1000 items give 3. The lower
  // bound of 1 also covers hardware_concurrency() returning 0.
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), records.size() / kItemsPerThread), 1, 8);
  {
    // The closing brace joins these threads, which must happen before the records are moved out
    // below.
    std::vector<std::jthread> helpers;
    // Counts from 1 because the calling thread does a share of the work too.
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  return list.withRecords(std::move(records));
}

}  // namespace fotolode
