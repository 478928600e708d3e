// The cost of unlocking an encrypted backup, each figure against OpenSSL's own tool in the same run:
//  1. the key derivation with the round counts real backups use (PBKDF2-HMAC-SHA256 over 10,000,000
//     rounds, then PBKDF2-HMAC-SHA1 over 10,000), against `openssl kdf` of the same two steps;
//  2. an export of large encrypted photos through `fotolode export --password-file`, against
//     `openssl enc -d -aes-256-cbc` of the same files with the same keys. Both are timed until
//     their files are on disk (sync), twice, in turns; the better of each counts.
//
//   bench_unlock [PHOTOS [MEGABYTES_EACH [WORK_FOLDER]]]     (default 8 photos of 64 MB)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "CommandLine.h"
#include "EncryptedBackupWriter.h"
#include "TemporaryFolder.h"
#include "formats/BackupKeybag.h"
#include "formats/BackupUnlocker.h"
#include "formats/ContentFile.h"
#include "platform/SystemLog.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

std::string hex(ByteView bytes) {
  std::string text;
  char pair[3];
  for (std::byte b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", std::to_integer<unsigned>(b));
    text += pair;
  }
  return text;
}

// Runs a program, its output thrown away; its wall time in seconds, or negative on failure.
double timed(std::vector<std::string> arguments, bool syncAfter = false) {
  std::fflush(stdout);
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (syncAfter) ::sync();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> opensslKdf(const char* digest, ByteView password, ByteView salt, std::uint32_t rounds) {
  return {"openssl", "kdf",
          "-keylen", "32",
          "-kdfopt", std::string("digest:") + digest,
          "-kdfopt", "hexpass:" + hex(password),
          "-kdfopt", "hexsalt:" + hex(salt),
          "-kdfopt", "iter:" + std::to_string(rounds),
          "PBKDF2"};
}

void keyDerivation() {
  BackupKeybag bag;
  bag.salt = Bytes(20, std::byte{0x5A});
  bag.iterations = 10'000;
  bag.dataProtectionSalt = Bytes(20, std::byte{0xA5});
  bag.dataProtectionIterations = 10'000'000;
  const SecureBytes password = SecureBytes::fromText("correct horse battery staple");

  // The second step's password is the first step's key, the same bytes for both.
  SecureBytes first(32);
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(bag.dataProtectionSalt->data()), 20, 10'000'000,
                    EVP_sha256(), 32, first.bytes());
  BackupKeybag legacy = bag;
  legacy.dataProtectionSalt.reset();
  legacy.dataProtectionIterations.reset();
  // Twice each, in turns, the better counting: a machine shared with other work is noisy.
  double ours = 1e9, oursLegacy = 1e9, openssl = 1e9, opensslLegacy = 1e9;
  for (int round = 0; round < 2; ++round) {
    auto start = Clock::now();
    auto key = BackupUnlocker::passwordKey(bag, password);
    ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    auto legacyKey = BackupUnlocker::passwordKey(legacy, password);
    oursLegacy = std::min(oursLegacy, std::chrono::duration<double>(Clock::now() - start).count());
    if (!key || !legacyKey) std::exit(1);
    double openssl256 = timed(opensslKdf("SHA256", password.view(), *bag.dataProtectionSalt, 10'000'000));
    double openssl1 = timed(opensslKdf("SHA1", first.view(), bag.salt, 10'000));
    if (openssl256 < 0 || openssl1 < 0) std::exit(1);
    openssl = std::min(openssl, openssl256 + openssl1);
    opensslLegacy = std::min(opensslLegacy, timed(opensslKdf("SHA1", password.view(), bag.salt, 10'000)));
  }
  std::printf("key derivation, 10,000,000 x SHA-256 + 10,000 x SHA-1: ours %.3f s, openssl kdf %.3f s, ratio %.3f\n",
              ours, openssl, ours / openssl);
  std::printf(
      "key derivation, 10,000 x SHA-1 alone:                ours %.4f s, openssl kdf %.4f s (a process), ratio %.3f\n",
      oursLegacy, opensslLegacy, oursLegacy / opensslLegacy);
}

}  // namespace

int main(int argc, char** argv) {
  SystemLog::setSink([](const std::string&) {});
  keyDerivation();

  const int photos = argc > 1 ? std::atoi(argv[1]) : 8;
  const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 64;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path work = argc > 3 ? std::filesystem::path(argv[3]) : scratch.path();
  const std::filesystem::path folder = work / "backup";
  std::filesystem::remove_all(folder);

  std::cout << "writing an encrypted iOS 8 backup of " << photos << " photos of " << megabytes << " MB" << std::endl;
  fixtures::EncryptedBackupWriter writer("password", fixtures::KeybagScheme::Legacy);
  std::vector<fixtures::EncryptedPhoto> list;
  for (int i = 0; i < photos; ++i) {
    Bytes bytes(megabytes * 1024 * 1024);
    for (std::size_t k = 0; k < bytes.size(); k += 4096) bytes[k] = static_cast<std::byte>(i + static_cast<int>(k));
    list.push_back({"Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG", std::move(bytes)});
  }
  fixtures::writeEncryptedLegacyBackup(folder, writer, list);
  // The exports run in forked children, which start with this process's memory: the photos
  // written, held here, would count in their peak.
  for (auto& photo : list) Bytes().swap(photo.plain);
  std::ofstream(work / "password") << "password\n";
  ::sync();

  auto exportAll = [&](const std::filesystem::path& exported) {
    std::cout.flush();
    std::fflush(stdout);
    return bench::inChild([&] {
      SystemLog::setSink([](const std::string&) {});
      std::ostringstream out;
      std::ostringstream err;
      auto start = Clock::now();
      int status = cli::runCommandLine(
          {"export", folder.string(), exported.string(), "--password-file", (work / "password").string()}, out, err);
      ::sync();
      return status == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    });
  };
  auto decryptAll = [&](const std::filesystem::path& decrypted) {
    std::filesystem::create_directories(decrypted);
    auto start = Clock::now();
    for (const auto& photo : list) {
      std::string name = contentFileName("CameraRollDomain", photo.path);
      double seconds = timed({"openssl", "enc", "-d", "-aes-256-cbc", "-nosalt", "-K",
                              hex(fixtures::EncryptedBackupWriter::fileKeyFor(photo.path)), "-iv", std::string(32, '0'),
                              "-in", (folder / name).string(), "-out",
                              (decrypted / std::filesystem::path(photo.path).filename()).string()});
      if (seconds < 0) return -1.0;
    }
    ::sync();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };

  bench::ChildRun ours = exportAll(work / "exported-1");
  double openssl = decryptAll(work / "decrypted-1");
  std::filesystem::remove_all(work / "decrypted-1");
  bench::ChildRun ours2 = exportAll(work / "exported-2");
  std::filesystem::remove_all(work / "exported-1");
  double openssl2 = decryptAll(work / "decrypted-2");
  if (ours2.seconds < ours.seconds) ours = ours2;
  if (openssl2 >= 0 && openssl2 < openssl) openssl = openssl2;
  double total = static_cast<double>(photos) * static_cast<double>(megabytes);
  std::printf(
      "decrypting export of %d x %zu MB: ours %.3f s (%.0f MB/s, peak memory %.0f MB), openssl enc -d %.3f s "
      "(%.0f MB/s), ratio %.3f\n",
      photos, megabytes, ours.seconds, total / ours.seconds, static_cast<double>(ours.peakKilobytes) / 1024.0, openssl,
      total / openssl, ours.seconds / openssl);
  std::size_t written = 0;
  for (auto it = std::filesystem::directory_iterator(work / "exported-2"); it != std::filesystem::directory_iterator();
       ++it) {
    ++written;
  }
  return ours.status == 0 && openssl > 0 && written == static_cast<std::size_t>(photos) ? 0 : 1;
}
