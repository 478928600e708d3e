#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <QHash>
#include <QString>

#include "platform/ThumbnailDiskCache.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

struct ThumbnailJob {
  const ImageItem* item = nullptr;
  QString uniquePath;
  int edge = 0;
  int tag = -1;
  // Where the thumbnail may be kept on disk, and under which key; none for an encrypted backup.
  std::shared_ptr<ThumbnailDiskCache> disk;
  std::optional<ThumbnailKey> diskKey;
  // How dear the thumbnail is to make; the cheapest on screen go first.
  int cost = 0;
  bool onScreen = true;
};

// The photos waiting for a worker, shared by the provider and its workers. The provider replaces
// the whole list when the view's wishes change; a worker takes the front one.
struct ThumbnailQueue {
  std::mutex mutex;
  std::deque<ThumbnailJob> jobs;
  // Photos a worker has taken and whose result has not reached the provider yet, with their edge.
  QHash<QString, int> inFlight;
  int workers = 0;
};

}  // namespace fotolode::ui
