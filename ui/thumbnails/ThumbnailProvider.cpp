#include "ui/thumbnails/ThumbnailProvider.h"

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/HelperThreads.h"
#include "platform/TextCase.h"
#include "platform/ThumbnailDiskCache.h"
#include "ui/thumbnails/BackupFileDevice.h"
#include "ui/thumbnails/ContentBytes.h"
#include "ui/thumbnails/ThumbnailDecoder.h"
#include "ui/thumbnails/ThumbnailQueue.h"

namespace fotolode::ui {

namespace {

// A broken photo keeps no image, but it must still count, or broken entries would never leave.
constexpr qint64 kBrokenEntryCost = 1024;
constexpr int kWorkerNiceness = 5;

qint64 costOf(const QImage& image) {
  return std::max<qint64>(image.sizeInBytes(), kBrokenEntryCost);
}

// Decoding is background work: a worker yields to the window's own thread, so that a screen full
// of decoding cells never delays a repaint or a scroll. Linux keeps the nice value per thread.
void yieldToTheWindow() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNiceness);
}

// The photo read from its own file as far as the decoder reads, where the backup keeps it in one;
// else its bytes in memory, which hold the largest share a photo may need until they are read and
// then only their own. The bytes live only for this decode; the cache keeps nothing but the small
// image.
QImage thumbnailOf(const ImageItem& item, int edge, DecodeBudgets& budgets, bool& decrypted) {
  MediaContent content = item.open();
  decrypted = std::holds_alternative<std::unique_ptr<ByteStream>>(content);
  if (item.record().kind == MediaKind::Video) {
    return ThumbnailDecoder::decodeVideo(std::move(content), item.record().size, edge, budgets.decodeBytes);
  }
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    BackupFileDevice device(std::move(*file));
    if (!device.open(QIODevice::ReadOnly)) return {};
    return ThumbnailDecoder::decode(device, edge, budgets);
  }
  ByteBudget::Lease held = budgets.encodedBytes.acquire(ThumbnailDecoder::kLargestEncodedBytes);
  std::optional<QByteArray> bytes = contentBytesInMemory(std::move(content), ThumbnailDecoder::kLargestEncodedBytes);
  if (!bytes || bytes->isEmpty()) return {};
  held.shrinkTo(bytes->size());
  return ThumbnailDecoder::decode(*bytes, edge, budgets.decodeBytes);
}

// The pixel layouts a cache file may hold, as its format tag.
constexpr std::uint32_t kOpaquePixels = 1;
constexpr std::uint32_t kPremultipliedPixels = 2;

QImage::Format qtFormatOf(std::uint32_t tag) {
  if (tag == kOpaquePixels) return QImage::Format_RGB32;
  if (tag == kPremultipliedPixels) return QImage::Format_ARGB32_Premultiplied;
  return QImage::Format_Invalid;
}

// A tile kept on disk is never larger than the edge it was made for, whatever its file says.
QImage readFromDisk(ThumbnailDiskCache& disk, const ThumbnailKey& key) {
  QImage image;
  const bool found = disk.read(key, [&](std::uint32_t width, std::uint32_t height, std::uint32_t tag) -> std::byte* {
    const QImage::Format format = qtFormatOf(tag);
    if (format == QImage::Format_Invalid || width > static_cast<std::uint32_t>(key.edge) ||
        height > static_cast<std::uint32_t>(key.edge)) {
      return nullptr;
    }
    image = QImage(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(width) * 4) return nullptr;
    return reinterpret_cast<std::byte*>(image.bits());
  });
  return found ? image : QImage();
}

void writeToDisk(ThumbnailDiskCache& disk, const ThumbnailKey& key, QImage image) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  }
  const std::uint32_t tag = image.format() == QImage::Format_RGB32 ? kOpaquePixels : kPremultipliedPixels;
  if (image.bytesPerLine() != qsizetype{image.width()} * 4) return;
  disk.write(key, static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), tag,
             reinterpret_cast<const std::byte*>(image.constBits()));
}

// How dear a thumbnail is to make, cheapest first: read from disk, a still that decodes at a
// reduced scale, then a HEIC (which may have no thumbnail of its own and decode whole) or a video.
int makingCostOf(const ImageItem& item, bool onDisk) {
  if (onDisk) return 0;
  if (item.record().kind == MediaKind::Video) return 2;
  const std::string type = upperCased(item.imageFileType());
  if (type == "HEIC" || type == "HEIF") return 2;
  return 1;
}

// Whether the backup of an item may keep thumbnails on disk: only one that is not encrypted.
bool backupMayKeepThumbnails(const ImageItem& item) {
  const auto* backup = dynamic_cast<const BackupModel*>(&item.delegate());
  // markedEncrypted(), not encrypted(): asked on the window's thread, it never waits for the lock
  // a load of the backup holds, and once the content is ready it is the decoder's own answer.
  return backup && !backup->markedEncrypted();
}

// The item's key on disk, where its catalogue gives the content's size and date, and never for a
// file with a key of its own.
std::optional<ThumbnailKey> diskKeyOf(const ImageItem& item, int edge) {
  const auto* backup = dynamic_cast<const BackupModel*>(&item.delegate());
  const MediaRecord& record = item.record();
  if (!backup || !record.size || !record.date) return std::nullopt;
  if (const auto* file = std::get_if<BackupFileBytes>(&record.access);
      file && file->storedKey && !file->storedKey->empty()) {
    return std::nullopt;
  }
  return ThumbnailKey{backup->path().string(), record.uniquePath, *record.size, *record.date, edge};
}

}  // namespace

ThumbnailProvider::ThumbnailProvider(qint64 budgetBytes, QObject* parent)
    : QObject(parent),
      cache_(budgetBytes),
      queue_(std::make_shared<ThumbnailQueue>()),
      budgets_(std::make_shared<DecodeBudgets>()) {
  // One core is left to the window's own thread: with a decoder on every core, scrolling waited
  // for the scheduler rather than for its own work.
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
  connect(this, &ThumbnailProvider::decoded, this, &ThumbnailProvider::store, Qt::QueuedConnection);
}

ThumbnailProvider::~ThumbnailProvider() {
  cancelAll();
  pool_.waitForDone();
}

void ThumbnailProvider::setPixelEdge(int edge) {
  pixelEdge_ = std::max(edge, 1);
}

Thumbnail ThumbnailProvider::thumbnail(const QString& uniquePath) {
  const Entry* entry = cache_.object(uniquePath);
  if (!entry) return {};
  if (entry->broken) return {ThumbnailState::Broken, {}};
  return {ThumbnailState::Ready, entry->image};
}

std::optional<ThumbnailJob> ThumbnailProvider::jobOf(const ThumbnailRequest& request, bool onScreen) {
  const ImageItem* item = request.item;
  if (!item) return std::nullopt;
  QString uniquePath = QString::fromStdString(item->imageUID());
  if (const Entry* entry = cache_.object(uniquePath); entry && (entry->broken || entry->edge >= pixelEdge_)) {
    return std::nullopt;
  }
  {
    std::lock_guard lock(queue_->mutex);
    if (auto running = queue_->inFlight.constFind(uniquePath);
        running != queue_->inFlight.cend() && running.value() >= pixelEdge_) {
      return std::nullopt;
    }
  }
  ThumbnailJob job{item, std::move(uniquePath), pixelEdge_, request.tag, nullptr, std::nullopt, 0, onScreen};
  if (disk_) {
    if (&item->delegate() != lastSource_) {
      lastSource_ = &item->delegate();
      lastMayKeep_ = backupMayKeepThumbnails(*item);
    }
    if (lastMayKeep_) job.diskKey = diskKeyOf(*item, pixelEdge_);
    if (job.diskKey) job.disk = disk_;
  }
  // Only the screen is ordered by cost; off it, the distance alone counts, and the worker
  // looks on disk anyway.
  if (onScreen) job.cost = makingCostOf(*item, job.diskKey && disk_->contains(*job.diskKey));
  return job;
}

void ThumbnailProvider::request(const std::vector<ThumbnailRequest>& requests) {
  lastSource_ = nullptr;
  std::deque<ThumbnailJob> jobs;
  pending_.clear();
  nextPending_ = 0;
  // Walked from the least wanted to the most wanted: looking a photo up marks it recently
  // used, so the cells on screen end up the last the cache would let go. Those off screen wait
  // as they were asked, to become work only once the workers get near them.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (!it->onScreen) {
      if (it->item) pending_.push_back(*it);
      continue;
    }
    if (auto job = jobOf(*it, true)) jobs.push_front(std::move(*job));
  }
  std::reverse(pending_.begin(), pending_.end());
  // The cheap tiles on screen first, then the dear ones on screen, each kind in the order asked,
  // then those off screen by their distance from it (the order asked): a screen that mixes kinds
  // fills with every tile on disk and every JPEG before the first HEIC or video holds a worker,
  // and no tile a few screens away comes before one on screen.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const ThumbnailJob& a, const ThumbnailJob& b) { return a.cost < b.cost; });
  // The tiles on screen that the disk keeps are read here and now: a worker would first have to
  // start, and its result wait for a turn of the loop, which costs more than the small read.
  std::vector<std::size_t> fromDisk;
  for (std::size_t position = 0; position < jobs.size() && fromDisk.size() < kReadAtOnce; ++position) {
    if (jobs[position].cost == 0 && jobs[position].disk) fromDisk.push_back(position);
  }
  const std::vector<QImage> read = readAllFromDisk(jobs, fromDisk);
  std::deque<ThumbnailJob> left;
  QStringList readPaths;
  QList<int> readTags;
  std::size_t readHere = 0;
  for (std::size_t position = 0; position < jobs.size(); ++position) {
    ThumbnailJob& job = jobs[position];
    if (readHere < fromDisk.size() && fromDisk[readHere] == position) {
      const QImage& image = read[readHere++];
      if (!image.isNull()) {
        if (keep(job.uniquePath, image, job.edge)) {
          readPaths.push_back(job.uniquePath);
          readTags.push_back(job.tag);
        }
        continue;
      }
      // Gone or damaged on disk: decoded instead, still ahead of the dear tiles on screen.
      job.cost = makingCostOf(*job.item, false);
    }
    left.push_back(std::move(job));
  }
  const bool screenDone = left.empty();
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs = std::move(left);
  }
  if (screenDone) {
    // The whole screen came from disk: what lies off it starts on the next turn of the loop, once
    // the screen is drawn, so that starting the workers never delays it.
    if (!pending_.empty()) QMetaObject::invokeMethod(this, &ThumbnailProvider::topUp, Qt::QueuedConnection);
  } else {
    topUp();
  }
  if (!readPaths.isEmpty()) emit thumbnailsReady(readPaths, readTags);
}

std::vector<QImage> ThumbnailProvider::readAllFromDisk(const std::deque<ThumbnailJob>& jobs,
                                                       const std::vector<std::size_t>& positions) {
  std::vector<QImage> images(positions.size());
  std::atomic<std::size_t> next{0};
  auto readSome = [&] {
    for (std::size_t i = next++; i < positions.size(); i = next++) {
      const ThumbnailJob& job = jobs[positions[i]];
      images[i] = readFromDisk(*job.disk, *job.diskKey);
    }
  };
  // A screen's files are read a few at once, this thread among the readers: each read waits on
  // opening and touching a file more than on copying it, and helpers too many would cost more to
  // start than they save.
  runWithHelpers(std::min<std::size_t>(kDiskReadHelpers, positions.size() / kFilesPerDiskReader), readSome);
  return images;
}

void ThumbnailProvider::topUp() {
  // Enough work queued that no worker waits for this thread to hand it more, however busy it is
  // between two results.
  const std::size_t enough = static_cast<std::size_t>(std::max(8, pool_.maxThreadCount() * 4));
  std::size_t queued = 0;
  {
    std::lock_guard lock(queue_->mutex);
    queued = queue_->jobs.size();
  }
  std::vector<ThumbnailJob> more;
  while (queued + more.size() < enough && nextPending_ < pending_.size()) {
    if (auto job = jobOf(pending_[nextPending_++], false)) more.push_back(std::move(*job));
  }
  if (nextPending_ == pending_.size()) {
    pending_.clear();
    nextPending_ = 0;
  }
  if (!more.empty()) {
    std::lock_guard lock(queue_->mutex);
    for (ThumbnailJob& job : more) queue_->jobs.push_back(std::move(job));
  }
  startWorkers();
}

void ThumbnailProvider::cancelAll() {
  pending_.clear();
  nextPending_ = 0;
  std::lock_guard lock(queue_->mutex);
  queue_->jobs.clear();
}

void ThumbnailProvider::waitForDone() {
  // The results are queued to this thread; delivering them hands the workers the next photos
  // asked for, until none is left.
  do {
    topUp();
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  } while (queuedCount() > 0);
  pool_.waitForDone();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int ThumbnailProvider::queuedCount() const {
  std::lock_guard lock(queue_->mutex);
  return static_cast<int>(queue_->jobs.size() + (pending_.size() - nextPending_));
}

void ThumbnailProvider::setMaxWorkers(int workers) {
  pool_.setMaxThreadCount(std::max(1, workers));
}

void ThumbnailProvider::clear() {
  cache_.clear();
}

void ThumbnailProvider::setDiskCache(std::shared_ptr<ThumbnailDiskCache> cache) {
  disk_ = std::move(cache);
}

void ThumbnailProvider::startWorkers() {
  std::lock_guard lock(queue_->mutex);
  const int wanted = std::min(pool_.maxThreadCount(), static_cast<int>(queue_->jobs.size()));
  for (; queue_->workers < wanted; ++queue_->workers) {
    // The provider outlives every worker: its destructor waits for the pool.
    pool_.start([queue = queue_, budgets = budgets_, provider = this] {
      yieldToTheWindow();
      for (;;) {
        ThumbnailJob job;
        {
          std::lock_guard workerLock(queue->mutex);
          if (queue->jobs.empty()) {
            --queue->workers;
            return;
          }
          job = std::move(queue->jobs.front());
          queue->jobs.pop_front();
          queue->inFlight.insert(job.uniquePath, job.edge);
        }
        QImage image;
        if (job.disk) image = readFromDisk(*job.disk, *job.diskKey);
        if (image.isNull()) {
          bool decrypted = false;
          image = thumbnailOf(*job.item, job.edge, *budgets, decrypted);
          if (job.disk && !decrypted && !image.isNull()) writeToDisk(*job.disk, *job.diskKey, image);
        }
        emit provider->decoded(job.uniquePath, image, job.edge, job.tag);
      }
    });
  }
}

bool ThumbnailProvider::keep(const QString& uniquePath, const QImage& image, int edge) {
  if (const Entry* existing = cache_.object(uniquePath); existing && !existing->broken && existing->edge > edge) {
    return false;
  }
  auto entry = std::make_unique<Entry>();
  entry->broken = image.isNull();
  entry->image = image;
  entry->edge = edge;
  const qint64 cost = costOf(image);
  cache_.insert(uniquePath, entry.release(), cost);
  return true;
}

void ThumbnailProvider::store(const QString& uniquePath, const QImage& image, int edge, int tag) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->inFlight.remove(uniquePath);
  }
  // Kept before the worker is handed more: a photo asked for again off screen meanwhile is then
  // found cached, not decoded a second time.
  const bool kept = keep(uniquePath, image, edge);
  topUp();
  if (kept) emit thumbnailReady(uniquePath, tag);
}

}  // namespace fotolode::ui
