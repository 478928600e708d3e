// The command line's listing of a Manifest.db backup end to end, as in a real backup with every
// photo's content file present: `fotolode photos BACKUP` against the sqlite3 command-line tool's
// query of the same rows, the floor, in the same run. Three runs of each, in turns; the best of
// each counts. A listing takes each photo's size from its content file, so the files are there.
//
//   bench_listing [ROWS [PHOTOS [WORK_FOLDER [FOTOLODE]]]]   (default 300,000 rows, 30,000 photos;
//                                                            FOTOLODE: another build's tool)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "formats/ManifestDatabase.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

// Runs a program, its output thrown away; its wall time in seconds, or negative on failure.
double timed(std::vector<std::string> arguments) {
  std::fflush(stdout);
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(126);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 300000;
  const int photos = argc > 2 ? std::atoi(argv[2]) : 30000;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 3 ? std::filesystem::path(argv[3]) : scratch.path();
  const std::string tool = argc > 4 ? argv[4] : FOTOLODE_CLI_PATH;
  const std::filesystem::path folder = work / "backup";

  // A work folder that already holds the generated backup is used again as it is.
  if (!std::filesystem::exists(folder / "Manifest.db")) {
    std::cout << "writing a Manifest.db of " << rows << " rows with " << photos
              << " Camera Roll photos and their content files\n";
    fixtures::BackupFixture backup(folder);
    backup.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
    std::vector<fixtures::DatabaseRow> table;
    table.reserve(static_cast<std::size_t>(rows));
    const int every = photos > 0 ? rows / photos : rows + 1;
    for (int i = 0; i < rows; ++i) {
      fixtures::DatabaseRow row;
      if (i % every == 0 && i / every < photos) {
        row.domain = "CameraRollDomain";
        row.relativePath = "Media/DCIM/" + std::to_string(100 + i / every / 1000) + "APPLE/IMG_" + std::to_string(i) +
                           (i % 3 ? ".HEIC" : ".JPG");
        row.content = Bytes(static_cast<std::size_t>(100 + i % 900), std::byte{0x42});
        row.size = row.content->size();
      } else {
        row.domain = "AppDomain-com.example.app" + std::to_string(i % 400);
        row.relativePath = "Library/Caches/data/" + std::to_string(i) + ".dat";
        row.size = 2'000'000 + static_cast<std::uint64_t>(i);
      }
      row.lastModified = fixtures::utcDate(2023, 1, 1) + std::chrono::seconds(i);
      table.push_back(std::move(row));
    }
    fixtures::writeManifestDatabase(folder, table, false);
  }

  std::string query = ManifestDatabase::kRegularFilesQuery;
  auto fill = [&](const std::string& name, const std::string& value) { query.replace(query.find(name), 2, value); };
  fill("?1", "'CameraRollDomain'");
  fill("?2", "'Media/DCIM/'");
  fill("?3", "'Media/DCIM0'");
  const std::string uri = ManifestDatabase::immutableUri(folder / "Manifest.db");

  double floor = 1e9, ours = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double sqlite = timed({"sqlite3", "-readonly", uri, query});
    const double listing = timed({tool, "photos", folder.string()});
    if (sqlite < 0 || listing < 0) return 1;
    floor = std::min(floor, sqlite);
    ours = std::min(ours, listing);
  }
  std::printf("sqlite3 query (floor): %.1f ms\n", floor * 1000);
  std::printf("fotolode photos, content files present: %.1f ms\n", ours * 1000);
  std::printf("ratio listing/floor: %.2f\n", ours / floor);
  return 0;
}
