#include "ui/thumbnails/ThumbnailProvider.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>

#include "items/ImageItem.h"
#include "ui/thumbnails/BackupFileDevice.h"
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

// The bytes of a photo that has no file of its own to read from (one decrypted on the way, or
// kept inside a larger file), at most `largest` of them: none beyond.
std::optional<QByteArray> bytesInMemory(MediaContent content, qint64 largest) {
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    QByteArray bytes;
    for (;;) {
      auto piece = (*stream)->next();
      if (!piece) return std::nullopt;
      if (piece->empty()) return bytes;
      if (bytes.size() + static_cast<qint64>(piece->size()) > largest) return std::nullopt;
      bytes.append(reinterpret_cast<const char*>(piece->data()), static_cast<qsizetype>(piece->size()));
    }
  }
  auto* bytes = std::get_if<Bytes>(&content);
  if (!bytes || static_cast<std::uint64_t>(bytes->size()) > static_cast<std::uint64_t>(largest)) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

// The photo read from its own file as far as the decoder reads, where the backup keeps it in one;
// else its bytes in memory, which hold the largest share a photo may need until they are read and
// then only their own. The bytes live only for this decode; the cache keeps nothing but the small
// image.
QImage thumbnailOf(const ImageItem& item, int edge, DecodeBudgets& budgets) {
  MediaContent content = item.open();
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    BackupFileDevice device(std::move(*file));
    if (!device.open(QIODevice::ReadOnly)) return {};
    return ThumbnailDecoder::decode(device, edge, budgets);
  }
  ByteBudget::Lease held = budgets.encodedBytes.acquire(ThumbnailDecoder::kLargestEncodedBytes);
  std::optional<QByteArray> bytes = bytesInMemory(std::move(content), ThumbnailDecoder::kLargestEncodedBytes);
  if (!bytes || bytes->isEmpty()) return {};
  held.shrinkTo(bytes->size());
  return ThumbnailDecoder::decode(*bytes, edge, budgets.decodeBytes);
}

}  // namespace

ThumbnailProvider::ThumbnailProvider(qint64 budgetBytes, QObject* parent)
    : QObject(parent),
      cache_(budgetBytes),
      queue_(std::make_shared<ThumbnailQueue>()),
      budgets_(std::make_shared<DecodeBudgets>()) {
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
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

void ThumbnailProvider::request(const std::vector<ThumbnailRequest>& requests) {
  std::deque<ThumbnailJob> jobs;
  {
    std::lock_guard lock(queue_->mutex);
    // Walked from the least wanted to the most wanted: looking a photo up marks it recently
    // used, so the cells on screen end up the last the cache would let go.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      const ImageItem* item = it->item;
      if (!item) continue;
      QString uniquePath = QString::fromStdString(item->imageUID());
      if (const Entry* entry = cache_.object(uniquePath); entry && (entry->broken || entry->edge >= pixelEdge_)) {
        continue;
      }
      if (auto running = queue_->inFlight.constFind(uniquePath);
          running != queue_->inFlight.cend() && running.value() >= pixelEdge_) {
        continue;
      }
      jobs.push_front({item, std::move(uniquePath), pixelEdge_, it->tag});
    }
    queue_->jobs = std::move(jobs);
  }
  startWorkers();
}

void ThumbnailProvider::cancelAll() {
  std::lock_guard lock(queue_->mutex);
  queue_->jobs.clear();
}

void ThumbnailProvider::waitForDone() {
  pool_.waitForDone();
  // The results are queued to this thread; deliver them now.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int ThumbnailProvider::queuedCount() const {
  std::lock_guard lock(queue_->mutex);
  return static_cast<int>(queue_->jobs.size());
}

void ThumbnailProvider::setMaxWorkers(int workers) {
  pool_.setMaxThreadCount(std::max(1, workers));
}

void ThumbnailProvider::clear() {
  cache_.clear();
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
        QImage image = thumbnailOf(*job.item, job.edge, *budgets);
        emit provider->decoded(job.uniquePath, image, job.edge, job.tag);
      }
    });
  }
}

void ThumbnailProvider::store(const QString& uniquePath, const QImage& image, int edge, int tag) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->inFlight.remove(uniquePath);
  }
  if (const Entry* existing = cache_.object(uniquePath); existing && !existing->broken && existing->edge > edge) {
    return;
  }
  auto entry = std::make_unique<Entry>();
  entry->broken = image.isNull();
  entry->image = image;
  entry->edge = edge;
  const qint64 cost = costOf(image);
  cache_.insert(uniquePath, entry.release(), cost);
  emit thumbnailReady(uniquePath, tag);
}

}  // namespace fotolode::ui
