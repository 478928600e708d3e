#include <set>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "PhotoBackup.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {
namespace {

using testing::PhotoBackup;

std::vector<ThumbnailRequest> itemsOf(PhotoBackup& photos, int from, int to) {
  std::vector<ThumbnailRequest> requests;
  for (int i = from; i < to; ++i) requests.push_back({photos.items()[static_cast<std::size_t>(i)].get(), i});
  return requests;
}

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
  PhotoBackup photos_{8, {5}, {6}};
};

TEST_F(AThumbnailProvider, DecodesWhatIsAskedForIntoTheCache) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
  provider.request(itemsOf(photos_, 0, 3));
  provider.waitForDone();
  ASSERT_EQ(ready.count(), 3);
  // Each comes back with the caller's number for it.
  std::set<int> tags;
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
  EXPECT_EQ(thumbnailOf(provider, photos_, 3).state, ThumbnailState::Pending);
  EXPECT_EQ(provider.cachedBytes(), 3 * kThumbnailBytes);
}

TEST_F(AThumbnailProvider, MarksDamagedAndMissingPhotosBroken) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
  provider.request(itemsOf(photos_, 5, 7));
  provider.waitForDone();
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
  ThumbnailProvider provider(kThumbnailBytes * 5 / 2);
  provider.setPixelEdge(64);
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
  photos_.decoder->holdReads();
  provider.request(itemsOf(photos_, 0, 4));
  // The one worker has taken photo 0 and waits; photos 1 to 3 are still queued.
  photos_.decoder->waitUntilHeld();
  provider.request(itemsOf(photos_, 4, 5));
  photos_.decoder->releaseReads();
  provider.waitForDone();
  const std::vector<std::string> reads = photos_.decoder->readOrder();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], photos_.items()[0]->imageUID());
  EXPECT_EQ(reads[1], photos_.items()[4]->imageUID());
}

TEST_F(AThumbnailProvider, DoesNotReadAPhotoAgainWhileItIsBeingDecoded) {
  ThumbnailProvider provider;
  provider.setPixelEdge(64);
  provider.setMaxWorkers(2);
  photos_.decoder->holdReads();
  provider.request(itemsOf(photos_, 0, 1));
  photos_.decoder->waitUntilHeld();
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
  provider.setPixelEdge(32);
  provider.request(itemsOf(photos_, 0, 1));
  provider.waitForDone();
  EXPECT_TRUE(photos_.decoder->readOrder().empty());
  provider.setPixelEdge(70);
  provider.request(itemsOf(photos_, 0, 1));
  provider.waitForDone();
  EXPECT_EQ(photos_.decoder->readOrder().size(), 1u);
  EXPECT_EQ(thumbnailOf(provider, photos_, 0).image.size(), QSize(70, 52));
}

}  // namespace
}  // namespace fotolode::ui
