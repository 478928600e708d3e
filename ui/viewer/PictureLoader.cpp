#include "ui/viewer/PictureLoader.h"

#include <algorithm>
#include <utility>

#include <QMetaObject>
#include <QPointer>

namespace fotolode::ui {

namespace {

// The shown picture and one on each side; a fourth lets the next step start at once.
constexpr int kDecodeThreads = 3;

}  // namespace

PictureLoader::PictureLoader(Decode decode, QObject* parent) : QObject(parent), decode_(std::move(decode)) {
  pool_.setMaxThreadCount(kDecodeThreads);
}

PictureLoader::~PictureLoader() {
  waitForDecodes();
}

void PictureLoader::waitForDecodes() {
  pool_.clear();
  pool_.waitForDone();
}

void PictureLoader::reset(std::function<const ImageItem*(std::size_t)> itemAt, std::filesystem::path backupFolder) {
  // Decodes already queued for the items before are not started at all.
  pool_.clear();
  ++generation_;
  itemAt_ = std::move(itemAt);
  backupFolder_ = std::move(backupFolder);
  kept_.clear();
  pending_.clear();
  wanted_.clear();
  // The workers of the items before see a list of their own, which no longer changes.
  shared_ = std::make_shared<Wanted>();
}

void PictureLoader::want(const std::vector<std::size_t>& itemIndexes, int edge) {
  if (edge != edge_) {
    // Pictures of another size are decoded again, at the new one.
    kept_.clear();
    edge_ = edge;
  }
  wanted_ = itemIndexes;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->indexes = wanted_;
  }
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (std::find(wanted_.begin(), wanted_.end(), it->first) == wanted_.end()) it = kept_.erase(it);
    else ++it;
  }
  if (!itemAt_) return;
  for (std::size_t index : wanted_) {
    if (kept_.count(index) || pending_.count(index)) continue;
    const ImageItem* item = itemAt_(index);
    if (!item) continue;
    pending_.insert(index);
    QPointer<PictureLoader> self(this);
    const std::uint64_t generation = generation_;
    // The item outlives the decode: the backup keeps its items for the run, and this loader waits
    // for its workers before it goes. The answer is handed to the main thread.
    pool_.start([self, decode = decode_, item, index, edge, generation, folder = backupFolder_, wanted = shared_] {
      std::optional<ViewerPicture> picture;
      if (wanted->contains(index)) picture = decode(*item, edge, folder);
      QMetaObject::invokeMethod(
          self.data(),
          [self, index, edge, generation, picture = std::move(picture)]() mutable {
            if (self) self->arrived(generation, index, edge, std::move(picture));
          },
          Qt::QueuedConnection);
    });
  }
}

const ViewerPicture* PictureLoader::picture(std::size_t itemIndex) const {
  auto found = kept_.find(itemIndex);
  return found == kept_.end() ? nullptr : &found->second;
}

void PictureLoader::arrived(std::uint64_t generation, std::size_t itemIndex, int edge,
                            std::optional<ViewerPicture> picture) {
  if (generation != generation_) {
    ++dropped_;
    return;
  }
  pending_.erase(itemIndex);
  if (!picture || edge != edge_ || std::find(wanted_.begin(), wanted_.end(), itemIndex) == wanted_.end()) {
    ++dropped_;
    // Skipped while it was not wanted, and wanted again since: decoded now after all.
    if (!picture && edge == edge_ && std::find(wanted_.begin(), wanted_.end(), itemIndex) != wanted_.end()) {
      want(std::vector<std::size_t>(wanted_), edge_);
    }
    return;
  }
  kept_.insert_or_assign(itemIndex, std::move(*picture));
  emit pictureReady(itemIndex);
}

}  // namespace fotolode::ui
