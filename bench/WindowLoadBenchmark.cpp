// What the window does before it can show a backup's count: open the backup, load it on its own
// thread and build its photo items (the grid's own model is the window's and not timed here).
// Measured in a child process of its own, with its peak memory, against the backup's catalogue
// file and against `fotolode photos` of the same backup in the same run, in turns; the best of
// three of each counts.
//
//   bench_window_load [window [PHOTOS [CONTENT [WORK_FOLDER]]]]
//     (default 1,000,000 photos in a Manifest.db; CONTENT 1 writes every photo's content file, as
//      in a real backup, 0 leaves them out to spare the disk)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = -1;
  long peakKilobytes = 0;
};

// Runs `work` in a child process; its wall time and the child's peak resident memory.
template <typename Work>
Run inChild(Work work) {
  std::fflush(stdout);
  const auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) std::_Exit(work());
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

int windowLoad(const std::filesystem::path& folder) {
  auto backup = BackupModel::create(folder);
  if (!backup) return 1;
  (void)backup->loadAndWait();
  const std::size_t count = backup->imageItems().size();
  std::printf("%zu photos\n", count);
  return count > 0 ? 0 : 1;
}

// A fresh process for each, so that none carries the memory of the parent that wrote the backup.
int execute(const std::string& program, const char* first, const std::filesystem::path& folder) {
  if (!std::freopen("/dev/null", "w", stdout)) return 126;
  ::execl(program.c_str(), program.c_str(), first, folder.c_str(), static_cast<char*>(nullptr));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load") return windowLoad(argv[2]);
  // Without "window" first, the arguments are another benchmark's (scripts/bench.sh passes its own
  // to every one): the defaults hold.
  if (argc < 2 || std::string(argv[1]) != "window") argc = 1;
  const int photos = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const bool content = argc > 3 ? std::atoi(argv[3]) != 0 : false;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 4 ? std::filesystem::path(argv[4]) : scratch.path();
  const std::filesystem::path folder = work / "backup";
  if (!std::filesystem::exists(folder / "Manifest.db")) {
    std::cout << "writing a Manifest.db of " << photos << " Camera Roll photos"
              << (content ? " and their content files\n" : "\n");
    fixtures::BackupFixture backup(folder);
    backup.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
    std::vector<fixtures::DatabaseRow> table;
    table.reserve(static_cast<std::size_t>(photos));
    for (int i = 0; i < photos; ++i) {
      fixtures::DatabaseRow row;
      row.relativePath = "Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) +
                         (i % 3 ? ".HEIC" : ".JPG");
      row.size = static_cast<std::uint64_t>(100 + i % 900);
      if (content) row.content = Bytes(row.size, std::byte{0x42});
      row.lastModified = fixtures::utcDate(2023, 1, 1) + std::chrono::seconds(i);
      table.push_back(std::move(row));
    }
    fixtures::writeManifestDatabase(folder, table, false);
  }
  const auto catalogueKilobytes = static_cast<double>(std::filesystem::file_size(folder / "Manifest.db")) / 1024;
  std::printf("Manifest.db: %.0f KB\n", catalogueKilobytes);

  Run window{1e9, 0}, listing{1e9, 0};
  for (int run = 0; run < 3; ++run) {
    const Run loaded = inChild([&] { return execute("/proc/self/exe", "--load", folder); });
    const Run listed = inChild([&] { return execute(FOTOLODE_CLI_PATH, "photos", folder); });
    if (loaded.seconds < 0 || listed.seconds < 0) return 1;
    if (loaded.seconds < window.seconds) window = loaded;
    if (listed.seconds < listing.seconds) listing = listed;
  }
  std::printf("fotolode photos (floor): %.1f ms, peak %ld KB\n", listing.seconds * 1000, listing.peakKilobytes);
  std::printf("window load to its count: %.1f ms, peak %ld KB\n", window.seconds * 1000, window.peakKilobytes);
  std::printf("ratio window/listing: %.2f\n", window.seconds / listing.seconds);
  std::printf("ratio window peak/catalogue: %.2f\n", static_cast<double>(window.peakKilobytes) / catalogueKilobytes);
  return 0;
}
