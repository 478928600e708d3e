// Loads a generated Manifest.db backup of 300,000 rows, 30,000 of them Camera Roll photos, from
// prepareContent to the finished notification, and runs the sqlite3 command-line tool's query of
// the same rows in the same run as the floor; prints both, their ratio and the load's peak memory.
//
//   bench_manifest_db [ROWS [PHOTOS [WORK_FOLDER]]]

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/LoadingNotifications.h"
#include "formats/ManifestDatabase.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemLog.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

using bench::inChild;

}  // namespace

// The floor and the load each run twice in alternation through inChild, and the faster run of each
// is printed. A run that fails gives negative seconds.
int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 300000;
  const int photos = argc > 2 ? std::atoi(argv[2]) : 30000;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 3 ? std::filesystem::path(argv[3]) : scratch.path();
  const std::filesystem::path folder = work / "backup";

  // Read once, before anything is written below. When true, the loop makes no rows and ROWS and
  // PHOTOS have no effect on the database; only the backup's info is written again.
  const bool reuse = std::filesystem::exists(folder / "Manifest.db");
  if (!reuse) std::cout << "writing a Manifest.db of " << rows << " rows with " << photos << " Camera Roll photos\n";
  fixtures::BackupFixture backup(folder);
  backup.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
  std::vector<fixtures::DatabaseRow> table;
  table.reserve(static_cast<std::size_t>(rows));
  // Spacing between photos: 300,000 rows and 30,000 photos give 10, so rows 0, 10, 20 and so on
  // are photos. With no photos, rows + 1 keeps the divisor above zero.
  const int every = photos > 0 ? rows / photos : rows + 1;
  for (int i = 0; i < rows && !reuse; ++i) {
    fixtures::DatabaseRow row;
    // The second test caps the count when the division leaves a remainder: 10 rows and 3 photos
    // give a spacing of 3, and row 9 is turned away because 9 / 3 is not below 3.
    if (i % every == 0 && i / every < photos) {
      row.domain = "CameraRollDomain";
      // A new folder starts after each 1,000 photos: at a spacing of 10, row 25,000 is photo 2,500
      // and becomes 102APPLE/IMG_25000.HEIC.
      row.relativePath = "Media/DCIM/" + std::to_string(100 + i / every / 1000) + "APPLE/IMG_" + std::to_string(i) +
                         (i % 3 ? ".HEIC" : ".JPG");
    } else {
      // Thumbnail rows share the photos' domain and have DCIM in their path, but do not start with
      // Media/DCIM/, so the domain alone cannot tell them from photos.
      row.domain = i % 5 == 0 ? "CameraRollDomain" : "AppDomain-com.example.app" + std::to_string(i % 400);
      row.relativePath = i % 5 == 0
                             ? "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG/5005.JPG"
                             : "Library/Caches/data/" + std::to_string(i) + ".dat";
      row.flags = i % 7 == 0 ? 2 : 1;
    }
    row.size = 2'000'000 + static_cast<std::uint64_t>(i);
    row.lastModified = fixtures::utcDate(2023, 1, 1) + std::chrono::seconds(i);
    row.encryptionKey = true;
    table.push_back(std::move(row));
  }
  // A work folder that already holds the generated backup is used again as it is.
  if (!reuse) fixtures::writeManifestDatabase(folder, table, true);
  // Freed before the runs, whose child processes start from this process's memory; the rows would
  // otherwise count in the load's peak.
  table.clear();
  table.shrink_to_fit();
  std::cout << "Manifest.db: " << std::filesystem::file_size(folder / "Manifest.db") / (1024 * 1024) << " MB\n";

  // The query the load runs, its parameters filled in, in the order the load gives its rows: the
  // catalogue's.
  std::string query = std::string(ManifestDatabase::kRegularFilesQuery) + " ORDER BY rowid";
  // Replaces the first occurrence only. A parameter absent from the query makes replace throw
  // std::out_of_range.
  auto fill = [&](const std::string& name, const std::string& value) { query.replace(query.find(name), 2, value); };
  fill("?1", "'CameraRollDomain'");
  fill("?2", "'Media/DCIM/'");
  // In ASCII 0 comes right after the slash, so this is the first text past all paths that start
  // with Media/DCIM/.
  fill("?3", "'Media/DCIM0'");
  const std::string uri = ManifestDatabase::immutableUri(folder / "Manifest.db");

  auto floor = [&] {
    return inChild([&] {
      auto start = Clock::now();
      // Double quotes around the query let its single-quoted values reach sqlite3 intact.
      std::string command = "sqlite3 -readonly '" + uri + "' \"" + query + "\" > /dev/null";
      int status = std::system(command.c_str());
      double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      return status == 0 ? seconds : -1.0;
    });
  };
  auto load = [&] {
    return inChild([&] {
      SystemLog::setSink([](const std::string&) {});
      NotificationCenter center;
      auto model = BackupModel::create(folder, center);
      std::mutex mutex;
      std::condition_variable finished;
      bool done = false;
      // Registered before prepareContent, so the notification cannot be missed; the done flag
      // covers one that arrives before the wait begins.
      center.addObserver(std::string(kFinishedLoadingImageFileSystem), [&](const void*) {
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
      });
      auto start = Clock::now();
      model->prepareContent();
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done; });
      double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // Released so that an observer call needing the mutex cannot block while waitForLoad waits.
      lock.unlock();
      model->waitForLoad();
      std::fprintf(stderr, "photos listed: %zu\n", model->imagePaths().size());
      return seconds;
    });
  };

  bench::ChildRun sqlite = floor();
  bench::ChildRun ours = load();
  bench::ChildRun sqlite2 = floor();
  bench::ChildRun ours2 = load();
  // The whole run is replaced, so the peak memory printed belongs to the same run as the time.
  if (sqlite2.seconds < sqlite.seconds) sqlite = sqlite2;
  if (ours2.seconds < ours.seconds) ours = ours2;
  std::printf("sqlite3 query (floor): %.1f ms\n", sqlite.seconds * 1000);
  std::printf("load to finished notification: %.1f ms, peak memory %.1f MB\n", ours.seconds * 1000,
              static_cast<double>(ours.peakKilobytes) / 1024.0);
  std::printf("ratio load/floor: %.2f\n", ours.seconds / sqlite.seconds);
  return 0;
}
