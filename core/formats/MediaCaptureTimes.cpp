#include "formats/MediaCaptureTimes.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <variant>

#include "formats/ContentFolders.h"
#include "formats/ExifCaptureTime.h"
#include "formats/QuickTimeCreationTime.h"
#include "platform/HelperThreads.h"

namespace fotolode {
namespace {

std::optional<Bytes> readRange(const ReadOnlyFile& file, std::uint64_t offset, std::size_t count) {
  if (offset >= file.size()) return Bytes{};
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size() - offset));
  Bytes bytes(count);
  std::size_t done = 0;
  while (done < count) {
    auto got = file.readAt(bytes.data() + done, count - done, offset + done);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    done += *got;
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

// Room for the bytes a still's metadata is read from, kept for many items and never zero-filled:
// each item overwrites what it reads.
struct PrefixBuffer {
  std::unique_ptr<std::byte[]> bytes{new std::byte[kStillMetadataPrefix]};
};

// The file's bytes from `from` up to `count`, into `buffer` at the same place; the bytes from the
// start up to where they end, or none where reading failed.
std::optional<ByteView> readPrefix(const ReadOnlyFile& file, PrefixBuffer& buffer, std::size_t from,
                                   std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size()));
  std::size_t done = from;
  while (done < count) {
    auto got = file.readAt(buffer.bytes.get() + done, count - done, done);
    if (!got) return std::nullopt;
    if (*got == 0) break;  // the file shrank since it was opened: what is there
    done += *got;
  }
  return ByteView(buffer.bytes.get(), done);
}

// A still's metadata is read from its first bytes, most often all within the first few dozen
// kilobytes: those are read first, and the rest of the prefix only where they give no time (a
// reader that finds a time in fewer bytes finds the same one in more).
std::optional<TimePoint> fileStillTime(const ReadOnlyFile& file, PrefixBuffer& buffer) {
  auto first = readPrefix(file, buffer, 0, kStillMetadataFirstRead);
  if (!first) return std::nullopt;
  if (auto taken = exifCaptureTime(*first)) return taken;
  if (first->size() < kStillMetadataFirstRead) return std::nullopt;  // the whole file was read
  auto more = readPrefix(file, buffer, first->size(), kStillMetadataPrefix);
  return more ? exifCaptureTime(*more) : std::nullopt;
}

std::optional<TimePoint> stillTime(MediaContent& content, PrefixBuffer& buffer) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) return fileStillTime(*file, buffer);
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

std::optional<TimePoint> captureTimeOf(MediaKind kind, MediaContent& content, PrefixBuffer& buffer) {
  return kind == MediaKind::Video ? videoTime(content) : stillTime(content, buffer);
}

}  // namespace

std::optional<TimePoint> captureTimeOf(MediaKind kind, MediaContent content) {
  PrefixBuffer buffer;
  return captureTimeOf(kind, content, buffer);
}

namespace {

// ThreadSanitizer takes a file descriptor's number for one and the same file in every thread, so
// that two threads' own tables, each with its own file under one number, read to it as a race: it
// checks the pass with the threads sharing one table.
#if defined(__SANITIZE_THREAD__)
constexpr bool kTablesOfTheirOwn = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kTablesOfTheirOwn = false;
#else
constexpr bool kTablesOfTheirOwn = true;
#endif
#else
constexpr bool kTablesOfTheirOwn = true;
#endif

// Runs `work` on several threads over the records of `list`, each thread with folders of the
// backup to open files in and a way to take its next run of records: `takeTurn(first, end)` gives
// [first, end), false once none are left. Each item is a file to open or look up, waiting on the
// system far more than computing, so several threads keep a Camera Roll of tens of thousands
// quick; each answer goes to its item's own place, so the outcome is the same whatever the order.
// The threads take runs of neighbouring items rather than one at a time, so that no two keep
// writing answers into the same cache line, nor keep taking turns at the counter.
void onSeveralThreads(
    const MediaList& list,
    const std::function<void(ContentFolders& folders, const std::function<bool(std::size_t&, std::size_t&)>& takeTurn)>&
        work) {
  const std::size_t count = list.size();
  constexpr std::size_t kItemsPerTurn = 64;
  std::atomic<std::size_t> next{0};
  const std::function<bool(std::size_t&, std::size_t&)> takeTurn = [&](std::size_t& first, std::size_t& end) {
    first = next.fetch_add(kItemsPerTurn);
    if (first >= count) return false;
    end = std::min(count, first + kItemsPerTurn);
    return true;
  };
  // Each folder of the backup is opened once for the pass (by each thread that has a table of
  // open files of its own).
  ContentFolders shared = list.contentFolders();
  // Every open and close of a file takes the lock of the process's table of open files, which
  // threads sharing that table then wait on more than on the system's work: each helper that the
  // system gives a table of its own (a copy, in which it opens and closes only its own files)
  // scales with the cores. The copies it holds of the process's other files go when it ends, with
  // the pass; what it does in its table is only to look at, open, read and close the backup's
  // files, and to hash names and parse bytes in memory, which leave no descriptor behind. An
  // unlocked list is read the shared way: decrypting each item's first bytes costs far more than
  // its open and close, so its threads seldom meet at the lock.
  const bool ownTables = kTablesOfTheirOwn && !list.unlocked();
  auto help = [&] {
    if (ownTables && ::unshare(CLONE_FILES) == 0) {
      ContentFolders own = list.contentFolders();
      work(own, takeTurn);
    } else {
      work(shared, takeTurn);
    }
  };
  constexpr std::size_t kItemsPerThread = 256;
  // The pass waits mostly on the system's lookups, which scale with cores: over 14,000 small files
  // 12 threads took four fifths of the time 8 took; more gave nothing that could be told apart.
  constexpr std::size_t kMostThreads = 12;
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), count / kItemsPerThread), 1, kMostThreads);
  runWithHelpers(threads - 1, help, [&] { work(shared, takeTurn); });
}

}  // namespace

std::shared_ptr<const MediaList> withCaptureTimes(const MediaList& list) {
  const std::vector<MediaRecord>& records = list.records();
  std::vector<std::optional<TimePoint>> times(records.size());
  // What each open found of the file's size, kept with the list so that a listing after this pass
  // need not look each file up again.
  std::vector<std::uint64_t> fileSizes(records.size(), MediaList::kNotMeasured);
  std::atomic<bool> any{false};
  onSeveralThreads(list, [&](ContentFolders& folders, const auto& takeTurn) {
    PrefixBuffer buffer;
    bool dated = false;
    std::size_t first = 0;
    std::size_t end = 0;
    while (takeTurn(first, end)) {
      for (std::size_t i = first; i < end; ++i) {
        const MediaRecord& record = records[i];
        if (record.takenSource == TakenSource::Library) continue;
        MediaContent content = list.open(record, folders, fileSizes[i]);
        if (auto taken = captureTimeOf(record.kind, content, buffer)) {
          times[i] = *taken;
          dated = true;
        }
      }
    }
    if (dated) any.store(true);
  });
  // Nothing dated: the same records serve, and are not copied.
  if (!any.load()) return list.withFileSizes(std::move(fileSizes));
  std::vector<MediaRecord> dated = records;
  for (std::size_t i = 0; i < dated.size(); ++i) {
    if (!times[i]) continue;
    dated[i].taken = *times[i];
    dated[i].takenSource = TakenSource::Metadata;
  }
  return list.withRecords(std::move(dated), std::move(fileSizes));
}

std::shared_ptr<const MediaList> withMeasuredFileSizes(const MediaList& list) {
  const std::vector<MediaRecord>& records = list.records();
  std::vector<std::uint64_t> fileSizes(records.size());
  bool unmeasured = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    fileSizes[i] = list.measuredFileSize(records[i]);
    if (fileSizes[i] == MediaList::kNotMeasured) unmeasured = true;
  }
  if (!unmeasured) return list.copy();
  onSeveralThreads(list, [&](ContentFolders& folders, const auto& takeTurn) {
    std::size_t first = 0;
    std::size_t end = 0;
    while (takeTurn(first, end)) {
      for (std::size_t i = first; i < end; ++i) {
        if (fileSizes[i] == MediaList::kNotMeasured) fileSizes[i] = list.measureFileSize(records[i], folders);
      }
    }
  });
  return list.withFileSizes(std::move(fileSizes));
}

}  // namespace fotolode
