#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "LimitedFileSystem.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::ChildProcess;
using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;
using fixtures::TestDecoder;

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// A small exFAT image on a loop device, mounted through FUSE as USB sticks and camera cards are:
// no unnamed files, no hard links, no rename that refuses to replace. Needs root, exfatprogs
// and exfat-fuse; `skipReason` says what is missing otherwise.
class ExfatVolume {
 public:
  explicit ExfatVolume(const std::filesystem::path& work) : mountPoint_(work / "mnt") {
    if (::geteuid() != 0) {
      skipReason_ = "mounting an exFAT image needs root";
      return;
    }
    if (!run("command -v mkfs.exfat && command -v mount.exfat-fuse && command -v losetup")) {
      skipReason_ = "needs mkfs.exfat (exfatprogs), mount.exfat-fuse (exfat-fuse) and losetup";
      return;
    }
    std::filesystem::path image = work / "exfat.img";
    std::filesystem::create_directory(mountPoint_);
    if (!run("truncate -s 64M " + quoted(image) + " && mkfs.exfat " + quoted(image))) {
      skipReason_ = "mkfs.exfat failed";
      return;
    }
    if (FILE* output = ::popen(("losetup -f --show " + quoted(image) + " 2>/dev/null").c_str(), "r")) {
      char line[256] = {};
      if (std::fgets(line, sizeof line, output)) device_ = std::string(line, std::strcspn(line, "\n"));
      ::pclose(output);
    }
    if (device_.empty()) {
      skipReason_ = "no loop device";
      return;
    }
    mounted_ = run("mount.exfat-fuse " + device_ + " " + quoted(mountPoint_));
    if (!mounted_) skipReason_ = "mount.exfat-fuse failed";
  }
  ~ExfatVolume() {
    if (mounted_) run("umount " + quoted(mountPoint_));
    if (!device_.empty()) run("losetup -d " + device_);
  }
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  const std::string& skipReason() const { return skipReason_; }
  const std::filesystem::path& path() const { return mountPoint_; }

 private:
  std::filesystem::path mountPoint_;
  std::string device_;
  bool mounted_ = false;
  std::string skipReason_;
};

using fixtures::namesIn;

Bytes patterned(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed)) & 0xff);
  return bytes;
}

class AnExportOntoExfat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!volume_.skipReason().empty()) GTEST_SKIP() << volume_.skipReason();
  }
  std::unique_ptr<BackupModel> makeBackup(std::vector<TestDecoder::Photo> photos) {
    auto backup = std::make_unique<BackupModel>(
        "/backups/a", std::make_unique<TestDecoder>("/backups/a", std::move(photos)), DecoderKind::iOS5, center_);
    backup->imagePaths();
    return backup;
  }

  LogCapture log_;
  TemporaryFolder work_;
  ExfatVolume volume_{work_.path()};
  NotificationCenter center_;
};

TEST_F(AnExportOntoExfat, WritesEveryPhotoWholeUnderANameOfItsOwnAndNoTemporary) {
  std::vector<TestDecoder::Photo> photos;
  for (int i = 0; i < 6; ++i) {
    photos.push_back({"Media/DCIM/10" + std::to_string(i) + "APPLE/IMG_0001.JPG", patterned(300'000, i), std::nullopt});
  }
  // The same name in another letter case: one file on this file system.
  photos.push_back({"Media/DCIM/110APPLE/img_0001.jpg", patterned(1000, 99), std::nullopt});
  auto backup = makeBackup(photos);
  std::vector<const ImageItem*> items;
  for (const auto& item : backup->imageItems()) items.push_back(item.get());
  auto batch = ExportBatch::create(items, volume_.path());
  OperationQueue queue(4);
  batch->addTo(queue);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(batch->failureCount(), 0u);
  EXPECT_FALSE(batch->folderSyncError());

  std::vector<std::string> names = namesIn(volume_.path());
  ASSERT_EQ(names.size(), photos.size());
  std::vector<Bytes> written;
  for (const std::string& name : names) {
    EXPECT_FALSE(ExportWriter::isTemporaryName(name));
    written.push_back(ReadOnlyFile::readAll(volume_.path() / name)->bytes);
  }
  for (const auto& photo : photos) EXPECT_NE(std::find(written.begin(), written.end(), *photo.bytes), written.end());
}

TEST_F(AnExportOntoExfat, KilledBeforeTheNameIsGivenLeavesOnlyATemporary) {
  const Bytes photo = patterned(4 * ExportWriter::kCopyChunk, 1);
  for (const char* step : {"copyRange", "syncData", "rename"}) {
    std::filesystem::path folder = volume_.path() / step;
    std::filesystem::create_directory(folder);
    std::filesystem::path source = work_.path() / "photo";
    {
      std::FILE* out = std::fopen(source.c_str(), "wb");
      std::fwrite(photo.data(), 1, photo.size(), out);
      std::fclose(out);
    }
    ChildProcess child = ChildProcess::fork([&] {
      LimitedFileSystem kernel;  // every call as the kernel answers it
      kernel.setHook([&](const std::string& call) {
        if (call == step) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      auto file = ReadOnlyFile::open(source);
      bool written = file && ExportWriter(kernel).write(folder, "beach.JPG", *file, std::nullopt);
      return written ? 0 : 1;
    });
    EXPECT_TRUE(child.wait().signal) << step;
    std::vector<std::string> names = namesIn(folder);
    ASSERT_EQ(names.size(), 1u) << step;
    EXPECT_TRUE(ExportWriter::isTemporaryName(names[0])) << step << ": " << names[0];
  }
}

}  // namespace
}  // namespace fotolode
