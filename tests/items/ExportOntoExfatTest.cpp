#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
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

TEST_F(AnExportOntoExfat, GivesLivePhotosOfOneNameANumberEachSharedByTheirStillAndVideo) {
  // Taken in another letter case, which this file system takes for the same name.
  {
    std::FILE* out = std::fopen((volume_.path() / "img_0002.mov").c_str(), "wb");
    std::fputs("someone else's", out);
    std::fclose(out);
  }
  constexpr int kPairs = 4;
  std::vector<Result<std::vector<std::string>, ExportError>> written(kPairs, ExportError{});
  std::vector<std::thread> writers;
  for (int i = 0; i < kPairs; ++i) {
    writers.emplace_back([&, i] {
      MediaContent still = patterned(200'000, i);
      MediaContent video = patterned(300'000, 100 + i);
      written[static_cast<std::size_t>(i)] = ExportWriter().writeTogether(
          volume_.path(), {}, {{"IMG_0002.HEIC", &still, {}}, {"IMG_0002.MOV", &video, {}}});
    });
  }
  for (auto& writer : writers) writer.join();
  std::set<std::string> numbers;
  for (int i = 0; i < kPairs; ++i) {
    const auto& names = written[static_cast<std::size_t>(i)];
    ASSERT_TRUE(names) << names.error().description;
    ASSERT_EQ(names->size(), 2u);
    std::string stem = (*names)[0].substr(0, (*names)[0].size() - 5);
    EXPECT_EQ((*names)[1], stem + ".MOV");
    EXPECT_NE(stem, "IMG_0002");
    numbers.insert(stem);
    EXPECT_EQ(ReadOnlyFile::readAll(volume_.path() / (*names)[0])->bytes, patterned(200'000, i));
    EXPECT_EQ(ReadOnlyFile::readAll(volume_.path() / (*names)[1])->bytes, patterned(300'000, 100 + i));
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kPairs));
  EXPECT_EQ(asText(ReadOnlyFile::readAll(volume_.path() / "img_0002.mov")->bytes), "someone else's");
  for (const std::string& name : namesIn(volume_.path())) EXPECT_FALSE(ExportWriter::isTemporaryName(name)) << name;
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

// Two processes export at once into one folder. Each child answers how many photos it could not
// place (0 when every one has a name of its own).
class TwoExportsAtOnce {
 public:
  TwoExportsAtOnce(const std::function<int()>& first, const std::function<int()>& second)
      : first_(ChildProcess::fork(first)), second_(ChildProcess::fork(second)) {}
  // The children's exit statuses, -1 for one that did not exit.
  std::array<int, 2> wait() { return {first_.wait().exitStatus.value_or(-1), second_.wait().exitStatus.value_or(-1)}; }

 private:
  ChildProcess first_;
  ChildProcess second_;
};

// A pipe between the two children, so each can wait for the other at a chosen call.
class Signal {
 public:
  Signal() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Signal() { closeBoth(); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void give() const {
    char byte = 1;
    [[maybe_unused]] ssize_t wrote = ::write(ends_[1], &byte, 1);
  }
  // Returns at once when the giver is gone.
  void await() const {
    char byte = 0;
    [[maybe_unused]] ssize_t got = ::read(ends_[0], &byte, 1);
  }
  // Each child keeps only the end it uses, so that a wait ends when the other child is gone.
  void keepGiving() { close(0); }
  void keepAwaiting() { close(1); }
  void closeBoth() {
    close(0);
    close(1);
  }

 private:
  void close(int end) {
    if (ends_[end] >= 0) ::close(ends_[end]);
    ends_[end] = -1;
  }
  int ends_[2];
};

// Where a rename replaces, the other process must not find a name free between one's check and
// its rename onto it. The first process stops at its rename, after its check, until the second
// has either checked the name too (and so would rename onto it) or is waiting for the folder.
TEST(TwoExportsAtOnceIntoAFolderThatRenamesByReplacing, GiveEachPhotoANameOfItsOwn) {
  TemporaryFolder destination;
  const Bytes firsts = patterned(5000, 1);
  const Bytes seconds = patterned(7000, 2);
  Signal firstChecked;
  Signal secondWaits;
  auto exportOne = [&](const Bytes& bytes, LimitedFileSystem::Hook hook) {
    LimitedFileSystem fileSystem(LimitedFileSystem::exfatThroughFuse());
    fileSystem.setHook(std::move(hook));
    auto written = ExportWriter(fileSystem).write(destination.path(), "IMG_0000.JPG", bytes, std::nullopt);
    return written ? 0 : 1;
  };
  TwoExportsAtOnce exports(
      [&] {
        firstChecked.keepGiving();
        secondWaits.keepAwaiting();
        return exportOne(firsts, [&](const std::string& call) {
          if (call == "rename") {
            firstChecked.give();
            secondWaits.await();
          }
          return 0;
        });
      },
      [&] {
        firstChecked.keepAwaiting();
        secondWaits.keepGiving();
        bool waited = false;
        return exportOne(seconds, [&](const std::string& call) {
          if ((call == "lockFolder" || call == "identifyName") && !waited) {
            waited = true;
            firstChecked.await();
          }
          if (call == "lockFolder" || call == "rename") secondWaits.give();
          return 0;
        });
      });
  firstChecked.closeBoth();
  secondWaits.closeBoth();
  EXPECT_EQ(exports.wait(), (std::array<int, 2>{0, 0}));

  std::vector<std::string> names = namesIn(destination.path());
  ASSERT_EQ(names, (std::vector<std::string>{"IMG_0000 1.JPG", "IMG_0000.JPG"}));
  std::vector<Bytes> written;
  for (const std::string& name : names) written.push_back(ReadOnlyFile::readAll(destination.path() / name)->bytes);
  EXPECT_NE(std::find(written.begin(), written.end(), firsts), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), seconds), written.end());
}

TEST_F(AnExportOntoExfat, KeepsEveryPhotoOfTwoExportsAtOnceOfTheSameNames) {
  constexpr int kPhotos = 150;
  std::filesystem::path folder = volume_.path() / "together";
  std::filesystem::create_directory(folder);
  // Both start once both exist, so that they reach the same names at about the same time.
  Signal start;
  // Each exports as the window and the command line do: one batch over a queue of workers.
  auto exportAll = [&](int seed) {
    std::vector<TestDecoder::Photo> photos;
    for (int i = 0; i < kPhotos; ++i) {
      photos.push_back({"Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG",
                        patterned(3000 + static_cast<std::size_t>(i), seed), std::nullopt});
    }
    auto backup = makeBackup(photos);
    std::vector<const ImageItem*> items;
    for (const auto& item : backup->imageItems()) items.push_back(item.get());
    auto batch = ExportBatch::create(items, folder);
    start.keepAwaiting();
    start.await();
    OperationQueue queue(4);
    batch->addTo(queue);
    queue.waitUntilAllOperationsAreFinished();
    return static_cast<int>(std::min<std::size_t>(batch->failureCount(), 100));
  };
  TwoExportsAtOnce exports([&] { return exportAll(1); }, [&] { return exportAll(2); });
  start.closeBoth();
  EXPECT_EQ(exports.wait(), (std::array<int, 2>{0, 0}));

  std::vector<std::string> names = namesIn(folder);
  EXPECT_EQ(names.size(), 2u * kPhotos);
  std::vector<Bytes> written;
  for (const std::string& name : names) written.push_back(ReadOnlyFile::readAll(folder / name)->bytes);
  int missing = 0;
  for (int seed : {1, 2}) {
    for (int i = 0; i < kPhotos; ++i) {
      if (std::find(written.begin(), written.end(), patterned(3000 + static_cast<std::size_t>(i), seed)) ==
          written.end())
        ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace fotolode
