#include <benchmark/benchmark.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

#include "BackupFixture.h"
#include "LegacyLayoutWriter.h"
#include "TemporaryFolder.h"
#include "formats/iOS2Decoder.h"
#include "formats/iOS3Decoder.h"

namespace {

using namespace fotolode;

// Resident memory in bytes: the current figure, or the peak since resetPeak.
std::uint64_t statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size())) * 1024;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Loads one decoder per iteration and reports how far resident memory rose above where it started.
template <typename Decoder>
void measureLoads(benchmark::State& state, const std::filesystem::path& folder, double photoBytes) {
  double growth = 0;
  std::size_t photos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);  // what the last iteration freed must not hide this one's growth
    const std::uint64_t before = statusField("VmRSS:");
    resetPeak();
    state.ResumeTiming();
    {
      Decoder decoder(folder);
      decoder.loadContents();
      photos = decoder.imageFilePaths().size();
      state.PauseTiming();
      growth = std::max(growth, static_cast<double>(statusField("VmHWM:") - before));
    }
    state.ResumeTiming();
  }
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["peak_growth_MB"] = growth / 1e6;
  if (photoBytes > 0) {
    state.counters["photo_bytes_MB"] = photoBytes / 1e6;
    state.counters["peak_over_photos"] = growth / photoBytes;
  }
}

// 20,000 "MediaDomain" entries, half of them photos; each has its mdinfo and a small mddata file.
void BM_Ios3Load(benchmark::State& state) {
  static fixtures::TemporaryFolder root;
  static bool written = false;
  fixtures::BackupFixture backup(root.path());
  if (!written) {
    fixtures::LegacyLayoutWriter layout(backup);
    const Bytes content(256, std::byte{0x42});
    for (int i = 0; i < 20000; ++i) {
      std::string name =
          "Media/DCIM/1" + std::to_string(i / 1000) + "APPLE/IMG_" + std::to_string(i) + (i % 2 ? ".MOV" : ".JPG");
      layout.mediaFile(fixtures::legacyFileKey(name), "MediaDomain", name,
                       fixtures::utcDate(2010, 1, 1) + std::chrono::minutes(i * 7919 % 20000), content);
    }
    layout.writeManifest();
    written = true;
  }
  measureLoads<iOS3Decoder>(state, root.path(), 0);
}
BENCHMARK(BM_Ios3Load)->Unit(benchmark::kMillisecond)->Iterations(10);

// 5,000 "HomeDomain" mdbackup entries of 200 KB each, half of them photos: the photos' 500 MB stay
// in memory by design, and the load should need little more.
void BM_Ios2Load(benchmark::State& state) {
  static fixtures::TemporaryFolder root;
  static bool written = false;
  constexpr std::size_t kEntries = 5000, kSize = 200 * 1024;
  fixtures::BackupFixture backup(root.path());
  if (!written) {
    fixtures::LegacyLayoutWriter layout(backup);
    Bytes content(kSize);
    for (std::size_t i = 0; i < kEntries; ++i) {
      content[i % kSize] = std::byte{static_cast<unsigned char>(i)};
      std::string name = "Media/DCIM/100APPLE/IMG_" + std::to_string(i) + (i % 2 ? ".MOV" : ".JPG");
      layout.mdbackupFile(fixtures::legacyFileKey(name), "HomeDomain", name, content,
                          fixtures::utcDate(2009, 1, 1) + std::chrono::minutes(i));
    }
    layout.writeManifest();
    written = true;
  }
  measureLoads<iOS2Decoder>(state, root.path(), static_cast<double>(kEntries / 2 * kSize));
}
BENCHMARK(BM_Ios2Load)->Unit(benchmark::kMillisecond)->Iterations(3);

// An iOS 3 backup of `photos` photos whose every mddata name is in upper case, as a file system
// that ignores case may keep them; listed as `fotolode photos` lists it: the load, then every
// photo's size. Each lookup once listed the whole folder again: 5,000 photos took 40 s.
void BM_Ios3UpperCaseNames(benchmark::State& state) {
  const auto photos = static_cast<int>(state.range(0));
  fixtures::TemporaryFolder root;
  {
    fixtures::BackupFixture backup(root.path());
    fixtures::LegacyLayoutWriter layout(backup);
    const Bytes content(256, std::byte{0x42});
    for (int i = 0; i < photos; ++i) {
      std::string name = "Media/DCIM/1" + std::to_string(i / 1000) + "APPLE/IMG_" + std::to_string(i) + ".JPG";
      std::string key = fixtures::legacyFileKey(name);
      layout.mediaFile(key, "MediaDomain", name, fixtures::utcDate(2010, 1, 1) + std::chrono::minutes(i), content);
      std::string upper = key + ".MDDATA";
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::filesystem::rename(root.path() / (key + ".mddata"), root.path() / upper);
    }
    layout.writeManifest();
  }
  std::size_t sized = 0;
  for (auto _ : state) {
    iOS3Decoder decoder(root.path());
    decoder.loadContents();
    sized = 0;
    for (const std::string& photo : decoder.imageFilePaths()) sized += decoder.sizeOfFileAtPath(photo).has_value();
  }
  state.counters["photos"] = static_cast<double>(sized);
}
BENCHMARK(BM_Ios3UpperCaseNames)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
