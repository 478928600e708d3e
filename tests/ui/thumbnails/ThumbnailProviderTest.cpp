/*
 * Checks the background thumbnail loader: what it caches, what it reads, in which order, and how
 * much memory its workers reserve. A test sets the edge and worker count, hands over a list of
 * requests, waits for the workers and then inspects cached states and the backup's log of reads.
 * Where timing matters, the backup's decoder holds the first read so that a second request arrives
 * while a worker is known to be busy. The last tests replace that backup with photos in
 * gigabyte-sized files, and with large photos under tight budgets.
 */
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "PhotoBackup.h"
#include "TemporaryFolder.h"
#include "TestImages.h"
#include "items/ImageItem.h"
#include "platform/ReadOnlyFile.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {
namespace {

using testing::PhotoBackup;

// Requests for the half-open range from `from` to `to`, each tagged with its index. They carry raw
// item pointers, so the backup must outlive the provider's work on them; the tests declare it
// before the provider.
std::vector<ThumbnailRequest> itemsOf(PhotoBackup& photos, int from, int to) {
  std::vector<ThumbnailRequest> requests;
  for (int i = from; i < to; ++i) requests.push_back({photos.items()[static_cast<std::size_t>(i)].get(), i});
  return requests;
}

// Thumbnails are looked up and announced by this id, not by the tag.
QString uidOf(PhotoBackup& photos, int index) {
  return QString::fromStdString(photos.items()[static_cast<std::size_t>(index)]->imageUID());
}

Thumbnail thumbnailOf(ThumbnailProvider& provider, PhotoBackup& photos, int index) {
  return provider.thumbnail(uidOf(photos, index));
}

// The photos are 80 by 60; at an edge of 64 each thumbnail is 64 by 48, 12,288 bytes.
constexpr qint64 kThumbnailBytes = 64 * 48 * 4;

class AThumbnailProvider : public ::testing::Test {
 protected:
  // Eight photos, of which 5 and 6 are the two that cannot be decoded; tests that need good ones
  // stay below 5.
  PhotoBackup photos_{8, {5}, {6}};
};

TEST_F(AThumbnailProvider, DecodesWhatIsAskedForIntoTheCache) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  // Attached before the request, as a worker may finish at once.
  QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
  provider.request(itemsOf(photos_, 0, 3));
  provider.waitForDone();
  // No event loop runs between the wait and this count, so the signals must have been delivered
  // when waitForDone returns.
  ASSERT_EQ(ready.count(), 3);
  // Each comes back with the caller's number for it.
  std::set<int> tags;
  // Several workers may finish in any order, so the tags are gathered in a set.
  for (const QList<QVariant>& signal : ready) {
    tags.insert(signal.at(1).toInt());
    EXPECT_EQ(signal.at(0).toString(), uidOf(photos_, signal.at(1).toInt()));
  }
  EXPECT_EQ(tags, (std::set<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    Thumbnail thumbnail = thumbnailOf(provider, photos_, i);
    EXPECT_EQ(thumbnail.state, ThumbnailState::Ready);
    EXPECT_EQ(thumbnail.image.size(), QSize(64, 48));
  }
  // A photo nobody asked for reads as pending, not as broken.
  EXPECT_EQ(thumbnailOf(provider, photos_, 3).state, ThumbnailState::Pending);
  EXPECT_EQ(provider.cachedBytes(), 3 * kThumbnailBytes);
}

TEST_F(AThumbnailProvider, MarksDamagedAndMissingPhotosBroken) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
  provider.request(itemsOf(photos_, 5, 7));
  provider.waitForDone();
  // A failure is announced by the same signal as a success; the state tells them apart.
  EXPECT_EQ(ready.count(), 2);
  EXPECT_EQ(thumbnailOf(provider, photos_, 5).state, ThumbnailState::Broken);
  EXPECT_EQ(thumbnailOf(provider, photos_, 6).state, ThumbnailState::Broken);
  // Asked again, a broken photo is not read again.
  photos_.decoder->forgetReads();
  provider.request(itemsOf(photos_, 5, 7));
  provider.waitForDone();
  EXPECT_TRUE(photos_.decoder->readOrder().empty());
}

TEST_F(AThumbnailProvider, KeepsNoMoreBytesThanItsBudget) {
  // Room for two and a half thumbnails, 30,720 bytes: two take 24,576 and a third would make
  // 36,864, so it pushes one out.
  ThumbnailProvider provider(kThumbnailBytes * 5 / 2);
  provider.setPixelEdge(64);
  // With more workers the order of finishing, and so which two thumbnails survive, would not be
  // fixed.
  provider.setMaxWorkers(1);
  provider.request(itemsOf(photos_, 0, 5));
  provider.waitForDone();
  EXPECT_LE(provider.cachedBytes(), provider.budgetBytes());
  int ready = 0;
  for (int i = 0; i < 5; ++i) ready += thumbnailOf(provider, photos_, i).state == ThumbnailState::Ready ? 1 : 0;
  EXPECT_EQ(ready, 2);
  // One worker decodes in the order asked; the cache lets the oldest go first.
  EXPECT_EQ(thumbnailOf(provider, photos_, 3).state, ThumbnailState::Ready);
  EXPECT_EQ(thumbnailOf(provider, photos_, 4).state, ThumbnailState::Ready);
}

TEST_F(AThumbnailProvider, DropsTheQueueANewRequestReplaces) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  provider.setMaxWorkers(1);
  // Must come before the request, or the worker could run through the queue before it is stopped.
  photos_.decoder->holdReads();
  provider.request(itemsOf(photos_, 0, 4));
  // The one worker has taken photo 0 and waits; photos 1 to 3 are still queued.
  photos_.decoder->waitUntilHeld();
  // Photo 0 is already with the worker and still finishes; photos 1 to 3 are replaced by photo 4.
  provider.request(itemsOf(photos_, 4, 5));
  // Must precede waitForDone, which would otherwise wait for a worker that is still held.
  photos_.decoder->releaseReads();
  provider.waitForDone();
  const std::vector<std::string> reads = photos_.decoder->readOrder();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], photos_.items()[0]->imageUID());
  EXPECT_EQ(reads[1], photos_.items()[4]->imageUID());
}

TEST_F(AThumbnailProvider, DoesNotReadAPhotoAgainWhileItIsBeingDecoded) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  // The second worker is free while the first is held, so a repeated read would have a thread to
  // run on.
  provider.setMaxWorkers(2);
  photos_.decoder->holdReads();
  provider.request(itemsOf(photos_, 0, 1));
  photos_.decoder->waitUntilHeld();
  // Photo 0 is neither cached nor queued at this point, just in work; the provider has to remember
  // that to avoid a second read.
  provider.request(itemsOf(photos_, 0, 1));
  photos_.decoder->releaseReads();
  provider.waitForDone();
  EXPECT_EQ(photos_.decoder->readOrder().size(), 1u);
}

TEST_F(AThumbnailProvider, DecodesAgainOnlyForALargerEdge) {
  ThumbnailProvider provider;
  provider.setPixelEdge(40);
  provider.request(itemsOf(photos_, 0, 1));
  provider.waitForDone();
  EXPECT_EQ(thumbnailOf(provider, photos_, 0).image.size(), QSize(40, 30));
  photos_.decoder->forgetReads();
  // The cached 40-pixel thumbnail is large enough for an edge of 32, so nothing is read.
  provider.setPixelEdge(32);
  provider.request(itemsOf(photos_, 0, 1));
  provider.waitForDone();
  EXPECT_TRUE(photos_.decoder->readOrder().empty());
  // 70 exceeds the cached 40, so the photo is read again and the larger thumbnail takes the old
  // one's place.
  provider.setPixelEdge(70);
  provider.request(itemsOf(photos_, 0, 1));
  provider.waitForDone();
  EXPECT_EQ(photos_.decoder->readOrder().size(), 1u);
  // 60 * 70 / 80 = 52.5, cut to 52.
  EXPECT_EQ(thumbnailOf(provider, photos_, 0).image.size(), QSize(70, 52));
}

// The screen's photos and then, off screen, many more than the workers are handed at once.
std::vector<ThumbnailRequest> screenThenFarAhead(PhotoBackup& photos, int onScreen) {
  std::vector<ThumbnailRequest> requests = itemsOf(photos, 0, static_cast<int>(photos.items().size()));
  for (std::size_t i = static_cast<std::size_t>(onScreen); i < requests.size(); ++i) requests[i].onScreen = false;
  return requests;
}

TEST(AThumbnailProviderAskedFarAhead, DecodesEveryPhotoOffScreenInTheOrderAskedAfterTheScreen) {
  PhotoBackup photos(40);
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  // A single worker gives the read log one definite order to compare with.
  provider.setMaxWorkers(1);
  provider.request(screenThenFarAhead(photos, 3));
  provider.waitForDone();
  std::vector<std::string> expected;
  for (const auto& item : photos.items()) expected.push_back(item->imageUID());
  EXPECT_EQ(photos.decoder->readOrder(), expected);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(thumbnailOf(provider, photos, i).state, ThumbnailState::Ready) << i;
  // Off-screen photos count as queued until their turn, so 0 shows that none was left behind.
  EXPECT_EQ(provider.queuedCount(), 0);
}

TEST(AThumbnailProviderAskedFarAhead, DecodesNoPhotoOffScreenThatIsCachedByTheTimeItsTurnComes) {
  PhotoBackup photos(40);
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  provider.setMaxWorkers(1);
  // Fills the cache with the last ten photos, which then come up again at the far end of the long
  // request.
  provider.request(itemsOf(photos, 30, 40));
  provider.waitForDone();
  photos.decoder->forgetReads();
  provider.request(screenThenFarAhead(photos, 1));
  provider.waitForDone();
  const std::vector<std::string> reads = photos.decoder->readOrder();
  // 40 requested less the 10 already cached.
  EXPECT_EQ(reads.size(), 30u);
  for (int i = 30; i < 40; ++i) {
    EXPECT_EQ(std::count(reads.begin(), reads.end(), photos.items()[static_cast<std::size_t>(i)]->imageUID()), 0) << i;
  }
}

// One way of emptying the queue. `drop` runs while the only worker is held on photo 0, and the
// photo it returns must be the only one read after that.
struct DroppedCase {
  const char* name;
  // What drops the photos off screen asked for before; gives the photo asked for since, if any.
  std::function<std::optional<int>(ThumbnailProvider&, PhotoBackup&)> drop;
};

class AThumbnailProviderFarAhead : public ::testing::TestWithParam<DroppedCase> {};

// Photos asked for off screen that are not work yet go with the rest of the queue.
TEST_P(AThumbnailProviderFarAhead, LetsThePhotosOffScreenGoWithTheQueue) {
  PhotoBackup photos(40);
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  provider.setMaxWorkers(1);
  // Set before the request, so that photo 0 is the sole photo taken when the queue is dropped.
  photos.decoder->holdReads();
  provider.request(screenThenFarAhead(photos, 1));
  // The one worker has taken photo 0 and waits.
  photos.decoder->waitUntilHeld();
  const std::optional<int> since = GetParam().drop(provider, photos);
  photos.decoder->releaseReads();
  provider.waitForDone();
  // Photo 0 had left the queue before the drop, so its read still appears, first.
  std::vector<std::string> expected{photos.items()[0]->imageUID()};
  if (since) expected.push_back(photos.items()[static_cast<std::size_t>(*since)]->imageUID());
  EXPECT_EQ(photos.decoder->readOrder(), expected);
  EXPECT_EQ(provider.queuedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drops, AThumbnailProviderFarAhead,
                         ::testing::Values(DroppedCase{"ANewRequest",
                                                       [](ThumbnailProvider& provider, PhotoBackup& photos) {
                                                         // A new request replaces the old queue, including
                                                         // the photos that were off screen, and photo 39 is
                                                         // then read once in its own right.
                                                         provider.request(itemsOf(photos, 39, 40));
                                                         return std::optional<int>(39);
                                                       }},
                                           DroppedCase{"Cancelling",
                                                       [](ThumbnailProvider& provider, PhotoBackup&) {
                                                         // Cancelling puts nothing in the queue's place, so
                                                         // no read follows photo 0.
                                                         provider.cancelAll();
                                                         return std::optional<int>();
                                                       }}),
                         [](const auto& row) { return std::string(row.param.name); });

// A backup that keeps each photo in a file of its own, as the current layouts do. Reading a
// photo's bytes whole is counted and gives nothing, so a test sees that no worker does it.
class FileBackedDecoder final : public BackupDecoderDelegate {
 public:
  // Only describes the files; none is opened here. The records are handed out when loadContents
  // publishes them.
  FileBackedDecoder(std::filesystem::path folder, std::vector<std::filesystem::path> files) : folder_(folder) {
    for (const std::filesystem::path& file : files) {
      MediaRecord record;
      record.uniquePath = uniquePath(folder_, "Media/DCIM/100APPLE/" + file.filename().string());
      record.name = file.filename().string();
      // The path is relative to the backup folder. This kind of access lets a reader open the file
      // itself instead of calling read().
      record.access = BackupFileBytes{std::filesystem::relative(file, folder_).string(), std::nullopt, false};
      records_.push_back(std::move(record));
    }
  }
  int wholeReads() const { return wholeReads_; }

  // Each load publishes a new list built from the same records.
  void loadContents() override { publish(std::make_shared<const MediaList>(folder_, records_)); }
  bool encrypted() const override { return false; }
  LoadOutcome loadOutcome() const override { return {LoadStatus::Complete, {}, {}}; }
  // The empty result would make a thumbnail fail, so a worker that came this way shows up in the
  // thumbnail's state as well as in the count.
  std::optional<Bytes> read(const MediaRecord&) const override {
    ++wholeReads_;
    return std::nullopt;
  }

 private:
  std::filesystem::path folder_;
  std::vector<MediaRecord> records_;
  // Mutable because read() is const, atomic because several workers may call it at once.
  mutable std::atomic<int> wholeReads_{0};
};

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller resizes it.
void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Photos of a gigabyte each (a small JPEG, then a hole in the file): a thumbnail reads only as
// far as the JPEG's end, never the whole file into memory.
TEST(AThumbnailProviderOverFilesOfTheirOwn, ReadsEachPhotoOnlyAsFarAsItsDecoderDoes) {
  constexpr int kPhotos = 32;
  fixtures::TemporaryFolder folder;
  std::vector<std::filesystem::path> files;
  // 80 x 60, so an edge of 64 gives thumbnails of 64 x 48.
  const QByteArray jpeg = testing::encoded(testing::twoColourImage(80, 60, Qt::red, Qt::blue), "JPG");
  for (int i = 0; i < kPhotos; ++i) {
    files.push_back(folder.path() / ("IMG_" + std::to_string(1000 + i) + ".JPG"));
    writeFile(files.back(), jpeg);
    // Growing a file adds zero bytes after the JPEG; file systems with sparse files store almost
    // nothing for them, so 32 files of 1 GiB remain affordable.
    std::filesystem::resize_file(files.back(), std::uintmax_t{1} << 30);
  }
  NotificationCenter center;
  auto decoder = std::make_unique<FileBackedDecoder>(folder.path(), files);
  // Taken before the backup becomes the decoder's owner; valid for as long as `backup` lives.
  FileBackedDecoder* counted = decoder.get();
  BackupModel backup(folder.path(), std::move(decoder), DecoderKind::iOS5, center);
  std::vector<ThumbnailRequest> requests;
  for (std::size_t i = 0; i < backup.imageItems().size(); ++i)
    requests.push_back({backup.imageItems()[i].get(), static_cast<int>(i)});
  // Without this an empty list would let the checks in the loop below pass untested.
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kPhotos));

  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  // If each of 16 workers loaded its whole file, 16 GiB would be in memory at once.
  provider.setMaxWorkers(16);
  provider.request(requests);
  provider.waitForDone();
  for (const ThumbnailRequest& request : requests) {
    Thumbnail thumbnail = provider.thumbnail(QString::fromStdString(request.item->imageUID()));
    EXPECT_EQ(thumbnail.state, ThumbnailState::Ready);
    EXPECT_EQ(thumbnail.image.size(), QSize(64, 48));
  }
  EXPECT_EQ(counted->wholeReads(), 0);
  // Bytes read straight from a file take nothing from the budget for encoded photos held in
  // memory.
  EXPECT_EQ(provider.decodeBudgets().encodedBytes.peakBytes(), 0);
}

// Photos held in memory and large decodes take their shares of the budgets, so that all the
// workers together hold no more than the budgets, however many run.
TEST(AThumbnailProviderWithSmallBudgets, KeepsEveryWorkerWithinThem) {
  // A progressive JPEG costs its full 1000 x 800 coefficients even for a small thumbnail, so each
  // decode needs a large share.
  const QByteArray large = testing::progressiveJpeg(testing::twoColourImage(1000, 800, Qt::red, Qt::blue));
  std::vector<testing::GatedDecoder::Photo> photos;
  for (int i = 0; i < 8; ++i) {
    const auto* data = reinterpret_cast<const std::byte*>(large.constData());
    photos.push_back(
        {"Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG", Bytes(data, data + large.size())});
  }
  NotificationCenter center;
  BackupModel backup("/backups/large", std::make_unique<testing::GatedDecoder>("/backups/large", std::move(photos)),
                     DecoderKind::iOS5, center);
  std::vector<ThumbnailRequest> requests;
  for (std::size_t i = 0; i < backup.imageItems().size(); ++i)
    requests.push_back({backup.imageItems()[i].get(), static_cast<int>(i)});

  ThumbnailProvider provider;
  // One decode of the picture's coefficients at a time, and one photo's bytes in memory.
  const qint64 oneDecode = qint64{1000} * 800 * 3 * 2 + 64 * 51 * 4;
  // One and a half shares: one decode fits and two do not, so workers have to take turns. The
  // limits are set before the request because workers reserve from them as soon as they start.
  provider.decodeBudgets().decodeBytes.setTotalBytes(oneDecode + oneDecode / 2);
  provider.decodeBudgets().encodedBytes.setTotalBytes(large.size() + large.size() / 2);
  provider.setPixelEdge(64);
  // Four workers compete for room that is enough for one.
  provider.setMaxWorkers(4);
  provider.request(requests);
  provider.waitForDone();
  for (const ThumbnailRequest& request : requests) {
    // A worker that finds no room has to wait for its share; giving up would leave some of the
    // eight photos without a thumbnail.
    EXPECT_EQ(provider.thumbnail(QString::fromStdString(request.item->imageUID())).state, ThumbnailState::Ready);
  }
  // The lower bound shows that decodes really went through the budget; a peak of 0 would satisfy
  // the upper bound by itself.
  EXPECT_GE(provider.decodeBudgets().decodeBytes.peakBytes(), qint64{1000} * 800 * 3 * 2);
  EXPECT_LE(provider.decodeBudgets().decodeBytes.peakBytes(), provider.decodeBudgets().decodeBytes.totalBytes());
  EXPECT_GT(provider.decodeBudgets().encodedBytes.peakBytes(), 0);
  EXPECT_LE(provider.decodeBudgets().encodedBytes.peakBytes(), provider.decodeBudgets().encodedBytes.totalBytes());
  // Every share has been returned once the work is done; one left held would shrink the room for
  // later decodes.
  EXPECT_EQ(provider.decodeBudgets().decodeBytes.heldBytes(), 0);
  EXPECT_EQ(provider.decodeBudgets().encodedBytes.heldBytes(), 0);
}

}  // namespace
}  // namespace fotolode::ui
