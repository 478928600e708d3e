// One library of a device's three backups, each of 30,000 photos, most of them in all three (as
// the backups of one phone a year apart are), against floors measured in the same run:
//  - with photo libraries (every photo has its identity): the merge against the sum of the three
//    backups' own loads (the catalogue read, the times taken read);
//  - without libraries (photos compared by their bytes): the first merge, with no digest kept
//    yet, against `sha256sum` of the same photos' files; and a second merge, every digest kept,
//    against the three loads.
// Each measure is taken three times, in turns with its floor; the best of each counts.
//
//   bench_device_library [WORK_FOLDER [PHOTOS]]
//     (default: a temporary folder, 30,000 photos a backup; a work folder that holds the
//      backups already is used again as it is)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "PhotoLibraryWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/DeviceLibrary.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

constexpr int kBackups = 3;
// Each older backup starts this many photos later: the newest lacks what was deleted since.
constexpr int kShift = 3000;

std::uint64_t mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The same bytes for photo `i` in every backup that holds it; 3 to 13 KB, so that sizes of
// different photos often match and their bytes must be compared.
Bytes photoBytes(int i) {
  const std::size_t size = 3000 + static_cast<std::size_t>(mixed(static_cast<std::uint64_t>(i)) % 10000);
  Bytes bytes(size);
  std::uint64_t state = static_cast<std::uint64_t>(i) * 7919u;
  for (std::size_t at = 0; at < size; at += 8) {
    state = mixed(state);
    for (std::size_t b = 0; b < 8 && at + b < size; ++b) bytes[at + b] = static_cast<std::byte>(state >> (8 * b));
  }
  return bytes;
}

std::string photoPath(int i) {
  return "Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) + ".JPG";
}

std::string uuidOf(int i) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", static_cast<unsigned>(i), static_cast<unsigned>(i));
  return text;
}

void writeBackups(const std::filesystem::path& set, int photos, bool library, std::vector<std::string>& files) {
  for (int k = 0; k < kBackups; ++k) {
    const std::filesystem::path folder = set / ("backup-" + std::to_string(k));
    const int first = k * kShift;
    if (!std::filesystem::exists(folder / "Manifest.db")) {
      std::cout << "writing " << folder.string() << ": " << photos << " photos" << (library ? " with a library" : "")
                << "\n";
      fixtures::BackupFixture backup(folder);
      fixtures::InfoPlist info = fixtures::infoPlist("iPhone", "17.2");
      info.lastBackupDate = fixtures::utcDate(2024 - k, 1, 5);
      backup.info(info);
      std::vector<fixtures::DatabaseRow> rows;
      fixtures::PhotoLibraryPlan plan;
      for (int i = first; i < first + photos; ++i) {
        fixtures::DatabaseRow row;
        row.relativePath = photoPath(i);
        row.content = library ? Bytes(static_cast<std::size_t>(100 + i % 900), std::byte{0x42}) : photoBytes(i);
        row.size = row.content->size();
        row.lastModified = fixtures::utcDate(2020, 1, 1) + std::chrono::seconds(i);
        rows.push_back(std::move(row));
        if (library) {
          fixtures::LibraryAsset asset;
          asset.directory = "DCIM/" + std::to_string(100 + i / 1000) + "APPLE";
          asset.fileName = "IMG_" + std::to_string(i) + ".JPG";
          asset.uuid = uuidOf(i);
          asset.dateCreated = fixtures::librarySeconds(1577836800 + i);
          plan.assets.push_back(asset);
        }
      }
      if (library) {
        fixtures::DatabaseRow row;
        row.relativePath = "Media/PhotoData/Photos.sqlite";
        row.content = fixtures::writePhotoLibrary(plan).database;
        row.size = row.content->size();
        rows.push_back(std::move(row));
      }
      fixtures::writeManifestDatabase(folder, rows);
    }
    for (int i = first; i < first + photos; ++i) {
      files.push_back((folder / fixtures::contentDigest("CameraRollDomain", photoPath(i)).substr(0, 2) /
                       fixtures::contentDigest("CameraRollDomain", photoPath(i)))
                          .string());
    }
  }
}

std::vector<std::unique_ptr<BackupModel>> openBackups(const std::filesystem::path& set) {
  std::vector<std::unique_ptr<BackupModel>> backups;
  for (int k = 0; k < kBackups; ++k) backups.push_back(BackupModel::create(set / ("backup-" + std::to_string(k))));
  return backups;
}

double seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each backup's own load, one after the other, as selecting each in turn would run them.
double threeLoads(const std::filesystem::path& set) {
  auto backups = openBackups(set);
  const auto start = Clock::now();
  for (auto& backup : backups) {
    (void)backup->loadAndWait();
    backup->readCaptureTimes();
    (void)backup->imageItems();
  }
  return seconds(start);
}

// Fresh backups, loaded by the merge itself.
double merge(const std::filesystem::path& set, const std::filesystem::path& cache, std::size_t& photos,
             std::size_t& older, std::size_t& worked) {
  auto backups = openBackups(set);
  std::vector<BackupModel*> pointers;
  for (auto& backup : backups) pointers.push_back(backup.get());
  DeviceLibrary::Options options;
  options.cacheFolder = cache;
  const auto start = Clock::now();
  auto library = DeviceLibrary::merge(pointers, options);
  const double took = seconds(start);
  if (!library) return -1;
  photos = library->photos().size();
  older = library->onlyInOlderBackupsCount();
  worked = library->reading().digestsWorkedOut;
  return took;
}

// `sha256sum` of the files, their names handed over by xargs; its wall time, or negative.
double sha256sum(const std::filesystem::path& list) {
  std::fflush(stdout);
  const auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(126);
    std::string file = list.string();
    char xargs[] = "xargs";
    char zero[] = "-0";
    char from[] = "-a";
    char tool[] = "sha256sum";
    char* argv[] = {xargs, zero, from, file.data(), tool, nullptr};
    ::execvp(argv[0], argv);
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 1 ? std::filesystem::path(argv[1]) : scratch.path();
  const int photos = argc > 2 ? std::atoi(argv[2]) : 30000;
  const std::filesystem::path withLibraries = work / "libraries";
  const std::filesystem::path withoutLibraries = work / "plain";
  std::vector<std::string> libraryFiles, plainFiles;
  writeBackups(withLibraries, photos, true, libraryFiles);
  writeBackups(withoutLibraries, photos, false, plainFiles);
  const std::filesystem::path list = work / "plain-files";
  {
    std::ofstream out(list, std::ios::binary);
    for (const std::string& file : plainFiles) out << file << '\0';
  }
  const std::filesystem::path cache = work / "cache";

  std::size_t merged = 0, older = 0, worked = 0;
  double loads = 1e9, mergedWithLibraries = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double floor = threeLoads(withLibraries);
    const double ours = merge(withLibraries, cache / "libraries", merged, older, worked);
    if (ours < 0) return 1;
    loads = std::min(loads, floor);
    mergedWithLibraries = std::min(mergedWithLibraries, ours);
  }
  std::printf("with libraries: %zu photos, %zu only in older backups, %zu digests\n", merged, older, worked);
  std::printf("  three loads (floor): %.1f ms\n  merge: %.1f ms\n  ratio merge/loads: %.2f\n", loads * 1000,
              mergedWithLibraries * 1000, mergedWithLibraries / loads);

  double hashed = 1e9, firstMerge = 1e9;
  for (int run = 0; run < 3; ++run) {
    std::filesystem::remove_all(cache / "plain");
    const double floor = sha256sum(list);
    const double ours = merge(withoutLibraries, cache / "plain", merged, older, worked);
    if (floor < 0 || ours < 0) return 1;
    hashed = std::min(hashed, floor);
    firstMerge = std::min(firstMerge, ours);
  }
  std::printf("without libraries, first look: %zu photos, %zu only in older backups, %zu digests worked out\n", merged,
              older, worked);
  std::printf("  sha256sum of the %zu files (floor): %.1f ms\n  merge: %.1f ms\n  ratio merge/sha256sum: %.2f\n",
              plainFiles.size(), hashed * 1000, firstMerge * 1000, firstMerge / hashed);

  double plainLoads = 1e9, secondMerge = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double floor = threeLoads(withoutLibraries);
    const double ours = merge(withoutLibraries, cache / "plain", merged, older, worked);
    if (ours < 0) return 1;
    plainLoads = std::min(plainLoads, floor);
    secondMerge = std::min(secondMerge, ours);
  }
  std::printf("without libraries, digests kept: %zu digests worked out\n", worked);
  std::printf("  three loads (floor): %.1f ms\n  merge: %.1f ms\n  ratio merge/loads: %.2f\n", plainLoads * 1000,
              secondMerge * 1000, secondMerge / plainLoads);
  return 0;
}
