/*
 * Tests thumbnail tiles from backup to picture, for videos and photos. Most tests write a small
 * backup into a temporary folder, open it through BackupModel, hand its items to a
 * ThumbnailProvider and look the tiles up by item UID. Tests of decoded results call waitForDone
 * first; tests of tiles kept on disk look before that call, because those must be ready when the
 * request returns. A disk cache entry is keyed by backup folder, item path, size, date and pixel
 * edge, so runs share tiles only where all five agree. The last two tests replace the folder with
 * a GatedDecoder and check the order of reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QApplication>
#include <QColor>
#include <QSignalSpy>

#include "BackupFixture.h"
#include "EncryptedBackupWriter.h"
#include "GatedDecoder.h"
#include "ManifestDatabaseWriter.h"
#include "SampleVideos.h"
#include "TemporaryFolder.h"
#include "TemporaryRoot.h"
#include "TestImages.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"
#include "platform/ThumbnailDiskCache.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::SampleVideo;

constexpr const char* kRoll = "CameraRollDomain";

// One file to place in a test backup. The path is relative to the domain in kRoll, and the pair of
// both is what the content file's name is derived from.
struct BackupFile {
  std::string devicePath;
  Bytes bytes;
};

Bytes bytesOf(const QByteArray& array) {
  // QByteArray exposes char data, so the pointer is recast to std::byte; the pair of pointers then
  // marks the range, end excluded.
  const auto* data = reinterpret_cast<const std::byte*>(array.constData());
  return {data, data + array.size()};
}

// The picture is 80 by 60, so at a pixel edge of 32 its tile is 32 by 24. JPEG loses some colour
// accuracy, which is why tests compare decoded tiles with near() and not for equality.
Bytes jpegOf(QColor left, QColor right) {
  return bytesOf(testing::encoded(testing::twoColourImage(80, 60, left, right), "JPG"));
}

// A current backup (Manifest.db) holding `files`, each with its size and date in the catalogue.
void writePlainBackup(const fs::path& folder, const std::vector<BackupFile>& files) {
  fixtures::BackupFixture fixture(folder);
  fixture.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
  std::vector<fixtures::DatabaseRow> rows;
  for (const BackupFile& file : files) {
    fixtures::DatabaseRow row;
    row.domain = kRoll;
    row.relativePath = file.devicePath;
    // Size and date both go into the disk cache key. The size follows the real bytes and the date
    // is fixed, so reopening the same folder leads to the same keys.
    row.size = file.bytes.size();
    row.lastModified = fixtures::utcDate(2023, 6, 1);
    row.content = file.bytes;
    rows.push_back(std::move(row));
  }
  fixtures::writeManifestDatabase(folder, rows);
}

// Finds where a file's content lies in the backup: under its digest, in a subfolder named by the
// digest's first two characters. A digest starting with 3f9a is found at 3f/3f9a and so on.
fs::path contentFileOf(const fs::path& backup, const std::string& devicePath) {
  const std::string id = fixtures::contentDigest(kRoll, devicePath);
  return backup / id.substr(0, 2) / id;
}

// Asks for the items in catalogue order, with each item's index as its position. onScreen is left
// at its default, which the tests rely on as meaning on screen. The requests carry raw pointers,
// so the backup must outlive the provider's work on them.
std::vector<ThumbnailRequest> everyItemOf(BackupModel& backup) {
  std::vector<ThumbnailRequest> requests;
  for (std::size_t i = 0; i < backup.imageItems().size(); ++i) {
    requests.push_back({backup.imageItems()[i].get(), static_cast<int>(i)});
  }
  return requests;
}

// Reads the tile's state as it is at this moment, without waiting. The first item with the name
// wins; an unknown name records a failure but lets the test go on with a default Thumbnail.
Thumbnail thumbnailNamed(ThumbnailProvider& provider, BackupModel& backup, const std::string& name) {
  for (const auto& item : backup.imageItems()) {
    if (item->fileName() == name) return provider.thumbnail(QString::fromStdString(item->imageUID()));
  }
  ADD_FAILURE() << "no item " << name;
  return {};
}

// Each channel may differ by at most 29: against an expected red of 255, 226 passes and 225 fails.
bool near(QColor actual, QColor expected) {
  return std::abs(actual.red() - expected.red()) < 30 && std::abs(actual.green() - expected.green()) < 30 &&
         std::abs(actual.blue() - expected.blue()) < 30;
}

QColor colourOf(const std::array<std::uint8_t, 3>& rgb) {
  return QColor(rgb[0], rgb[1], rgb[2]);
}

// Counts direct entries only, without descending. A folder that was never created counts as 0,
// where a directory_iterator on it would throw.
std::size_t filesIn(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// One row of the tile test. The movie is a function so that it is built when the test runs, not
// while the rows are being registered; size and left are read only for rows that expect Ready.
struct TileCase {
  const char* name;
  std::function<std::optional<Bytes>()> movie;
  ThumbnailState state;
  QSize size;
  // Where the first picture's left half shows in the tile.
  QPointF left;
};

std::optional<Bytes> movieOf(SampleVideo video) {
  return fixtures::sampleVideo(video);
}

class AVideoTile : public ::testing::TestWithParam<TileCase> {};

TEST_P(AVideoTile, IsTheFirstPictureOrABrokenTile) {
  // An empty optional means the sample could not be made, and the next line then fails the test
  // before anything is written.
  auto movie = GetParam().movie();
  ASSERT_TRUE(movie);
  fixtures::TemporaryFolder root;
  const fs::path folder = root.path() / "backup";
  writePlainBackup(folder, {{"Media/DCIM/100APPLE/IMG_0001.MOV", *movie}});
  auto backup = BackupModel::create(folder);
  ASSERT_TRUE(backup);
  ASSERT_EQ(backup->imageItems().size(), 1u);
  // Holds for the row whose content is plain words too, so the kind cannot depend on a readable
  // movie. It also makes sure that the broken rows fail as videos, not as some other kind.
  ASSERT_EQ(backup->imageItems()[0]->record().kind, MediaKind::Video);

  ThumbnailProvider provider;
  // The edge bounds the longer side: the upright sample becomes 32 by 24, the turned one 24 by 32.
  provider.setPixelEdge(32);
  provider.request(everyItemOf(*backup));
  provider.waitForDone();
  const Thumbnail tile = thumbnailNamed(provider, *backup, "IMG_0001.MOV");
  ASSERT_EQ(tile.state, GetParam().state);
  // Rows that expect Broken leave size and left empty, so there is nothing further to compare.
  if (tile.state != ThumbnailState::Ready) return;
  EXPECT_EQ(tile.image.size(), GetParam().size);
  const QColor left = testing::colourAt(tile.image, GetParam().left.x(), GetParam().left.y());
  EXPECT_TRUE(near(left, colourOf(SampleVideo{}.left))) << left.name().toStdString();
}

// Two rows yield a picture, the other four a broken tile. A quarter turn clockwise moves the
// picture's left half to the top, so the sampled point goes from (0.2, 0.5) to (0.5, 0.2) and the
// width and height swap.
INSTANTIATE_TEST_SUITE_P(
    Movies, AVideoTile,
    ::testing::Values(TileCase{"H264", [] { return movieOf({}); }, ThumbnailState::Ready, QSize(32, 24), {0.2, 0.5}},
                      TileCase{"PortraitOfAPhone",
                               [] {
                                 SampleVideo video;
                                 video.turnClockwise = 90;
                                 return movieOf(video);
                               },
                               ThumbnailState::Ready,
                               QSize(24, 32),
                               {0.5, 0.2}},
                      TileCase{"CutShort",
                               [] {
                                 auto movie = movieOf({});
                                 // Integer division keeps the first third: 9000 bytes become 3000.
                                 // A missing movie is passed on as it is, so that the test body
                                 // reports it.
                                 if (movie) movie->resize(movie->size() / 3);
                                 return movie;
                               },
                               ThumbnailState::Broken,
                               {},
                               {}},
                      TileCase{"HugeStatedSize",
                               [] {
                                 auto movie = movieOf({});
                                 // The optional is spelled out because a lambda without a stated
                                 // return type needs the same type from both returns.
                                 if (movie)
                                   return std::optional<Bytes>(fixtures::withStatedVideoSize(*movie, 40000, 40000));
                                 return movie;
                               },
                               ThumbnailState::Broken,
                               {},
                               {}},
                      TileCase{"UnknownCodec",
                               [] {
                                 auto movie = movieOf({});
                                 if (movie) return std::optional<Bytes>(fixtures::withVideoCodecTag(*movie, "zzzz"));
                                 return movie;
                               },
                               ThumbnailState::Broken,
                               {},
                               {}},
                      TileCase{"NotAVideo",
                               [] { return std::optional<Bytes>(toBytes("not a movie at all, only words")); },
                               ThumbnailState::Broken,
                               {},
                               {}}),
    [](const auto& row) { return std::string(row.param.name); });

constexpr const char* kPassword = "correct horse battery staple";

TEST(AnEncryptedBackupsVideo, GetsItsTileThroughTheDecryptingStreamAndNothingOnDisk) {
  auto movie = fixtures::sampleVideo({});
  ASSERT_TRUE(movie);
  fixtures::TemporaryFolder root;
  fixtures::TemporaryRoot temporary;
  const fs::path folder = root.path() / "backup";
  fixtures::EncryptedBackupWriter writer(kPassword, fixtures::KeybagScheme::Current);
  fixtures::writeEncryptedCurrentBackup(
      folder, writer,
      {{"Media/DCIM/100APPLE/IMG_0001.MOV", *movie}, {"Media/DCIM/100APPLE/IMG_0002.JPG", jpegOf(Qt::red, Qt::blue)}});
  auto backup = BackupModel::create(folder);
  ASSERT_TRUE(backup);
  (void)backup->imagePaths();
  // The order matters: unlock with the password, prepare the content, then wait for the load. The
  // items are counted only after that wait.
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  backup->prepareContent();
  backup->waitForLoad();
  ASSERT_EQ(backup->imageItems().size(), 2u);

  const fs::path cacheFolder = root.path() / "cache" / "Fotolode" / "thumbnails";
  ThumbnailProvider provider;
  provider.setDiskCache(ThumbnailDiskCache::open(cacheFolder));
  // The test writes through this cache below, so a cache that failed to open must stop it here.
  ASSERT_TRUE(provider.diskCache());
  provider.setPixelEdge(32);
  // A tile of one flat colour waits on disk under the key the video would have in a plain backup:
  // an encrypted backup's tile is never read from there either.
  std::size_t planted = 0;
  for (const auto& item : backup->imageItems()) {
    const MediaRecord& record = item->record();
    // Without both a size and a date no cache key can be built, so such an item gets no planted
    // tile. The check on planted after the loop keeps the test from passing with none.
    if (!record.size || !record.date) continue;
    // Opaque green as 0xAARRGGBB, one value for each of the 768 pixels of a 32 by 24 tile.
    const std::vector<std::uint32_t> pixels(32 * 24, 0xff00ff00u);
    // The first 32 closes the key as the pixel edge; the 32 and 24 after the key are the tile's
    // width and height.
    ASSERT_TRUE(provider.diskCache()->write({folder.string(), record.uniquePath, *record.size, *record.date, 32}, 32,
                                            24, 1, reinterpret_cast<const std::byte*>(pixels.data())));
    ++planted;
  }
  ASSERT_GT(planted, 0u);
  // Taken after planting and before the request, so that the comparison at the end covers just
  // what the request did.
  const std::uint64_t heldBefore = provider.diskCache()->heldBytes();
  provider.request(everyItemOf(*backup));
  // In a plain backup a tile found on disk is Ready as soon as request returns. Pending here shows
  // that the planted tile was passed over.
  EXPECT_EQ(thumbnailNamed(provider, *backup, "IMG_0001.MOV").state, ThumbnailState::Pending);
  provider.waitForDone();
  const Thumbnail video = thumbnailNamed(provider, *backup, "IMG_0001.MOV");
  ASSERT_EQ(video.state, ThumbnailState::Ready);
  EXPECT_EQ(video.image.size(), QSize(32, 24));
  EXPECT_TRUE(near(testing::colourAt(video.image, 0.2, 0.5), colourOf(SampleVideo{}.left)));
  EXPECT_EQ(thumbnailNamed(provider, *backup, "IMG_0002.JPG").state, ThumbnailState::Ready);
  // One file is kept per tile, so an added tile would raise this count. The held bytes are
  // compared as well, which would show a tile replaced by one of another size.
  EXPECT_EQ(filesIn(cacheFolder), planted);
  EXPECT_EQ(provider.diskCache()->heldBytes(), heldBefore);
}

// Gives each test its own folder with a plain backup of one photo and one video, and a cache
// folder that starts out absent. Tests fill the cache by calling tilesOfARun, then look at what a
// later run makes of it.
class AThumbnailProviderWithADiskCache : public ::testing::Test {
 protected:
  void SetUp() override {
    auto movie = fixtures::sampleVideo({});
    ASSERT_TRUE(movie);
    files_ = {{"Media/DCIM/100APPLE/IMG_0001.JPG", jpegOf(Qt::red, Qt::blue)},
              {"Media/DCIM/100APPLE/IMG_0002.MOV", *movie}};
    writePlainBackup(folder(), files_);
  }
  fs::path folder() const { return root_.path() / "backup"; }
  // Lies next to the backup, not inside it, so that counting the backup's entries leaves the cache
  // out.
  fs::path cacheFolder() const { return root_.path() / "cache" / "Fotolode" / "thumbnails"; }

  // The tiles a provider of a fresh run draws at `edge`, by name.
  std::map<std::string, Thumbnail> tilesOfARun(int edge) {
    // Model and provider are built anew on each call, so only the disk carries anything from one
    // run to the next. The backup is declared first and so destroyed last, since the provider's
    // requests point at its items.
    auto backup = BackupModel::create(folder());
    ThumbnailProvider provider;
    provider.setDiskCache(ThumbnailDiskCache::open(cacheFolder()));
    provider.setPixelEdge(edge);
    provider.request(everyItemOf(*backup));
    provider.waitForDone();
    std::map<std::string, Thumbnail> tiles;
    for (const BackupFile& file : files_) {
      // Keeps what follows the last slash: Media/DCIM/100APPLE/IMG_0001.JPG gives IMG_0001.JPG.
      // Without a slash, rfind returns npos, adding 1 wraps to 0 and the whole path is kept.
      const std::string name = file.devicePath.substr(file.devicePath.rfind('/') + 1);
      tiles[name] = thumbnailNamed(provider, *backup, name);
    }
    return tiles;
  }

  // A grid shown at a small zoom, its tiles' edge settled on its first turn with nothing to show
  // yet, over a disk cache an earlier run filled at that edge.
  void showOverAFilledCache(ImageBrowserView& view) {
    view.resize(500, 400);
    view.setZoomValue(0.3f);
    view.show();
    QApplication::processEvents();
    // The edge is part of the cache key, so the filling run must use the view's own. Reading it
    // before the events are processed could fill the cache for an edge the view then leaves.
    tilesOfARun(view.thumbnailProvider().pixelEdge());
    view.thumbnailProvider().setDiskCache(ThumbnailDiskCache::open(cacheFolder()));
  }

  fixtures::TemporaryFolder root_;
  // Kept after the backup is written, because tests need the names to look tiles up and the sizes
  // to overwrite content at equal length.
  std::vector<BackupFile> files_;
};

TEST_F(AThumbnailProviderWithADiskCache, DrawsABackupOpenedAgainFromWhatTheFirstRunKept) {
  auto first = tilesOfARun(32);
  ASSERT_EQ(first["IMG_0001.JPG"].state, ThumbnailState::Ready);
  ASSERT_EQ(first["IMG_0002.MOV"].state, ThumbnailState::Ready);
  EXPECT_EQ(filesIn(cacheFolder()), 2u);
  // The content changes behind the catalogue's back, keeping its size and date: only the cache
  // can still draw the tiles, so drawing them shows they came from it.
  for (const BackupFile& file : files_) {
    const fs::path content = contentFileOf(folder(), file.devicePath);
    // An ofstream that cannot open its file does not throw, and the content would stay intact
    // unnoticed. Adding the permission leaves the file's other permission bits alone.
    fs::permissions(content, fs::perms::owner_write, fs::perm_options::add);
    // Same length, other bytes: the key is built from the catalogue's size and date, so it still
    // matches the tile kept earlier.
    std::ofstream(content, std::ios::binary | std::ios::trunc) << std::string(file.bytes.size(), 'x');
  }
  auto second = tilesOfARun(32);
  for (const auto& [name, tile] : first) {
    ASSERT_EQ(second[name].state, ThumbnailState::Ready) << name;
    // QImage counts images of different formats as unequal, so both are brought to one format
    // first. The comparison is exact, since a kept tile must come back pixel for pixel.
    EXPECT_EQ(second[name].image.convertToFormat(QImage::Format_RGB32),
              tile.image.convertToFormat(QImage::Format_RGB32))
        << name;
  }
  // Another edge is another thumbnail, decoded from the (now damaged) content.
  auto larger = tilesOfARun(40);
  // Broken here also proves that the overwriting worked, and so that the second run's tiles could
  // not have been decoded from the content.
  EXPECT_EQ(larger["IMG_0001.JPG"].state, ThumbnailState::Broken);
  EXPECT_EQ(larger["IMG_0002.MOV"].state, ThumbnailState::Broken);
}

// A tile the disk keeps is ready as soon as it is asked for on screen: no worker, no turn of the
// loop.
TEST_F(AThumbnailProviderWithADiskCache, HasTheTilesOnScreenReadyWhenTheRequestReturns) {
  tilesOfARun(32);
  auto backup = BackupModel::create(folder());
  ThumbnailProvider provider;
  provider.setDiskCache(ThumbnailDiskCache::open(cacheFolder()));
  provider.setPixelEdge(32);
  provider.request(everyItemOf(*backup));
  // Read before waitForDone on purpose: after it, a tile decoded by a worker would be Ready too
  // and the test would prove nothing.
  EXPECT_EQ(thumbnailNamed(provider, *backup, "IMG_0001.JPG").state, ThumbnailState::Ready);
  EXPECT_EQ(thumbnailNamed(provider, *backup, "IMG_0002.MOV").state, ThumbnailState::Ready);
  EXPECT_EQ(provider.queuedCount(), 0);
  provider.waitForDone();
}

// A screen of many tiles on disk is read by several threads at once: each tile still reaches its
// own item, and one the disk lacks is decoded instead.
TEST(AThumbnailProviderReadingAScreenFromDisk, GivesEachItemItsOwnTile) {
  fixtures::TemporaryFolder root;
  const fs::path folder = root.path() / "backup";
  std::vector<BackupFile> files;
  constexpr int kTiles = 60;
  for (int i = 0; i < kTiles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Media/DCIM/100APPLE/IMG_%04d.JPG", i);
    // The real content is red and blue, so a grey tile can only have come from disk and a red left
    // half only from decoding.
    files.push_back({name, jpegOf(Qt::red, Qt::blue)});
  }
  writePlainBackup(folder, files);
  auto backup = BackupModel::create(folder);
  ASSERT_TRUE(backup);
  ASSERT_EQ(backup->imageItems().size(), static_cast<std::size_t>(kTiles));
  ThumbnailProvider provider;
  provider.setDiskCache(ThumbnailDiskCache::open(root.path() / "cache" / "Fotolode" / "thumbnails"));
  ASSERT_TRUE(provider.diskCache());
  provider.setPixelEdge(32);
  // Every item but the last gets a flat tile of a grey of its own on disk.
  auto greyOf = [](std::size_t i) { return static_cast<std::uint32_t>(0xff000000u | (i * 4) * 0x010101u); };
  // Stops one short of the end, so the last item has no tile on disk. Writing it as i + 1 < size
  // also avoids subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < backup->imageItems().size(); ++i) {
    const MediaRecord& record = backup->imageItems()[i]->record();
    ASSERT_TRUE(record.size && record.date);
    const std::vector<std::uint32_t> pixels(32 * 24, greyOf(i));
    ASSERT_TRUE(provider.diskCache()->write({folder.string(), record.uniquePath, *record.size, *record.date, 32}, 32,
                                            24, 1, reinterpret_cast<const std::byte*>(pixels.data())));
  }
  provider.request(everyItemOf(*backup));
  for (std::size_t i = 0; i + 1 < backup->imageItems().size(); ++i) {
    const Thumbnail tile = provider.thumbnail(QString::fromStdString(backup->imageItems()[i]->imageUID()));
    ASSERT_EQ(tile.state, ThumbnailState::Ready) << i;
    ASSERT_EQ(tile.image.size(), QSize(32, 24)) << i;
    // The tile is flat, so one pixel speaks for all. It must match exactly: neighbouring items
    // differ by just 4 levels, which near() would let pass as the same.
    EXPECT_EQ(tile.image.pixel(16, 12), greyOf(i)) << i;
  }
  provider.waitForDone();
  const Thumbnail decoded = provider.thumbnail(QString::fromStdString(backup->imageItems().back()->imageUID()));
  ASSERT_EQ(decoded.state, ThumbnailState::Ready);
  EXPECT_TRUE(near(testing::colourAt(decoded.image, 0.2, 0.5), QColor(Qt::red)));
}

// The grid shown on a backup opened again has its screen's tiles the moment it takes the backup,
// before any turn of the event loop.
TEST_F(AThumbnailProviderWithADiskCache, LetsTheGridDrawItsFirstScreenFromDiskAtOnce) {
  // Declared before the view so that it is destroyed after it, as the view's provider works on
  // this backup's items.
  auto backup = BackupModel::create(folder());
  ImageBrowserView view;
  showOverAFilledCache(view);
  view.setBackup(backup.get());
  for (std::size_t item = 0; item < backup->imageItems().size(); ++item) {
    const QModelIndex index = view.modelIndexOfItem(item);
    // Only tiles on screen are promised at once, so the test first makes sure that the item really
    // lies within the viewport.
    ASSERT_TRUE(view.visualRect(index).intersects(view.viewport()->rect()));
    EXPECT_EQ(static_cast<ThumbnailState>(index.data(ImageItemListModel::ThumbnailStateRole).toInt()),
              ThumbnailState::Ready)
        << item;
  }
  view.thumbnailProvider().waitForDone();
}

// The tiles of a screen read from disk together reach the grid as one change, so that it draws
// them in one go rather than once per tile.
TEST_F(AThumbnailProviderWithADiskCache, HandsTheGridTheTilesReadTogetherAsOneChange) {
  auto backup = BackupModel::create(folder());
  ImageBrowserView view;
  showOverAFilledCache(view);
  // The spies are attached after the cache was filled and before the backup is set, so they count
  // only what setBackup causes.
  QSignalSpy one(&view.thumbnailProvider(), &ThumbnailProvider::thumbnailReady);
  QSignalSpy together(&view.thumbnailProvider(), &ThumbnailProvider::thumbnailsReady);
  QSignalSpy changed(&view.photoModel(), &QAbstractItemModel::dataChanged);
  view.setBackup(backup.get());
  EXPECT_EQ(one.count(), 0);
  // Must stop the test when it fails, because the next line reads the first recorded signal. The
  // same holds for the count of dataChanged below.
  ASSERT_EQ(together.count(), 1);
  EXPECT_EQ(together.at(0).at(0).toStringList().size(), 2);
  ASSERT_EQ(changed.count(), 1);
  // The first two arguments of dataChanged are the top left and bottom right index. The range must
  // cover the row of each item, but may be wider.
  const int first = changed.at(0).at(0).value<QModelIndex>().row();
  const int last = changed.at(0).at(1).value<QModelIndex>().row();
  for (std::size_t item = 0; item < backup->imageItems().size(); ++item) {
    const int row = view.modelIndexOfItem(item).row();
    EXPECT_LE(first, row);
    EXPECT_GE(last, row);
  }
  view.thumbnailProvider().waitForDone();
}

TEST_F(AThumbnailProviderWithADiskCache, WritesNothingBesideTheBackup) {
  // Counts entries at every depth of the backup folder. A file added there during the run would
  // change the number; altered bytes in an existing file would not.
  const auto before = std::distance(fs::recursive_directory_iterator(folder()), fs::recursive_directory_iterator());
  tilesOfARun(32);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder()), fs::recursive_directory_iterator()), before);
}

// Every cheap tile before the first dear one: with one worker, the order of the reads is the
// order of the decodes.
TEST(AThumbnailProviderOnAMixedScreen, DecodesTheCheapTilesFirst) {
  // All five entries hold the same bytes, so only their names can set them apart. Whether each one
  // decodes is not checked, just the order in which they are read.
  const Bytes jpeg = jpegOf(Qt::red, Qt::blue);
  std::vector<testing::GatedDecoder::Photo> photos = {{"Media/DCIM/100APPLE/IMG_0001.HEIC", jpeg},
                                                      {"Media/DCIM/100APPLE/IMG_0002.MOV", jpeg},
                                                      {"Media/DCIM/100APPLE/IMG_0003.JPG", jpeg},
                                                      {"Media/DCIM/100APPLE/IMG_0004.HEIC", jpeg},
                                                      {"Media/DCIM/100APPLE/IMG_0005.PNG", jpeg}};
  NotificationCenter center;
  auto gated = std::make_unique<testing::GatedDecoder>("/backups/mixed", std::move(photos));
  // Ownership moves into the backup two lines on, so the plain pointer is taken first. It stays
  // usable for as long as the backup lives.
  testing::GatedDecoder* decoder = gated.get();
  BackupModel backup("/backups/mixed", std::move(gated), DecoderKind::iOS5, center);
  ThumbnailProvider provider;
  provider.setMaxWorkers(1);
  provider.setPixelEdge(32);
  provider.request(everyItemOf(backup));
  provider.waitForDone();
  std::vector<std::string> names;
  for (const std::string& path : decoder->readOrder()) names.push_back(path.substr(path.rfind('/') + 1));
  // Within each group the order asked is kept: the JPG and the PNG come first, then HEIC, MOV and
  // HEIC as they were listed.
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0003.JPG", "IMG_0005.PNG", "IMG_0001.HEIC", "IMG_0002.MOV",
                                             "IMG_0004.HEIC"}));
}

// On screen the cheap tiles first, then the dear ones; off screen, the order asked (the view asks
// by distance from the screen), however cheap.
TEST(AThumbnailProviderOnAMixedScreen, DecodesTheScreenCheapThenDearThenTheRestInTheOrderAsked) {
  const Bytes jpeg = jpegOf(Qt::red, Qt::blue);
  std::vector<testing::GatedDecoder::Photo> photos = {
      {"Media/DCIM/100APPLE/IMG_0001.HEIC", jpeg}, {"Media/DCIM/100APPLE/IMG_0002.JPG", jpeg},
      {"Media/DCIM/100APPLE/IMG_0003.MOV", jpeg},  {"Media/DCIM/100APPLE/IMG_0004.JPG", jpeg},
      {"Media/DCIM/100APPLE/IMG_0005.HEIC", jpeg}, {"Media/DCIM/100APPLE/IMG_0006.PNG", jpeg}};
  NotificationCenter center;
  auto gated = std::make_unique<testing::GatedDecoder>("/backups/mixed", std::move(photos));
  testing::GatedDecoder* decoder = gated.get();
  BackupModel backup("/backups/mixed", std::move(gated), DecoderKind::iOS5, center);
  std::vector<ThumbnailRequest> requests = everyItemOf(backup);
  ASSERT_EQ(requests.size(), 6u);
  // The first three on screen; the other three below it.
  for (std::size_t i = 3; i < requests.size(); ++i) requests[i].onScreen = false;
  ThumbnailProvider provider;
  provider.setMaxWorkers(1);
  provider.setPixelEdge(32);
  provider.request(requests);
  provider.waitForDone();
  std::vector<std::string> names;
  for (const std::string& path : decoder->readOrder()) names.push_back(path.substr(path.rfind('/') + 1));
  std::vector<std::string> asked;
  for (const ThumbnailRequest& request : requests) {
    // The UID ends in the file name, as the paths in readOrder do, so both lists are cut down to
    // the same form.
    const std::string& path = request.item->imageUID();
    asked.push_back(path.substr(path.rfind('/') + 1));
  }
  // The catalogue's order is its own; the expectation follows what was asked.
  std::vector<std::string> expected;
  // Repeats the split into cheap and dear by file ending. The comparison is case sensitive, which
  // suits the names used here.
  auto dear = [](const std::string& name) { return name.ends_with(".HEIC") || name.ends_with(".MOV"); };
  for (std::size_t i = 0; i < 3; ++i)
    if (!dear(asked[i])) expected.push_back(asked[i]);
  for (std::size_t i = 0; i < 3; ++i)
    if (dear(asked[i])) expected.push_back(asked[i]);
  // Asked as listed, the screen gives 0002.JPG, 0001.HEIC, 0003.MOV and the rest 0004.JPG,
  // 0005.HEIC, 0006.PNG. The PNG stays behind the HEIC although it is cheap, since off screen the
  // cost does not count.
  for (std::size_t i = 3; i < asked.size(); ++i) expected.push_back(asked[i]);
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace fotolode::ui
