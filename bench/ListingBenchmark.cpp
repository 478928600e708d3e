// The command line's listing end to end, as in a real backup with every photo's content file
// present (a listing takes each photo's size from its content file): `fotolode photos BACKUP`
// against the floor of its catalogue in the same run. Three runs of each, in turns; the best of
// each counts.
//  - Manifest.db: the floor is the sqlite3 command-line tool's query of the same rows.
//  - Manifest.mbdb: the floor is `cat` of the file plus this process's parse of its records.
// Then where the listing's time goes, in a fresh process each run: the load of the catalogue into
// records, and the pass over the photos' files (each one's size and the time it was taken); and
// the tool's bare start and exit against sqlite3's.
//
//  - library: the Manifest.db backup with the phone's photo library, which dates every photo, so
//    that no photo's file is opened and each one's size is looked up; the floor is the same query,
//    and the library's private copy and its query come on top.
//
//   bench_listing [db|mbdb|library [RECORDS [PHOTOS [WORK_FOLDER [FOTOLODE]]]]]
//     (default db and library: 300,000 rows, 30,000 photos; mbdb: 200,000 records, 14,000 photos;
//      FOTOLODE: another build's tool, to compare)
//
// FOTOLODE_COMPARE_WITH, when set, is another program that lists the same backup, the backup's
// folder appended to its words (bench/compare/pyiosbackup_photos.py for pyiosbackup); it runs in
// the same turns, and its best run is set beside fotolode's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "PhotoLibraryWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/ManifestDatabase.h"
#include "formats/iOS5MBDBReader.h"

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

// The words of `command`, split at spaces, with `folder` after them; empty when it has none.
std::vector<std::string> comparisonFor(std::string_view command, const std::filesystem::path& folder) {
  std::vector<std::string> words;
  const std::string text(command);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!words.empty()) words.push_back(folder.string());
  return words;
}

// The load and the pass over the photos' files, each timed in a fresh process as the tool runs
// them; the best of three runs of each, in seconds; negative on failure.
struct Split {
  double load = -1;
  double pass = -1;
};

Split timedSplit(const std::filesystem::path& folder) {
  Split best{1e9, 1e9};
  for (int run = 0; run < 3; ++run) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe[0]);
      Split split;
      auto start = Clock::now();
      auto backup = BackupModel::create(folder);
      if (backup) {
        (void)backup->loadAndWait();
        auto loaded = Clock::now();
        backup->readCaptureTimes();
        split.load = std::chrono::duration<double>(loaded - start).count();
        split.pass = std::chrono::duration<double>(Clock::now() - loaded).count();
      }
      const bool written = ::write(pipe[1], &split, sizeof split) == static_cast<ssize_t>(sizeof split);
      // The records go with the process, as the tool's do.
      std::_Exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    Split split;
    const bool read = ::read(pipe[0], &split, sizeof split) == static_cast<ssize_t>(sizeof split);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!read || split.load < 0) return {};
    best.load = std::min(best.load, split.load);
    best.pass = std::min(best.pass, split.pass);
  }
  return best;
}

// The load's and the pass's best, each apart from the listing's: the start, the lines and the exit
// are about the rest. Both are this build's, so they are left out where another build's tool was
// listed.
void printSplit(const std::filesystem::path& folder, const std::string& tool) {
  if (tool != FOTOLODE_CLI_PATH) return;
  const Split split = timedSplit(folder);
  if (split.load < 0) return;
  std::printf("of it, the load into records: %.1f ms; the pass over the photos' files: %.1f ms\n", split.load * 1000,
              split.pass * 1000);
}

}  // namespace

// A backup of iOS 5: app files, then the camera roll's photos with their content files.
// The process's own start and exit, which every listing pays: `fotolode --version` against
// `sqlite3 -version` in turns, the best of 30 of each.
void printStart(const std::string& tool) {
  double floor = 1e9, ours = 1e9;
  for (int run = 0; run < 30; ++run) {
    const double sqlite = timed({"sqlite3", "-version"});
    const double started = timed({tool, "--version"});
    if (sqlite < 0 || started < 0) return;
    floor = std::min(floor, sqlite);
    ours = std::min(ours, started);
  }
  std::printf("start and exit: sqlite3 -version (floor) %.2f ms; fotolode --version %.2f ms; ratio %.2f\n",
              floor * 1000, ours * 1000, ours / floor);
}

void writeMbdbBackup(const std::filesystem::path& folder, int records, int photos) {
  std::cout << "writing a Manifest.mbdb of " << records << " records with " << photos
            << " Camera Roll photos and their content files\n";
  fixtures::BackupFixture backup(folder);
  backup.info(fixtures::infoPlist("iPhone", "5.1.1", fixtures::utcDate(2012, 6, 1)));
  fixtures::MbdbWriter mbdb;
  const TimePoint start = fixtures::utcDate(2012, 1, 1);
  for (int i = 0; i < records - photos; ++i) {
    mbdb.record(fixtures::fileRecord("AppDomain-com.example.app" + std::to_string(i % 400),
                                     "Library/Caches/data/" + std::to_string(i) + ".dat",
                                     2'000'000 + static_cast<std::uint64_t>(i), start + std::chrono::seconds(i)));
  }
  for (int i = 0; i < photos; ++i) {
    const std::string path =
        "Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) + (i % 3 ? ".PNG" : ".JPG");
    const Bytes content(static_cast<std::size_t>(100 + i % 900), std::byte{0x42});
    mbdb.record(fixtures::fileRecord("CameraRollDomain", path, content.size(), start + std::chrono::seconds(i)));
    fixtures::writeContentFile(backup, "CameraRollDomain", path, content);
  }
  fixtures::writeMbdb(backup, mbdb);
}

// This process's parse of every record, the part of the floor that `cat` does not do.
double mbdbParse(const std::filesystem::path& file) {
  const iOS5MBDBReader source(file);
  const Bytes bytes(source.data().begin(), source.data().end());
  const auto start = Clock::now();
  iOS5MBDBReader reader{Bytes(bytes)};
  std::size_t records = 0;
  while (auto record = reader.nextEntry()) ++records;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return records > 0 ? seconds : -1;
}

// Every backup of these layouts carries a Manifest.plist (whether it is encrypted, its keybag);
// without one the load looks for it under each spelling it may have, which is no cost of a real
// backup's listing. A work folder written before it was added gets it here.
void writeManifestPlistIfMissing(const std::filesystem::path& folder) {
  if (std::filesystem::exists(folder / "Manifest.plist")) return;
  fixtures::BackupFixture backup(folder);
  fixtures::writeManifestPlist(backup, PropertyList(false));
}

int listMbdb(int argc, char** argv) {
  const int records = argc > 2 ? std::atoi(argv[2]) : 200000;
  const int photos = argc > 3 ? std::atoi(argv[3]) : 14000;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 4 ? std::filesystem::path(argv[4]) : scratch.path();
  const std::string tool = argc > 5 ? argv[5] : FOTOLODE_CLI_PATH;
  const std::filesystem::path folder = work / "backup";
  if (!std::filesystem::exists(folder / "Manifest.mbdb")) writeMbdbBackup(folder, records, photos);
  writeManifestPlistIfMissing(folder);
  const std::filesystem::path file = folder / "Manifest.mbdb";
  std::cout << "Manifest.mbdb: " << std::filesystem::file_size(file) / 1024 << " KB\n";

  const char* compareWith = std::getenv("FOTOLODE_COMPARE_WITH");
  const std::vector<std::string> comparison = comparisonFor(compareWith ? compareWith : "", folder);
  double cat = 1e9, parse = 1e9, ours = 1e9, theirs = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double read = timed({"cat", file.string()});
    const double parsed = mbdbParse(file);
    const double listing = timed({tool, "photos", folder.string()});
    if (read < 0 || parsed < 0 || listing < 0) return 1;
    cat = std::min(cat, read);
    parse = std::min(parse, parsed);
    ours = std::min(ours, listing);
    if (!comparison.empty()) {
      const double other = timed(comparison);
      if (other < 0) {
        std::fprintf(stderr, "FOTOLODE_COMPARE_WITH failed: %s\n", compareWith);
        return 1;
      }
      theirs = std::min(theirs, other);
    }
  }
  std::printf("cat of Manifest.mbdb %.1f ms + record parse %.1f ms (floor): %.1f ms\n", cat * 1000, parse * 1000,
              (cat + parse) * 1000);
  std::printf("fotolode photos, content files present: %.1f ms\n", ours * 1000);
  std::printf("ratio listing/floor: %.2f\n", ours / (cat + parse));
  if (!comparison.empty()) {
    std::printf("%s: %.1f ms; fotolode is %.0f times as fast\n", compareWith, theirs * 1000, theirs / ours);
  }
  printSplit(folder, tool);
  printStart(tool);
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "mbdb") return listMbdb(argc, argv);
  const bool library = argc > 1 && std::string(argv[1]) == "library";
  // Without "db" first, the arguments are another benchmark's (scripts/bench.sh passes its own to
  // every one): the defaults hold.
  if (argc < 2 || (std::string(argv[1]) != "db" && !library)) argc = 1;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 300000;
  const int photos = argc > 3 ? std::atoi(argv[3]) : 30000;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 4 ? std::filesystem::path(argv[4]) : scratch.path();
  const std::string tool = argc > 5 ? argv[5] : FOTOLODE_CLI_PATH;
  const std::filesystem::path folder = work / "backup";

  // A work folder that already holds the generated backup is used again as it is.
  if (!std::filesystem::exists(folder / "Manifest.db")) {
    std::cout << "writing a Manifest.db of " << rows << " rows with " << photos
              << " Camera Roll photos and their content files" << (library ? ", and a photo library of them" : "")
              << "\n";
    fixtures::PhotoLibraryPlan plan;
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
        if (library) {
          fixtures::LibraryAsset asset;
          const std::filesystem::path onDevice(row.relativePath);
          asset.directory = onDevice.parent_path().lexically_relative("Media").string();
          asset.fileName = onDevice.filename().string();
          asset.dateCreated = fixtures::librarySeconds(1700000000 + i);
          plan.assets.push_back(std::move(asset));
        }
      } else {
        row.domain = "AppDomain-com.example.app" + std::to_string(i % 400);
        row.relativePath = "Library/Caches/data/" + std::to_string(i) + ".dat";
        row.size = 2'000'000 + static_cast<std::uint64_t>(i);
      }
      row.lastModified = fixtures::utcDate(2023, 1, 1) + std::chrono::seconds(i);
      table.push_back(std::move(row));
    }
    if (library) {
      fixtures::DatabaseRow row;
      row.relativePath = "Media/PhotoData/Photos.sqlite";
      row.content = fixtures::writePhotoLibrary(plan).database;
      row.size = row.content->size();
      table.push_back(std::move(row));
    }
    fixtures::writeManifestDatabase(folder, table, false);
  }
  writeManifestPlistIfMissing(folder);

  // The same rows in the same order as the load gives them: the catalogue's.
  std::string query = std::string(ManifestDatabase::kRegularFilesQuery) + " ORDER BY rowid";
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
  printSplit(folder, tool);
  printStart(tool);
  return 0;
}
