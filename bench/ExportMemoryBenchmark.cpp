// Exports one large photo of a generated iOS 5 backup and prints the export's peak memory, for
// photos of growing size: the copy goes in pieces, so the peak must not grow with the photo. Each
// size is exported twice, in a child process of its own: through `fotolode export` (the kernel
// copies where it can) and through the core with the kernel's copy turned off (the fixed buffer).
// The photos are sparse files: a real first and last megabyte around a hole.
//
// Given another build's fotolode, it exports the same photo with that one too, for comparison.
//
// Then the same sizes as one photo of an unlocked encrypted backup (iOS 8): decrypted in pieces on
// the way to the destination, as the export does, and, for comparison, decrypted whole in memory
// first, as the export did before. The encrypted file is dense: a real first and last megabyte
// around zeros, encrypted.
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

#include <openssl/evp.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "CommandLine.h"
#include "EncryptedBackupWriter.h"
#include "LimitedFileSystem.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/ContentFile.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "items/PhotoSource.h"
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

constexpr const char* kPassword = "password";

// The photo's plain bytes encrypted a megabyte at a time, as a device stores them, so that the
// benchmark itself never holds the photo whole.
bool writeEncryptedPhoto(const std::filesystem::path& file, ByteView key, std::uint64_t size) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const unsigned char iv[16] = {};
  EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
  int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  constexpr std::uint64_t kMegabyte = 1 << 20;
  std::vector<unsigned char> plain(kMegabyte), encrypted(kMegabyte + 16);
  bool ok = true;
  for (std::uint64_t offset = 0; offset < size && ok; offset += kMegabyte) {
    const bool edge = offset == 0 || offset + kMegabyte >= size;
    std::fill(plain.begin(), plain.end(), edge ? 'x' : 0);
    int length = 0;
    EVP_EncryptUpdate(context.get(), encrypted.data(), &length, plain.data(),
                      static_cast<int>(std::min(kMegabyte, size - offset)));
    ok = ::write(fd, encrypted.data(), static_cast<std::size_t>(length)) == length;
  }
  int length = 0;
  EVP_EncryptFinal_ex(context.get(), encrypted.data(), &length);
  ok = ok && ::write(fd, encrypted.data(), static_cast<std::size_t>(length)) == length;
  ::close(fd);
  return ok;
}

std::filesystem::path makeEncryptedBackup(const std::filesystem::path& folder, std::uint64_t size) {
  fixtures::BackupFixture backup(folder);
  backup.info(fixtures::infoPlist("iPhone", "8.4.1", fixtures::utcDate(2015, 8, 3)));
  fixtures::EncryptedBackupWriter writer(kPassword, fixtures::KeybagScheme::Legacy);
  writer.writeManifestPlist(backup, false);
  const Bytes key = fixtures::EncryptedBackupWriter::fileKeyFor(kPath);
  fixtures::MbdbWriter mbdb;
  fixtures::MbdbRecord record = fixtures::fileRecord(kDomain, kPath, size, fixtures::utcDate(2015, 8, 2));
  record.something = std::string(asText(writer.storedKey(fixtures::EncryptedBackupWriter::kPhotoClass, key)));
  record.something2 = static_cast<std::uint8_t>(fixtures::EncryptedBackupWriter::kPhotoClass);
  mbdb.record(record);
  fixtures::writeMbdb(backup, mbdb);
  writeEncryptedPhoto(folder / contentFileName(kDomain, kPath), key, size);
  return folder;
}

// The backup's photos as the export saw them before it could decrypt in pieces: bytes in memory only.
class WholeInMemory : public PhotoSource {
 public:
  explicit WholeInMemory(const PhotoSource& backup) : backup_(backup) {}
  MediaContent open(const MediaRecord& record) const override {
    auto bytes = backup_.read(record);
    if (!bytes) return {};
    return std::move(*bytes);
  }

 private:
  const PhotoSource& backup_;
};

// Seconds to unlock the backup and export its photo, or negative on failure; `whole` decrypts it in
// memory first.
double exportEncrypted(const std::filesystem::path& backup, const std::filesystem::path& destination, bool whole) {
  SystemLog::setSink([](const std::string&) {});
  auto model = BackupModel::create(backup);
  if (!model) return -1.0;
  (void)model->imagePaths();
  if (!model->unlock(SecureBytes::fromText(kPassword))) return -1.0;
  auto start = Clock::now();
  WholeInMemory inMemory(*model);
  std::vector<std::unique_ptr<ImageItem>> wrapped;
  std::vector<const ImageItem*> items;
  for (const auto& item : model->imageItems()) {
    if (whole) wrapped.push_back(std::make_unique<ImageItem>(item->record(), inMemory));
    items.push_back(whole ? wrapped.back().get() : item.get());
  }
  std::filesystem::create_directories(destination);
  auto batch = ExportBatch::create(items, destination);
  OperationQueue queue;
  batch->addTo(queue);
  queue.waitUntilAllOperationsAreFinished();
  return batch->failureCount() == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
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

  std::printf("\nan unlocked encrypted backup (iOS 8), one photo:\n%10s  %26s  %26s\n", "photo MB",
              "decrypted in pieces: peak MB", "whole in memory: peak MB");
  for (std::uint64_t megabytes = 16; megabytes <= largest; megabytes *= 4) {
    if (megabytes * 4 > largest && megabytes != largest) megabytes = largest;
    std::filesystem::path backup =
        makeEncryptedBackup(work / ("encrypted-" + std::to_string(megabytes)), megabytes << 20);
    auto streamed = bench::inChild([&] { return exportEncrypted(backup, work / "out-streamed", false); });
    auto whole = bench::inChild([&] { return exportEncrypted(backup, work / "out-whole", true); });
    std::printf("%10llu  %17.1f (%5.2f s)  %17.1f (%5.2f s)\n", static_cast<unsigned long long>(megabytes),
                static_cast<double>(streamed.peakKilobytes) / 1024.0, streamed.seconds,
                static_cast<double>(whole.peakKilobytes) / 1024.0, whole.seconds);
    std::fflush(stdout);
    failures += streamed.status != 0 || whole.status != 0;
    std::filesystem::remove_all(backup);
    std::filesystem::remove_all(work / "out-streamed");
    std::filesystem::remove_all(work / "out-whole");
    if (megabytes == largest) break;
  }
  return failures == 0 ? 0 : 1;
}
