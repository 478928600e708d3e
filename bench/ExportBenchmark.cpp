// Exports every photo of a generated iOS 5 backup into an empty folder through `fotolode export`,
// and copies the same content files with cp in the same run, then prints both times, their ratio
// and the export's peak memory. Each is timed until its files are on disk (sync), twice, in turns,
// so neither profits from the other's writes still waiting in memory; the better of the two counts.
//
//   bench_export [PHOTOS [MEGABYTES_EACH [WORK_FOLDER]]]     (default 2000 photos of 3 MB)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "CommandLine.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "platform/SystemLog.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

using bench::ChildRun;
using bench::inChild;

}  // namespace

int main(int argc, char** argv) {
  const int photos = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 3;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 3 ? std::filesystem::path(argv[3]) : scratch.path();
  const std::filesystem::path folder = work / "backup";
  std::filesystem::create_directories(work);

  std::cout << "writing an iOS 5 backup of " << photos << " photos of " << megabytes << " MB into " << folder << "\n";
  fixtures::BackupFixture backup(folder);
  backup.info(fixtures::infoPlist("iPhone", "6.1.3", fixtures::utcDate(2013, 5, 2)));
  fixtures::MbdbWriter mbdb;
  std::vector<std::string> contentFiles;
  Bytes bytes(megabytes * 1024 * 1024);
  for (int i = 0; i < photos; ++i) {
    // A new folder starts every 1,000 photos, while the number runs on: photo 1500 is
    // 101APPLE/IMG_1500.JPG. File names therefore stay distinct even when the photos end up in one
    // folder.
    std::string path = "Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) + ".JPG";
    // k is a multiple of 4096, so the cast to a byte keeps only the low byte of i: photo 3 has a 3
    // at offsets 0, 4096, 8192 and so on.
    for (std::size_t k = 0; k < bytes.size(); k += 4096) bytes[k] = static_cast<std::byte>(i + static_cast<int>(k));
    mbdb.record(fixtures::fileRecord("CameraRollDomain", path, bytes.size(), fixtures::utcDate(2013, 1, 1)));
    fixtures::writeContentFile(backup, "CameraRollDomain", path, bytes);
  }
  fixtures::writeMbdb(backup, mbdb);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Content files have names of 40 characters, the hex form of a SHA-1, which tells them from
    // Info.plist and Manifest.mbdb.
    if (name.size() == 40) contentFiles.push_back(entry.path().string());
  }
  ::sync();

  auto copy = [&](const std::filesystem::path& copied) {
    std::filesystem::create_directories(copied);
    return inChild([&] {
      auto start = Clock::now();
      // execvp replaces its process, so cp needs a fork of its own; the outer child stays to wait,
      // sync and hand back the time.
      pid_t pid = ::fork();
      if (pid == 0) {
        // Without --reflink=never, cp could share blocks with the source instead of writing them.
        // -t names the target first, so the files can simply follow.
        std::vector<std::string> arguments{"cp", "--reflink=never", "-t", copied.string()};
        arguments.insert(arguments.end(), contentFiles.begin(), contentFiles.end());
        std::vector<char*> argvCp;
        // These pointers go into the strings of `arguments`, which must not change from here until
        // execvp.
        for (std::string& a : arguments) argvCp.push_back(a.data());
        argvCp.push_back(nullptr);
        ::execvp("cp", argvCp.data());
        // Reached only if execvp fails. _Exit leaves out the destructors and buffered output that
        // fork copied from the parent.
        std::_Exit(127);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ::sync();
      bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      return succeeded ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    });
  };
  auto exportAll = [&](const std::filesystem::path& exported) {
    return inChild([&] {
      SystemLog::setSink([](const std::string&) {});
      std::ostringstream out;
      std::ostringstream err;
      auto start = Clock::now();
      // Runs in this process rather than through exec, so the peak memory inChild reports is the
      // export's.
      int status = cli::runCommandLine({"export", folder.string(), exported.string()}, out, err);
      ::sync();
      return status == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    });
  };
  // The order matters: exports and copies alternate, and each older result goes before the next is
  // written. Beside the backup, at most two results exist at a time, so 2000 photos of 3 MB need
  // up to about 18 GB.
  ChildRun ours = exportAll(work / "exported-1");
  ChildRun cp = copy(work / "copied-1");
  std::filesystem::remove_all(work / "copied-1");
  ChildRun ours2 = exportAll(work / "exported-2");
  std::filesystem::remove_all(work / "exported-1");
  ChildRun cp2 = copy(work / "copied-2");
  // A failed run reports negative seconds, so it wins this comparison, and its status reaches the
  // output instead of being hidden by a good run.
  if (ours2.seconds < ours.seconds) ours = ours2;
  if (cp2.seconds < cp.seconds) cp = cp2;
  const std::filesystem::path exported = work / "exported-2";

  std::size_t written = 0;
  // Counts direct entries only, without descending, so the check below expects every photo at the
  // top level of the export.
  for (auto it = std::filesystem::directory_iterator(exported); it != std::filesystem::directory_iterator(); ++it)
    ++written;
  std::printf("cp:     %.3f s (exit %d)\n", cp.seconds, cp.status);
  std::printf("export: %.3f s (exit %d), %zu files, peak memory %.1f MB\n", ours.seconds, ours.status, written,
              static_cast<double>(ours.peakKilobytes) / 1024.0);
  std::printf("ratio export/cp: %.2f\n", ours.seconds / cp.seconds);
  // Success depends on the export's status and file count; the ratio and cp's status are only
  // printed.
  return ours.status == 0 && written == static_cast<std::size_t>(photos) ? 0 : 1;
}
