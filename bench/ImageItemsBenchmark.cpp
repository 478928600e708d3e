/*
 * Times the first imageItems call on a BackupModel whose 50,000 photo paths come from a test
 * decoder. Each iteration builds a new model, calls imagePaths to load it, and only then starts
 * the clock.
 */
#include <benchmark/benchmark.h>

#include <chrono>

#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"

namespace {

using namespace fotolode;

// Building the photo items of a backup of 50,000 photos, once loaded.
void BM_ImageItemsOf50000Photos(benchmark::State& state) {
  std::vector<fixtures::TestDecoder::Photo> photos;
  for (int i = 0; i < 50000; ++i) {
    photos.push_back({"Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) + ".JPG",
                      std::nullopt, std::nullopt});
  }
  NotificationCenter center;
  for (auto _ : state) {
    BackupModel backup("/backups/0123456789abcdef",
                       std::make_unique<fixtures::TestDecoder>("/backups/0123456789abcdef", photos), DecoderKind::iOS5,
                       center);
    backup.imagePaths();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(backup.imageItems().size());
    // With UseManualTime this is the only time counted, so building, loading and destroying the
    // model stay out of the result.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ImageItemsOf50000Photos)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
