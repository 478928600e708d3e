/*
 * Exercises the photo viewer by itself, without the main window around it. The fixture owns the
 * records, builds items over them and hands the viewer pointers to those items with an order to
 * step through. Pictures are decoded in the background, so the tests poll until the loader and the
 * canvas have caught up, then read the canvas, the pane and the player state. Two tests put in a
 * decode that waits on a condition variable, which lets them choose what happens before a picture
 * arrives. The rest cover metadata, map links, Live Photos and videos.
 */
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include "HeldRecords.h"
#include "SampleCaptureTimes.h"
#include "SampleExif.h"
#include "SampleImages.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "ui/WindowTexts.h"
#include "ui/viewer/MetadataPane.h"
#include "ui/viewer/PhotoCanvas.h"
#include "ui/viewer/PhotoViewer.h"
#include "ui/viewer/ViewerDecoder.h"

namespace fotolode::ui::testing {
namespace {

using texts::toQt;

// Photos of widths 20, 21, 22, …, so that the picture shown tells which photo it is.
Bytes photoOfWidth(int width) {
  return fixtures::sampleJpeg(static_cast<unsigned>(width), 10, static_cast<std::uint32_t>(width));
}

class AViewer : public ::testing::Test {
 protected:
  // The items keep referring to their records, so each record has its own allocation and stays put
  // when the vector grows. Records must be added before start(), which makes the items.
  void addRecord(MediaRecord record) { records_.push_back(std::make_unique<MediaRecord>(std::move(record))); }
  void addPhotos(int count) {
    // Photo i is 20 + i wide: IMG_6.JPG, for one, is 26.
    for (int i = 0; i < count; ++i)
      addRecord(fixtures::heldRecord("IMG_" + std::to_string(i) + ".JPG", photoOfWidth(20 + i)));
  }
  // Builds the items over the records and hands them to the viewer, in their own order.
  void start() {
    for (const auto& record : records_) items_.push_back(std::make_unique<ImageItem>(*record, source_));
    std::vector<const ImageItem*> items;
    for (const auto& item : items_) items.push_back(item.get());
    // The count is captured by value because the vector itself is moved into the viewer below. The
    // order is the plain one: three items give 0, 1, 2.
    viewer.setSequence([count = items.size()] {
      std::vector<std::size_t> order(count);
      for (std::size_t i = 0; i < count; ++i) order[i] = i;
      return order;
    });
    viewer.setItems(std::move(items), "/backups/held");
    viewer.resize(900, 600);
    viewer.show();
  }
  // Opens the item and waits until it is on screen.
  bool openAndWait(std::size_t index) {
    viewer.open(index);
    return waitForShown(index);
  }
  bool waitForShown(std::size_t index) {
    // Two waits, as a picture in the loader is not yet a picture on the canvas. The second also
    // ends on a message other than the decoding one, so a photo that cannot be shown does not run
    // into the time limit.
    return waitUntil([&] { return viewer.currentItemIndex() == index && viewer.loader().picture(index); }) &&
           waitUntil([&] {
             return !viewer.canvas().image().isNull() || viewer.canvas().message() != toQt(texts::kDecodingPhoto);
           });
  }
  // A null image has width 0, so this is 0 while the canvas shows only a message.
  int shownWidth() const { return viewer.canvas().image().width(); }

  // The order of these members matters: the items refer to the source and the records, and the
  // viewer holds pointers to the items. Members are destroyed in reverse, so whatever is pointed
  // at goes after what points to it.
  fixtures::HeldRecordSource source_;
  std::vector<std::unique_ptr<MediaRecord>> records_;
  std::vector<std::unique_ptr<ImageItem>> items_;
  // Gone before the test ends, with what the player left to be deleted later, so that nothing of
  // it is still held when the process exits.
  void TearDown() override {
    owned_.reset();
    // Objects given to deleteLater() are deleted by an event loop, and none runs between the end
    // of the test body and here, so their deletion is forced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::unique_ptr<PhotoViewer> owned_ = std::make_unique<PhotoViewer>();
  // Refers to what owned_ holds, so it must not be used once TearDown() has reset that.
  PhotoViewer& viewer = *owned_;
};

TEST_F(AViewer, StepsWithTheArrowKeysAndStaysAtTheEnds) {
  addPhotos(3);
  start();
  ASSERT_TRUE(openAndWait(0));
  EXPECT_EQ(shownWidth(), 20);
  QTest::keyClick(&viewer, Qt::Key_Left);
  // At either end the key must change nothing, so the index is checked at once, with no picture to
  // wait for.
  EXPECT_EQ(viewer.currentItemIndex(), 0u);
  QTest::keyClick(&viewer, Qt::Key_Right);
  ASSERT_TRUE(waitForShown(1));
  EXPECT_EQ(shownWidth(), 21);
  QTest::keyClick(&viewer, Qt::Key_Right);
  ASSERT_TRUE(waitForShown(2));
  QTest::keyClick(&viewer, Qt::Key_Right);
  EXPECT_EQ(viewer.currentItemIndex(), 2u);
  EXPECT_EQ(shownWidth(), 22);
  QTest::keyClick(&viewer, Qt::Key_Left);
  ASSERT_TRUE(waitForShown(1));
  EXPECT_EQ(shownWidth(), 21);
}

TEST_F(AViewer, DecodesTheNeighboursBeforeTheyAreAskedFor) {
  addPhotos(5);
  start();
  ASSERT_TRUE(openAndWait(2));
  // One photo to each side is decoded ahead: from item 2 these are 1 and 3. Items 0 and 4 are two
  // steps away and stay unloaded.
  ASSERT_TRUE(waitUntil([&] { return viewer.loader().picture(1) && viewer.loader().picture(3); }));
  EXPECT_FALSE(viewer.loader().picture(0));
  EXPECT_FALSE(viewer.loader().picture(4));
}

TEST_F(AViewer, AsksToGoBackAtTheItemShownOnEscape) {
  addPhotos(3);
  start();
  ASSERT_TRUE(openAndWait(1));
  QSignalSpy closing(&viewer, &PhotoViewer::closeRequested);
  QTest::keyClick(&viewer, Qt::Key_Escape);
  ASSERT_EQ(closing.count(), 1);
  // The first argument of the first signal: the index of the item on screen when Escape was
  // pressed.
  EXPECT_EQ(closing.front().front().value<std::size_t>(), 1u);
}

TEST_F(AViewer, DropsAPictureThatArrivesForAnItemNoLongerShown) {
  addPhotos(8);
  start();
  // The first photo's decode is held until the viewer has moved far away from it.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool entered = false;
  // Only the first photo is held; the others go straight to the real decoder, so item 6 can be
  // shown meanwhile. The decode must run on another thread, since the test's own thread waits
  // below for it to begin. The locals captured here have to outlast it, which the wait for
  // decoding(0) to end takes care of.
  viewer.setDecode([&](const ImageItem& item, int edge, const std::filesystem::path& folder) {
    if (item.fileName() == "IMG_0.JPG") {
      std::unique_lock lock(mutex);
      entered = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return ViewerDecoder::decode(item, edge, folder, DecodeBudgets::shared());
  });
  viewer.open(0);
  {
    std::unique_lock lock(mutex);
    // Goes on only when the decode has really begun. Otherwise the move to item 6 could come
    // first, and no late picture would be there to drop.
    changed.wait(lock, [&] { return entered; });
  }
  // Item 6 is far enough away that item 0 is not one of its neighbours, whose pictures are kept.
  viewer.open(6);
  ASSERT_TRUE(waitForShown(6));
  // Counted before the release, so that pictures dropped earlier are not taken for this one.
  const std::size_t droppedBefore = viewer.loader().droppedPictures();
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so that a decode between checking the flag and falling asleep cannot
    // miss the change.
    released = true;
  }
  changed.notify_all();
  // Item 0 must still count as decoding here, or the wait below would pass without having seen the
  // late picture arrive.
  ASSERT_TRUE(viewer.loader().decoding(0));
  ASSERT_TRUE(waitUntil([&] { return !viewer.loader().decoding(0); }));
  EXPECT_GT(viewer.loader().droppedPictures(), droppedBefore);
  EXPECT_EQ(viewer.currentItemIndex(), 6u);
  // 20 + 6: the late picture, 20 wide, has not replaced the one on screen.
  EXPECT_EQ(shownWidth(), 26);
  EXPECT_FALSE(viewer.loader().picture(0));
}

TEST_F(AViewer, ShowsTheGridsThumbnailUntilThePhotoIsDecoded) {
  addPhotos(2);
  start();
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  viewer.setDecode([&](const ImageItem& item, int edge, const std::filesystem::path& folder) {
    std::unique_lock lock(mutex);
    // Holds each decode, whichever photo it is for. The flag is checked before sleeping, so a
    // decode that begins after the release goes straight on.
    changed.wait(lock, [&] { return released; });
    return ViewerDecoder::decode(item, edge, folder, DecodeBudgets::shared());
  });
  QImage thumbnail(8, 4, QImage::Format_RGB32);
  thumbnail.fill(Qt::red);
  // Item 0 has no thumbnail and must show the decoding message; item 1 has one. The thumbnail is 8
  // wide and the photo 21, so the width tells which of them is on the canvas.
  viewer.setPlaceholder([&](std::size_t index) { return index == 1 ? thumbnail : QImage(); });
  viewer.open(0);
  EXPECT_EQ(viewer.canvas().message(), toQt(texts::kDecodingPhoto));
  viewer.open(1);
  EXPECT_TRUE(viewer.canvas().showsPlaceholder());
  EXPECT_EQ(shownWidth(), 8);
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(waitForShown(1));
  EXPECT_FALSE(viewer.canvas().showsPlaceholder());
  EXPECT_EQ(shownWidth(), 21);
}

// Each kind of still the viewer must show, or say clearly that it cannot.
struct StillCase {
  std::string name;
  // A function, so that the sample is made when its test runs and not while the tests are being
  // registered. No value means that the sample could not be made here, and the test is skipped.
  std::function<std::optional<Bytes>()> bytes;
  int width;  // 0: no picture, a message instead
};

// GoogleTest prints a parameter with this; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const StillCase& c) {
  return out << c.name;
}

class AViewerShowingAStill : public AViewer, public ::testing::WithParamInterface<StillCase> {};

TEST_P(AViewerShowingAStill, ShowsItOrSaysWhyNot) {
  std::optional<Bytes> bytes = GetParam().bytes();
  // Only a missing value skips. The NoBytes case has a value that is empty, and it goes on to
  // expect the message.
  if (!bytes) GTEST_SKIP() << "no HEVC encoder installed";
  // The name ends in .HEIC in every case, the JPEG ones included, so the extension cannot be what
  // decides whether a picture appears.
  addRecord(fixtures::heldRecord("IMG_0001.HEIC", *bytes));
  start();
  ASSERT_TRUE(openAndWait(0));
  if (GetParam().width > 0) {
    EXPECT_EQ(shownWidth(), GetParam().width);
  } else {
    EXPECT_TRUE(viewer.canvas().image().isNull());
    EXPECT_EQ(viewer.canvas().message(), toQt(texts::kCannotShowPhoto));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stills, AViewerShowingAStill,
    ::testing::Values(StillCase{"Jpeg", [] { return photoOfWidth(40); }, 40},
                      StillCase{"Heic", [] { return fixtures::sampleHeic(64, 48, 5); }, 64},
                      StillCase{"NotAPicture", [] { return std::optional<Bytes>(Bytes(500, std::byte{0x42})); }, 0},
                      StillCase{"TruncatedJpeg",
                                [] {
                                  Bytes jpeg = photoOfWidth(40);
                                  // Leaves the beginning of a JPEG, with no room for its tables
                                  // and picture data.
                                  jpeg.resize(20);
                                  return std::optional<Bytes>(jpeg);
                                },
                                0},
                      StillCase{"NoBytes", [] { return std::optional<Bytes>(Bytes{}); }, 0}),
    [](const ::testing::TestParamInfo<StillCase>& row) { return row.param.name; });

TEST_F(AViewer, FillsItsPaneFromAPhotosExif) {
  fixtures::ExifFields fields;
  fields.make = "Apple";
  fields.model = "iPhone 12 Pro";
  fields.lens = "back camera 4.2mm f/1.6";
  fields.exposureTime = {{1, 120}};
  // Exif keeps these as fractions: 16/10 is f/1.6, 42/10 is 4.2 mm, and 1/120 stays a fraction in
  // the pane.
  fields.fNumber = {{16, 10}};
  fields.iso = 64;
  fields.focalLength = {{42, 10}};
  fields.place = {{48.858222, 2.2945}};
  // Ten o'clock at +02:00 is 08:00 UTC. The pane is to show 10:00, whatever the time zone of the
  // machine running the test.
  fields.dateTimeOriginal = "2023:06:01 10:00:00";
  fields.offsetTimeOriginal = "+02:00";
  MediaRecord record = fixtures::heldRecord("IMG_0001.JPG", fixtures::jpegWithExif(fixtures::exifTiffWith(fields)));
  record.albums = {"Paris", "Summer"};
  addRecord(std::move(record));
  start();
  viewer.togglePane();
  ASSERT_TRUE(openAndWait(0));
  EXPECT_TRUE(viewer.paneShown());
  const MetadataPane& pane = viewer.pane();
  EXPECT_EQ(pane.valueOf("camera"), "Apple iPhone 12 Pro");
  EXPECT_EQ(pane.valueOf("lens"), "back camera 4.2mm f/1.6");
  EXPECT_EQ(pane.valueOf("exposure"), QString::fromUtf8("1/120 s · f/1.6 · ISO 64 · 4.2 mm"));
  EXPECT_EQ(pane.valueOf("timeZone"), "UTC+02:00");
  // The camera's own clock time at its offset, in the person's date style.
  const QLocale locale;
  EXPECT_EQ(pane.valueOf("taken"), locale.toString(QDate(2023, 6, 1), QLocale::LongFormat) + ", " +
                                       locale.toString(QTime(10, 0), QLocale::ShortFormat));
  // The pane rounds to five decimals, 48.858222 to 48.85822, and adds no zeros to 2.2945. The link
  // below keeps all six.
  EXPECT_EQ(pane.valueOf("place"), "48.85822, 2.2945");
  EXPECT_EQ(pane.valueOf("albums"), "Paris, Summer");
  EXPECT_EQ(pane.valueOf("nameInBackup"), "Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(pane.mapUrl(), QUrl("https://www.openstreetmap.org/?mlat=48.858222&mlon=2.2945#map=15/48.858222/2.2945"));
  // The link opens exactly that map.
  std::vector<QUrl> opened;
  // Catches the URL so that no browser is started.
  MetadataPane::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  viewer.pane().openMap();
  // The opener is static and captures the local vector above, so it is taken out before the test
  // ends.
  MetadataPane::setOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), pane.mapUrl());
}

TEST_F(AViewer, ShowsOnlyTheFactsAPhotoWithoutExifHas) {
  addRecord(fixtures::heldRecord("IMG_0002.JPG", photoOfWidth(30)));
  start();
  ASSERT_TRUE(openAndWait(0));
  // The pane is read without being toggled on first: its values are filled in all the same.
  const MetadataPane& pane = viewer.pane();
  EXPECT_EQ(pane.valueOf("camera"), "");
  EXPECT_EQ(pane.valueOf("exposure"), "");
  EXPECT_EQ(pane.valueOf("place"), "");
  EXPECT_TRUE(pane.mapUrl().isEmpty());
  // This comes from the picture, not from Exif: photoOfWidth(30) is 30 wide and 10 high.
  EXPECT_EQ(pane.valueOf("dimensions"), QString::fromUtf8("30 × 10"));
  EXPECT_FALSE(pane.valueOf("size").isEmpty());
}

struct MapCase {
  std::string name;
  MediaPlace place;
  QString url;
};

std::ostream& operator<<(std::ostream& out, const MapCase& c) {
  return out << c.name;
}

class AMapLink : public ::testing::TestWithParam<MapCase> {};

TEST_P(AMapLink, IsMadeOfOurOwnNumbers) {
  EXPECT_EQ(MetadataPane::mapUrlOf(GetParam().place), QUrl(GetParam().url));
}

// Zero for both coordinates is a real place and gets its link, so it cannot stand for a place that
// is not known. Latitude ends at 90, which puts 91 off the globe, and NaN compares false with any
// bound. Numbers go into the link without padding: -70.65, not -70.650000.
INSTANTIATE_TEST_SUITE_P(
    Places, AMapLink,
    ::testing::Values(MapCase{"NorthEast",
                              {48.858222, 2.2945},
                              "https://www.openstreetmap.org/?mlat=48.858222&mlon=2.2945#map=15/48.858222/2.2945"},
                      MapCase{"SouthWest",
                              {-33.8566, -70.65},
                              "https://www.openstreetmap.org/?mlat=-33.8566&mlon=-70.65#map=15/-33.8566/-70.65"},
                      MapCase{"NullIsland", {0, 0}, "https://www.openstreetmap.org/?mlat=0&mlon=0#map=15/0/0"},
                      MapCase{"OffTheEarth", {91, 0}, ""}, MapCase{"NotANumber", {std::nan(""), 0}, ""}),
    [](const ::testing::TestParamInfo<MapCase>& row) { return row.param.name; });

// Where the release of the button lands: on the still that was pressed, or elsewhere, since the
// player covers the still as soon as the motion plays.
class AViewerHoldingALivePhoto : public AViewer, public ::testing::WithParamInterface<bool> {};

TEST_P(AViewerHoldingALivePhoto, PlaysItsMotionOnlyWhileTheButtonIsHeld) {
  MediaRecord still = fixtures::heldRecord("IMG_0003.HEIC", photoOfWidth(50));
  still.subtype = MediaSubtype::LivePhoto;
  // The motion belongs to the still's own record and is not added to the viewer, so the sequence
  // has one item.
  still.liveVideo = fixtures::companion(
      fixtures::heldRecord("IMG_0003.MOV", fixtures::movie(fixtures::movieHeader(0, 1)), MediaKind::Video));
  addRecord(std::move(still));
  start();
  ASSERT_TRUE(openAndWait(0));
  const QPoint middle = viewer.canvas().rect().center();
  QTest::mousePress(&viewer.canvas(), Qt::LeftButton, {}, middle);
  EXPECT_TRUE(viewer.playingLivePhoto());
  EXPECT_TRUE(viewer.showsPlayer());
  // In the second case the release goes to the pane and the canvas gets no event for it, yet the
  // motion must stop. The casts give both branches one type.
  QWidget* releasedOn = GetParam() ? static_cast<QWidget*>(&viewer.canvas()) : static_cast<QWidget*>(&viewer.pane());
  QTest::mouseRelease(releasedOn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(viewer.playingLivePhoto());
  EXPECT_FALSE(viewer.showsPlayer());
  // The still is back on the canvas without being opened again.
  EXPECT_EQ(shownWidth(), 50);
}

INSTANTIATE_TEST_SUITE_P(Releases, AViewerHoldingALivePhoto, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "OnTheStill" : "Elsewhere");
                         });

TEST_F(AViewer, DoesNothingOnAPressOnAStillWithoutMotion) {
  addPhotos(1);
  start();
  ASSERT_TRUE(openAndWait(0));
  QTest::mousePress(&viewer.canvas(), Qt::LeftButton, {}, viewer.canvas().rect().center());
  EXPECT_FALSE(viewer.playingLivePhoto());
  EXPECT_FALSE(viewer.showsPlayer());
  // Pairs the press with a release, so that no button is left held for the tests that follow.
  QTest::mouseRelease(&viewer.canvas(), Qt::LeftButton, {}, viewer.canvas().rect().center());
}

TEST_F(AViewer, PausesAndPlaysAVideoWithSpace) {
  if (!PhotoViewer::playbackAvailable()) GTEST_SKIP() << "no media playback here";
  MediaRecord video =
      fixtures::heldRecord("IMG_0004.MOV", fixtures::movie(fixtures::movieHeader(0, 1)), MediaKind::Video);
  // The pane shows the record's duration in minutes and seconds: 42 becomes 0:42.
  video.duration = 42;
  addRecord(std::move(video));
  start();
  viewer.open(0);
  // waitForShown() would also wait for the canvas, but a video is shown by the player, so the
  // loader's result is enough. The turn of the event loop after it lets the viewer act on that
  // result.
  ASSERT_TRUE(waitUntil([&] { return viewer.loader().picture(0) != nullptr; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer.pane().valueOf("duration"), "0:42");
  EXPECT_TRUE(viewer.showsPlayer());
  // Opening a video asks for playback at once, and each press of Space turns that wish around:
  // true, false, true.
  EXPECT_TRUE(viewer.playbackWanted());
  QTest::keyClick(&viewer, Qt::Key_Space);
  EXPECT_FALSE(viewer.playbackWanted());
  QTest::keyClick(&viewer, Qt::Key_Space);
  EXPECT_TRUE(viewer.playbackWanted());
}

TEST_F(AViewer, SaysWhyAVideoWithoutBytesCannotPlay) {
  MediaRecord video = fixtures::heldRecord("IMG_0005.MOV", Bytes{}, MediaKind::Video);
  // A record without access has no bytes to open, so there is nothing to hand to a player.
  video.access = std::monostate{};
  addRecord(std::move(video));
  start();
  viewer.open(0);
  ASSERT_TRUE(waitUntil([&] { return viewer.loader().picture(0) != nullptr; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(viewer.showsPlayer());
  // Where playback is not available, that is the reason given, although the bytes are missing too.
  // The test therefore runs on both kinds of machine and skips on neither.
  const std::string reason(PhotoViewer::playbackAvailable() ? texts::kVideoBytesMissing : texts::kNoPlayback);
  EXPECT_EQ(viewer.canvas().message(), texts::formatted(texts::kCannotPlayVideo, {reason}));
}

}  // namespace
}  // namespace fotolode::ui::testing
