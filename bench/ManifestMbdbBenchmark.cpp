/*
 * Benchmarks the loading of a Manifest.mbdb at several depths: the file read, the record parsing,
 * both together, and the whole decoders with their peak heap. The catalogues come from two
 * generated backups, one for each decoder, built on first use and kept for later benchmarks. A
 * decoder benchmark first times its loads, then runs one extra load while the replaced global
 * allocator counts, so the memory figure never comes from a timed iteration. The counters are
 * process-wide and take in allocations from any thread.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "formats/iOS4Decoder.h"
#include "formats/iOS5Decoder.h"
#include "formats/iOS5MBDBReader.h"
#include "platform/SystemLog.h"

// Heap bytes in use and their high-water mark, counted by replacing the global allocator: the
// decoders' memory is the catalogue they keep, and this sees exactly that. Counting is switched
// on only around the runs that measure memory, so the timed runs pay nothing for it.
namespace {
std::atomic<bool> counting{false};
// Signed, because freeing blocks from before the count can take it below zero.
std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

// Counts what malloc_usable_size reports instead of the size asked for, so uncounted can subtract
// the same figure from the pointer alone. A null block becomes std::bad_alloc here, as these forms
// of operator new must not return null.
void* counted(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  if (!counting.load(std::memory_order_relaxed)) return block;
  auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  std::int64_t now = heapInUse.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once another thread has stored a higher mark:
  // with now at 500 and peak at 400, a rival's 600 makes the exchange fail and then the test.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return block;
}

void uncounted(void* block) {
  if (block == nullptr) return;
  // A block from before the count began lowers it a little; a load frees almost none of those.
  if (counting.load(std::memory_order_relaxed)) {
    // The size has to be read before the block is freed.
    heapInUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  }
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) {
  return counted(std::malloc(size));
}
void* operator new[](std::size_t size) {
  return counted(std::malloc(size));
}
void* operator new(std::size_t size, std::align_val_t align) {
  // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at
  // alignment 64 give 163 with the low six bits cleared, which is 128. The mask relies on
  // alignments being powers of two.
  return counted(std::aligned_alloc(static_cast<std::size_t>(align), (size + static_cast<std::size_t>(align) - 1) &
                                                                         ~(static_cast<std::size_t>(align) - 1)));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return operator new(size, align);
}
// Blocks from malloc and from aligned_alloc are both released with free, so the delete forms share
// one path and ignore size and alignment.
void operator delete(void* block) noexcept {
  uncounted(block);
}
void operator delete[](void* block) noexcept {
  uncounted(block);
}
void operator delete(void* block, std::size_t) noexcept {
  uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  uncounted(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  uncounted(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  uncounted(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  uncounted(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  uncounted(block);
}

namespace {

using namespace fotolode;

// The decoders' records_per_s multiplies iterations by this, so the generator has to write exactly
// this many records.
constexpr int kRecords = 200000;

// A backup whose Manifest.mbdb has 200,000 records as real ones mix them: a few hundred app
// domains with long names, system domains, a quarter directories, 7 % photos in `photoDomain`,
// properties on about one record in ten, binary keys in field 5 on some. Records of a domain stay
// together, as iTunes writes them. No content files: loading never reads them.
struct GeneratedBackup {
  explicit GeneratedBackup(const std::string& photoDomain) {
    // The fixed seed keeps the catalogue alike from run to run, so that figures can be compared.
    std::mt19937 random(2013);
    fixtures::MbdbWriter mbdb;
    const TimePoint start = fixtures::utcDate(2012, 1, 1);
    int written = 0;
    int photo = 0;
    auto stamp = [&] { return start + std::chrono::seconds(random() % (86400 * 365)); };
    // Records are written only through here, which keeps written in step with the file; the
    // filling loops below stop on that count.
    auto add = [&](fixtures::MbdbRecord record) {
      if (random() % 10 == 0) {
        record.properties.push_back({"com.apple.assetsd.UUID", std::string(16, static_cast<char>(random()))});
      }
      if (random() % 25 == 0) record.something = std::string(44, '\x9C');
      mbdb.record(record);
      ++written;
    };
    // 7 % photos in one block, as the camera roll lists them.
    const int photos = kRecords * 7 / 100;
    add(fixtures::directoryRecord(photoDomain, "Media/DCIM/100APPLE", start));
    for (; photo < photos; ++photo) {
      char name[96];
      // Folders take 1,000 photos while file numbers wrap at 10,000: photo 12,345 is
      // 112APPLE/IMG_2345.JPG. Photo 2,345 has the same number but sits in 102APPLE, so the paths
      // stay distinct.
      std::snprintf(name, sizeof name, "Media/DCIM/%03dAPPLE/IMG_%04d.%s", 100 + photo / 1000, photo % 10000,
                    photo % 9 == 0 ? "PNG" : "JPG");
      fixtures::MbdbRecord record = fixtures::fileRecord(photoDomain, name, 1500000 + random() % 2000000, stamp());
      record.dataHash = std::string(20, '\x5A');
      add(record);
      // These 2,800 thumbnails come on top of the 14,000 photos, in the same domain but outside
      // Media/DCIM.
      if (photo % 5 == 0) {
        std::snprintf(name, sizeof name, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_%04d.JPG/5003.JPG",
                      photo % 10000);
        add(fixtures::fileRecord(photoDomain, name, 20000, stamp()));
      }
    }
    const char* system[] = {
        "HomeDomain",         "MediaDomain", "KeychainDomain", "WirelessDomain",          "SystemPreferencesDomain",
        "MobileDeviceDomain", "RootDomain",  "DatabaseDomain", "ManagedPreferencesDomain"};
    int domain = 0;
    // Fills up to kRecords with domains of 20 to 619 records; the inner loop tests the count too,
    // so the last domain may be cut short.
    while (written < kRecords) {
      std::string name = domain < 9 ? system[domain]
                                    : "AppDomain-com.example-vendor-" + std::to_string(domain) +
                                          ".application-with-a-rather-long-bundle-identifier";
      // MediaDomain is also in the system list, so when it holds the photos the filler domain is
      // renamed to stay apart from them.
      if (domain < 9 && name == photoDomain) name += "-other";
      const int files = 20 + static_cast<int>(random() % 600);
      for (int i = 0; i < files && written < kRecords; ++i) {
        std::string path = "Library/Caches/com.example.cache-" + std::to_string(i / 8) + "/entry-" + std::to_string(i);
        if (i % 4 == 0) {
          add(fixtures::directoryRecord(name, path, stamp()));
        } else {
          fixtures::MbdbRecord record = fixtures::fileRecord(name, path + ".plist", 100 + random() % 100000, stamp());
          record.dataHash = std::string(20, '\x33');
          add(record);
        }
      }
      ++domain;
    }
    fixtures::writeMbdb(backup, mbdb);
    fileSize = mbdb.size();
  }

  // Must stay declared before backup, whose initialiser uses this path.
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup{root.path() / "backup"};
  std::size_t fileSize = 0;
};

// Built on the first call and kept until exit. Callers fetch it before their timing loop, so the
// generation is not timed.
const GeneratedBackup& cameraRollBackup() {
  static const GeneratedBackup backup("CameraRollDomain");
  return backup;
}

const GeneratedBackup& mediaBackup() {
  static const GeneratedBackup backup("MediaDomain");
  return backup;
}

// Peak heap of one run of `load`, above what was in use before it.
template <typename Load>
std::size_t peakHeapOf(Load load) {
  // Both marks are cleared before counting starts, which makes the peak relative to the heap at
  // this point.
  heapInUse.store(0);
  heapPeak.store(0);
  counting.store(true);
  load();
  counting.store(false);
  return static_cast<std::size_t>(heapPeak.load());
}

// Megabytes here are 1,000,000 bytes; a 50 MB peak for a 20 MB file gives a peak_per_file of 2.5.
void reportMemory(benchmark::State& state, std::size_t peak, std::size_t fileSize) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(fileSize);
}

void BM_RecordReaderAlone(benchmark::State& state) {
  const GeneratedBackup& generated = cameraRollBackup();
  const auto path = generated.backup.path() / "Manifest.mbdb";
  std::size_t records = 0;
  for (auto _ : state) {
    iOS5MBDBReader reader(path);
    while (auto record = reader.nextEntry()) {
      // Using the length keeps the compiler from dropping the parse as unused work.
      benchmark::DoNotOptimize(record->filelength());
      ++records;
    }
  }
  // The count runs over all iterations, and kIsRate divides it by the measured time.
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordReaderAlone)->Unit(benchmark::kMillisecond);

// The reader's share that is not parsing: one read of the whole file.
void BM_CatalogueFileRead(benchmark::State& state) {
  const auto path = cameraRollBackup().backup.path() / "Manifest.mbdb";
  for (auto _ : state) {
    iOS5MBDBReader reader(path);
    benchmark::DoNotOptimize(reader.data().data());
  }
}
BENCHMARK(BM_CatalogueFileRead)->Unit(benchmark::kMillisecond);

// Parsing alone, from a buffer already in memory.
void BM_RecordParse(benchmark::State& state) {
  const auto path = cameraRollBackup().backup.path() / "Manifest.mbdb";
  const iOS5MBDBReader source(path);
  const Bytes bytes(source.data().begin(), source.data().end());
  std::size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The reader takes over its buffer, so each iteration needs a fresh copy, made with the clock
    // stopped.
    Bytes copy = bytes;
    state.ResumeTiming();
    iOS5MBDBReader reader(std::move(copy));
    while (auto record = reader.nextEntry()) {
      benchmark::DoNotOptimize(record->filelength());
      ++records;
    }
    state.PauseTiming();
    // Putting an empty reader in its place while the clock is stopped keeps the release of the
    // parsed buffer out of the figure.
    reader = iOS5MBDBReader(Bytes{});
    state.ResumeTiming();
  }
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordParse)->Unit(benchmark::kMillisecond);

void BM_iOS5Load(benchmark::State& state) {
  const GeneratedBackup& generated = cameraRollBackup();
  std::size_t photos = 0;
  for (auto _ : state) {
    // Built and destroyed inside the loop, so an iteration also pays for releasing the catalogue.
    iOS5Decoder decoder(generated.backup.path());
    decoder.loadContents();
    photos = decoder.imageFilePaths().size();
    benchmark::DoNotOptimize(photos);
  }
  state.counters["photos"] = static_cast<double>(photos);
  reportMemory(state, peakHeapOf([&] {
                 iOS5Decoder decoder(generated.backup.path());
                 decoder.loadContents();
                 benchmark::DoNotOptimize(decoder.imageFilePaths().size());
               }),
               generated.fileSize);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_iOS5Load)->Unit(benchmark::kMillisecond);

void BM_iOS4Load(benchmark::State& state) {
  const GeneratedBackup& generated = mediaBackup();
  // An empty sink keeps the cost of writing log lines out of the timed loads.
  SystemLog::setSink([](const std::string&) {});
  std::size_t photos = 0;
  for (auto _ : state) {
    iOS4Decoder decoder(generated.backup.path());
    decoder.loadContents();
    photos = decoder.imageFilePaths().size();
    benchmark::DoNotOptimize(photos);
  }
  state.counters["photos"] = static_cast<double>(photos);
  reportMemory(state, peakHeapOf([&] {
                 iOS4Decoder decoder(generated.backup.path());
                 decoder.loadContents();
                 benchmark::DoNotOptimize(decoder.imageFilePaths().size());
               }),
               generated.fileSize);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  SystemLog::setSink(nullptr);
}
BENCHMARK(BM_iOS4Load)->Unit(benchmark::kMillisecond);

}  // namespace
