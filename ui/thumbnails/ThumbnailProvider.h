#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "ui/thumbnails/DecodeBudgets.h"
#include "ui/thumbnails/Thumbnail.h"
#include "ui/thumbnails/ThumbnailQueue.h"

namespace fotolode {
class ImageItem;
class PhotoSource;
class ThumbnailDiskCache;
}  // namespace fotolode

namespace fotolode::ui {

// One photo wanted, with a number of the caller's (its row, say) handed back when it is ready,
// and whether its cell is on screen now (a caller that does not say means every one it asks for).
struct ThumbnailRequest {
  const ImageItem* item = nullptr;
  int tag = -1;
  bool onScreen = true;
};

// Decodes photos into thumbnails on a pool of worker threads and keeps them in a cache whose cost
// is the images' bytes, so memory stays within the budget however many photos pass by. The
// caller says which photos it wants, most wanted first; each new request replaces the queue, so
// photos that scrolled away are never decoded. Everything except the workers runs on the thread
// that owns the provider.
class ThumbnailProvider : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultBudgetBytes = qint64{256} * 1024 * 1024;
  // At most this many tiles of a request are read from disk on the caller's thread: a screen's
  // worth at the smallest cells, so the window's thread never waits long.
  static constexpr std::size_t kReadAtOnce = 400;
  // Helpers that read the screen's files from the disk cache beside the GUI thread, one for
  // every so many files.
  static constexpr std::size_t kDiskReadHelpers = 3;
  static constexpr std::size_t kFilesPerDiskReader = 12;

  explicit ThumbnailProvider(qint64 budgetBytes = kDefaultBudgetBytes, QObject* parent = nullptr);
  // Drops the queue and waits for the photos being decoded.
  ~ThumbnailProvider() override;

  // The longer side, in device pixels, of the thumbnails asked for from now on: exactly the
  // cell's, so that painting copies pixels instead of scaling them on every frame. A thumbnail
  // made for a larger edge serves a smaller one; only a larger edge decodes again.
  void setPixelEdge(int edge);
  int pixelEdge() const { return pixelEdge_; }

  // What is known of one photo; a ready image may be smaller than the current edge while a
  // larger one is on its way.
  Thumbnail thumbnail(const QString& uniquePath);

  // Replaces every queued request by these photos, skipping those already cached at the current
  // edge or being decoded: the photos on screen first, the cheapest of them first (kept on disk,
  // then stills that decode at a reduced scale, then HEICs and videos), then the rest in the
  // order asked. Tiles on screen that the disk keeps are read at once, on this thread (a bounded
  // number of small files), and are ready when this returns (one thumbnailsReady for them all).
  // Those off screen become work only as the workers get to them, so that a request costs what
  // its screen costs, however far ahead it asks. The items must stay alive until they are
  // decoded, the queue is cancelled or the provider goes.
  void request(const std::vector<ThumbnailRequest>& requests);
  void cancelAll();
  // Waits until every photo asked for is done and no worker runs (tests and benchmarks).
  void waitForDone();
  // The photos asked for and not taken by a worker yet (some may turn out to be cached already).
  int queuedCount() const;
  // At most this many photos decoded at once; one per core unless told.
  void setMaxWorkers(int workers);

  qint64 budgetBytes() const { return cache_.maxCost(); }
  // What the workers' decodes hold at once, together: photos' bytes in memory and decoders'
  // memory. A test may make them small before the first request.
  DecodeBudgets& decodeBudgets() { return *budgets_; }
  qint64 cachedBytes() const { return cache_.totalCost(); }
  // Forgets every thumbnail (a new backup brings new photos).
  void clear();
  // Keeps thumbnails on disk as well, between runs (none by default): a photo found there is read
  // instead of decoded, and those on screen are read before any photo that must be decoded. Never for
  // an encrypted backup, nor for photos whose catalogue gives no size and date to check them by.
  void setDiskCache(std::shared_ptr<ThumbnailDiskCache> cache);
  const std::shared_ptr<ThumbnailDiskCache>& diskCache() const { return disk_; }

 signals:
  // A thumbnail, or the broken state, is now in the cache.
  void thumbnailReady(const QString& uniquePath, int tag);
  // Several, read together from disk, are now in the cache: one signal, so that the grid draws
  // them in one go instead of once per tile.
  void thumbnailsReady(const QStringList& uniquePaths, const QList<int>& tags);
  // From a worker thread; delivered queued to the provider's own thread.
  void decoded(const QString& uniquePath, const QImage& image, int edge, int tag);

 private:
  struct Entry {
    QImage image;
    int edge = 0;
    bool broken = false;
  };

  void startWorkers();
  // Stores a thumbnail; true where the cache took it (a larger one already there stays).
  bool keep(const QString& uniquePath, const QImage& image, int edge);
  void store(const QString& uniquePath, const QImage& image, int edge, int tag);
  // Turns the next photos asked for off screen into work, as far as keeps every worker busy.
  void topUp();
  // The job of a photo, or none where it is cached at this edge or being decoded already.
  std::optional<ThumbnailJob> jobOf(const ThumbnailRequest& request, bool onScreen);
  // The tiles of the jobs at `positions` read from the disk cache, in that order; a null image
  // for one gone or damaged.
  static std::vector<QImage> readAllFromDisk(const std::deque<ThumbnailJob>& jobs,
                                             const std::vector<std::size_t>& positions);

  QCache<QString, Entry> cache_;
  int pixelEdge_ = 256;
  // The photos off screen of the last request that are not work yet, in the order asked.
  std::vector<ThumbnailRequest> pending_;
  std::size_t nextPending_ = 0;
  // Asked once per backup of a request, not per photo.
  const PhotoSource* lastSource_ = nullptr;
  bool lastMayKeep_ = false;
  std::shared_ptr<ThumbnailQueue> queue_;
  std::shared_ptr<ThumbnailDiskCache> disk_;
  // Shared with the workers, which may outlast a request but never the pool.
  std::shared_ptr<DecodeBudgets> budgets_;
  QThreadPool pool_;
};

}  // namespace fotolode::ui
