#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFuture>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "items/ImageItem.h"
#include "items/PhotoSource.h"
#include "platform/ReadOnlyFile.h"
#include "ui/BackgroundWork.h"
#include "ui/PhotoMimeData.h"
#include "ui/TemporaryPhotoFiles.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::ChildProcess;
using fixtures::namesIn;

// Photos whose bytes are handed out only once the gate is open: opened by the test, or by itself
// once `quorum` reads wait at it together. A gate nobody opens gives way after a long while, so
// that a test of a fault hangs no run; `gaveWay` tells that this happened.
class GatedSource : public PhotoSource {
 public:
  explicit GatedSource(int quorum = 1 << 30) : quorum_(quorum) {}

  void add(const std::string& path, Bytes bytes) { photos_[path] = std::move(bytes); }
  void openGate() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool gaveWay() const {
    std::lock_guard lock(mutex_);
    return gaveWay_;
  }

  MediaContent open(const MediaRecord& record) const override {
    const std::string& path = record.uniquePath;
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_ || waiting_ >= quorum_; })) {
      gaveWay_ = true;
    }
    auto found = photos_.find(path);
    if (found == photos_.end()) return std::monostate{};
    return found->second;
  }

 private:
  const int quorum_;
  std::map<std::string, Bytes> photos_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int waiting_ = 0;
  mutable bool open_ = false;
  mutable bool gaveWay_ = false;
};

// The records the items of a test refer to, each kept in one place for as long as the test.
class Records {
 public:
  const MediaRecord& recordOf(const std::string& path) {
    auto record = std::make_unique<MediaRecord>();
    record->uniquePath = path;
    record->name = std::filesystem::path(path).filename().string();
    held_.push_back(std::move(record));
    return *held_.back();
  }

 private:
  std::vector<std::unique_ptr<MediaRecord>> held_;
};

class ACopyForAnotherProgram : public ::testing::Test {
 protected:
  std::vector<const ImageItem*> photosNamed(GatedSource& source, const std::vector<std::string>& names) {
    std::vector<const ImageItem*> made;
    std::uint32_t seed = 1;
    for (const std::string& name : names) {
      std::string path = "/backups/b/100APPLE/" + name;
      bytesOf[path] = fixtures::sampleJpeg(8, 8, seed++);
      source.add(path, bytesOf[path]);
      items.push_back(std::make_unique<ImageItem>(records.recordOf(path), source));
      made.push_back(items.back().get());
    }
    return made;
  }

  fixtures::TemporaryFolder temporary;
  std::map<std::string, Bytes> bytesOf;
  Records records;
  std::vector<std::unique_ptr<ImageItem>> items;
  // After the photos, so that no copy still reads them once they are gone; several workers
  // whatever the machine.
  BackgroundWork work{4};
  std::shared_ptr<TemporaryPhotoFiles> files = std::make_shared<TemporaryPhotoFiles>(work, temporary.path());
};

// A clipboard manager reads the files right after Copy: the window must go on meanwhile.
TEST_F(ACopyForAnotherProgram, KeepsTheWindowsEventLoopTurningUntilThePhotosAreWritten) {
  GatedSource source;
  PhotoMimeData data(photosNamed(source, {"IMG_0001.JPG", "IMG_0002.JPG"}), files);
  bool turned = false;
  // Only an event loop that turns while the reader waits can open the gate.
  QTimer::singleShot(0, [&] {
    turned = true;
    source.openGate();
  });
  QList<QUrl> urls = data.urls();
  EXPECT_TRUE(turned);
  EXPECT_FALSE(source.gaveWay());
  ASSERT_EQ(urls.size(), 2);
  EXPECT_EQ(ReadOnlyFile::readAll(urls[1].toLocalFile().toStdString())->bytes,
            bytesOf["/backups/b/100APPLE/IMG_0002.JPG"]);
}

TEST_F(ACopyForAnotherProgram, WritesThePhotosSeveralAtOnce) {
  // The gate opens once two photos are being read at the same time.
  GatedSource source(2);
  PhotoMimeData data(photosNamed(source, {"IMG_0001.JPG", "IMG_0002.JPG"}), files);
  EXPECT_EQ(data.urls().size(), 2);
  EXPECT_FALSE(source.gaveWay());
}

TEST_F(ACopyForAnotherProgram, HandsItsFilesToTheMainThreadInThePhotosOrder) {
  GatedSource source;
  source.openGate();
  // Two of one name keep it, each in a folder of its own; letter case makes no other name.
  auto photos = photosNamed(source, {"b.JPG", "a.JPG", "B.jpg", "b.JPG"});
  std::vector<std::string> names;
  QThread* answeredOn = nullptr;
  BackgroundWork::whenDone(files->copy(photos), qApp, [&](const TemporaryPhotoFiles::Files& written) {
    answeredOn = QThread::currentThread();
    for (const auto& file : written) names.push_back(file.filename().string());
    EXPECT_EQ(written[0].parent_path().parent_path(), *files->folder());
    EXPECT_NE(written[0].parent_path(), written[2].parent_path());
    EXPECT_NE(written[0].parent_path(), written[3].parent_path());
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!answeredOn && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(answeredOn, qApp->thread());
  EXPECT_EQ(names, (std::vector<std::string>{"b.JPG", "a.JPG", "B.jpg", "b.JPG"}));
}

// A name from the device that is not UTF-8 must still name the file written under it.
TEST_F(ACopyForAnotherProgram, GivesEachFileAUriOfItsOwnBytes) {
  GatedSource source;
  source.openGate();
  const std::string name = "IMG_\xff\xfe 1.JPG";
  PhotoMimeData data(photosNamed(source, {name}), files);
  QByteArray list = data.data(QString::fromLatin1(PhotoMimeData::kUriList));
  ASSERT_TRUE(list.startsWith("file://"));
  ASSERT_TRUE(list.endsWith("\r\n"));
  QByteArray uri = list.chopped(2);
  std::string file = QByteArray::fromPercentEncoding(uri.mid(7)).toStdString();
  EXPECT_EQ(std::filesystem::path(file).filename().string(), name);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadOnlyFile::readAll(file)->bytes, bytesOf["/backups/b/100APPLE/" + name]);
  // The same file for readers that take the URIs as URLs.
  ASSERT_EQ(data.urls().size(), 1);
  EXPECT_EQ(data.urls()[0].toEncoded(), uri);
  EXPECT_EQ(data.data(QString::fromLatin1(PhotoMimeData::kCopiedFiles)), "copy\n" + uri);
}

// A child copies a photo and waits; the test ends it as a session's end would.
class AProgramWithCopiedPhotos : public ::testing::TestWithParam<int> {};

TEST_P(AProgramWithCopiedPhotos, EndedByTheSignalLeavesNoCopyBehind) {
  fixtures::TemporaryFolder temporary;
  GatedSource source;
  source.openGate();
  source.add("/backups/b/IMG_0001.JPG", fixtures::sampleJpeg(8, 8, 1));
  Records records;
  ImageItem photo(records.recordOf("/backups/b/IMG_0001.JPG"), source);
  ChildProcess child = ChildProcess::forkUntilReady([&](const ChildProcess::Ready& ready) {
    // Never destroyed: only the signal's cleanup can remove the files.
    auto* work = new BackgroundWork(2);
    auto* files = new TemporaryPhotoFiles(*work, temporary.path());
    QFuture<TemporaryPhotoFiles::Files> copied = files->copy({&photo});
    copied.waitForFinished();
    ready(copied.resultCount() == 1 && copied.result().size() == 1);
    for (;;) ::pause();
    return 0;
  });
  EXPECT_TRUE(child.readied());
  EXPECT_EQ(namesIn(temporary.path()).size(), 1u);
  child.signal(GetParam());
  const ChildProcess::Ending ending = child.wait();
  EXPECT_EQ(ending.exitStatus, std::nullopt);
  EXPECT_EQ(ending.signal, GetParam());
  EXPECT_TRUE(namesIn(temporary.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, AProgramWithCopiedPhotos, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(StaleCopiedPhotos, OfAProgramThatNoLongerRunsAreRemovedAndNothingElse) {
  fixtures::TemporaryFolder temporary;
  fixtures::TemporaryFolder elsewhere;
  const std::string ended = std::to_string(fixtures::endedProcessId());
  const std::string running = std::to_string(::getppid());
  auto folder = [&](const std::string& name) {
    std::filesystem::create_directories(temporary.path() / name / "fotolode-a1b2c3");
    fixtures::BackupFixture(temporary.path() / name / "fotolode-a1b2c3").file("IMG_0001.JPG", std::string_view("x"));
  };
  folder("fotolode-files-" + ended + "-Ab12Cd");
  folder("fotolode-files-" + running + "-Ab12Cd");
  folder("fotolode-files-" + std::to_string(::getpid()) + "-Ab12Cd");
  folder("fotolode-files-" + ended + "-short");
  folder("fotolode-files-Ab12Cd");
  folder("someone-" + ended + "-Ab12Cd");
  fixtures::BackupFixture(temporary.path()).file("fotolode-files-" + ended + "-file00", std::string_view("x"));
  fixtures::BackupFixture(elsewhere.path()).file("keep.JPG", std::string_view("x"));
  std::filesystem::create_directory_symlink(elsewhere.path(),
                                            temporary.path() / ("fotolode-files-" + ended + "-link00"));

  EXPECT_EQ(TemporaryPhotoFiles::removeStaleFolders(temporary.path()), 1u);
  std::vector<std::string> kept{"fotolode-files-" + ended + "-file00",
                                "fotolode-files-" + ended + "-link00",
                                "fotolode-files-" + ended + "-short",
                                "fotolode-files-" + running + "-Ab12Cd",
                                "fotolode-files-" + std::to_string(::getpid()) + "-Ab12Cd",
                                "fotolode-files-Ab12Cd",
                                "someone-" + ended + "-Ab12Cd"};
  std::vector<std::string> left = namesIn(temporary.path());
  std::sort(kept.begin(), kept.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, kept);
  EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"keep.JPG"});
}

}  // namespace
}  // namespace fotolode::ui::testing
