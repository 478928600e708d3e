/*
 * Measures how long a BackupController takes to scan a root of generated backup folders and count
 * their devices. The folders are written once, ahead of the timed loop, so an iteration covers
 * only the scan.
 */
#include <benchmark/benchmark.h>

#include "BackupFixture.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupController.h"
#include "platform/SystemLog.h"

namespace {

using namespace fotolode;

// A root of 1,000 backup folders, each with a realistic info.plist of about 2 KB.
void BM_ScanOfABackupRoot(benchmark::State& state) {
  const auto folders = static_cast<int>(state.range(0));
  fixtures::TemporaryFolder root;
  for (int i = 0; i < folders; ++i) {
    // Names repeat every seven folders, and every third folder gets the older version: folder 7 is
    // "iPhone 0" again, with 6.1.3.
    fixtures::InfoPlist info = fixtures::infoPlist("iPhone " + std::to_string(i % 7), i % 3 ? "6.1.3" : "4.3.5",
                                                   fixtures::utcDate(2013, 1, 1) + std::chrono::minutes(i));
    info.extra = fixtures::realisticInfoKeys();
    info.format = i % 2 ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    fixtures::BackupFixture(root.path() / ("backup-" + std::to_string(i))).info(info);
  }
  SystemLog::setSink([](const std::string&) {});  // the iOS 5 choice logs a line per backup
  for (auto _ : state) {
    // Built anew in each iteration, so that no pass can reuse what an earlier controller holds.
    BackupController catalogue(root.path());
    benchmark::DoNotOptimize(catalogue.devices().size());
  }
  SystemLog::setSink(nullptr);
  // Time per folder scanned.
  state.counters["per_folder"] = benchmark::Counter(static_cast<double>(state.iterations() * folders),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScanOfABackupRoot)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
