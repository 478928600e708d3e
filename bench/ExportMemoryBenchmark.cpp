// Exports one large photo of a generated iOS 5 backup and prints the export's peak memory, for
// photos of growing size: the copy goes in pieces, so the peak must not grow with the photo. Each
// size is exported twice, in a child process of its own: through `fotolode export` (the kernel
// copies where it can) and through the core with the kernel's copy turned off (the fixed buffer).
// The photos are sparse files: a real first and last megabyte around a hole.
//
// Given another build's fotolode, it exports the same photo with that one too, for comparison.
//
//   bench_export_memory [LARGEST_MEGABYTES [WORK_FOLDER [OTHER_FOTOLODE]]]     (default 2048)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "CommandLine.h"
#include "LimitedFileSystem.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/ContentFile.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"
#include "platform/SystemLog.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

constexpr const char* kDomain = "CameraRollDomain";
constexpr const char* kPath = "Media/DCIM/100APPLE/IMG_0001.JPG";

bool writeSparsePhoto(const std::filesystem::path& file, std::uint64_t size) {
  int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> megabyte(1 << 20, 'x');
  bool ok = ::pwrite(fd, megabyte.data(), megabyte.size(), 0) == static_cast<ssize_t>(megabyte.size()) &&
            ::pwrite(fd, megabyte.data(), megabyte.size(), static_cast<off_t>(size - megabyte.size())) ==
                static_cast<ssize_t>(megabyte.size());
  ::close(fd);
  return ok;
}

std::filesystem::path makeBackup(const std::filesystem::path& folder, std::uint64_t size) {
  fixtures::BackupFixture backup(folder);
  backup.info(fixtures::infoPlist("iPhone", "6.1.3", fixtures::utcDate(2013, 5, 2)));
  fixtures::MbdbWriter mbdb;
  mbdb.record(fixtures::fileRecord(kDomain, kPath, size, fixtures::utcDate(2013, 1, 1)));
  fixtures::writeMbdb(backup, mbdb);
  writeSparsePhoto(folder / contentFileName(kDomain, kPath), size);
  return folder;
}

// Peak memory in kilobytes of `fotolode export backup destination` run by another binary; -1 on failure.
long otherPeak(const std::string& fotolode, const std::filesystem::path& backup,
               const std::filesystem::path& destination) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execl(fotolode.c_str(), fotolode.c_str(), "export", backup.c_str(), destination.c_str(),
            static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t largest = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 2 ? std::filesystem::path(argv[2]) : scratch.path();
  const std::string other = argc > 3 ? argv[3] : "";
  std::filesystem::create_directories(work);
  int failures = 0;
  std::printf("%10s  %22s  %22s%s\n", "photo MB", "kernel copy: peak MB", "1 MiB buffer: peak MB",
              other.empty() ? "" : "  other build: peak MB");
  for (std::uint64_t megabytes = 16; megabytes <= largest; megabytes *= 4) {
    if (megabytes * 4 > largest && megabytes != largest) megabytes = largest;
    std::filesystem::path backup = makeBackup(work / ("backup-" + std::to_string(megabytes)), megabytes << 20);
    auto throughCli = bench::inChild([&] {
      SystemLog::setSink([](const std::string&) {});
      std::ostringstream out, err;
      auto start = Clock::now();
      int status = cli::runCommandLine({"export", backup.string(), (work / "out-cli").string()}, out, err);
      return status == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    });
    auto throughBuffer = bench::inChild([&] {
      SystemLog::setSink([](const std::string&) {});
      auto start = Clock::now();
      auto model = BackupModel::create(backup);
      if (!model) return -1.0;
      std::vector<const ImageItem*> items;
      for (const auto& item : model->imageItems()) items.push_back(item.get());
      std::filesystem::create_directories(work / "out-buffer");
      fixtures::LimitedFileSystem withoutKernelCopy(fixtures::LimitedFileSystem::withoutKernelCopy());
      auto batch = ExportBatch::create(items, work / "out-buffer", ExportWriter(withoutKernelCopy));
      OperationQueue queue;
      batch->addTo(queue);
      queue.waitUntilAllOperationsAreFinished();
      return batch->failureCount() == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    });
    std::printf("%10llu  %13.1f (%5.2f s)  %13.1f (%5.2f s)", static_cast<unsigned long long>(megabytes),
                static_cast<double>(throughCli.peakKilobytes) / 1024.0, throughCli.seconds,
                static_cast<double>(throughBuffer.peakKilobytes) / 1024.0, throughBuffer.seconds);
    if (!other.empty())
      std::printf("  %21.1f", static_cast<double>(otherPeak(other, backup, work / "out-other")) / 1024.0);
    std::printf("\n");
    std::fflush(stdout);
    failures += throughCli.status != 0 || throughBuffer.status != 0;
    std::filesystem::remove_all(backup);
    std::filesystem::remove_all(work / "out-cli");
    std::filesystem::remove_all(work / "out-buffer");
    std::filesystem::remove_all(work / "out-other");
    if (megabytes == largest) break;
  }
  return failures == 0 ? 0 : 1;
}
