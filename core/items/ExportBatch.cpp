#include "items/ExportBatch.h"

#include <cerrno>

#include "items/ImageItem.h"
#include "platform/OperationQueue.h"

namespace fotolode {

std::shared_ptr<ExportBatch> ExportBatch::create(std::vector<const ImageItem*> items,
                                                 std::filesystem::path destination) {
  return create(std::move(items), std::move(destination), ExportWriter());
}

std::shared_ptr<ExportBatch> ExportBatch::create(std::vector<const ImageItem*> items, std::filesystem::path destination,
                                                 ExportWriter writer) {
  return std::shared_ptr<ExportBatch>(new ExportBatch(std::move(items), std::move(destination), writer));
}

ExportBatch::ExportBatch(std::vector<const ImageItem*> items, std::filesystem::path destination, ExportWriter writer)
    : items_(std::move(items)),
      destination_(std::move(destination)),
      writer_(writer),
      results_(items_.size(), ExportError{ExportFailure::Io, ECANCELED, "not exported"}),
      remaining_(items_.size()) {}

std::vector<std::string> ExportBatch::addTo(OperationQueue& queue, Finished onFinished) {
  onFinished_ = std::move(onFinished);
  std::vector<std::string> names;
  names.reserve(items_.size());
  if (items_.empty()) {
    finished_ = true;
    if (onFinished_) onFinished_(*this);
    return names;
  }
  auto self = shared_from_this();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    names.push_back(items_[i]->fileName());
    bool queued = queue.addOperation([self, i] {
      self->results_[i] = self->items_[i]->extract(self->destination_, self->writer_);
      self->finishOne();
    });
    // A queue that is being destroyed takes no more work: the photo stays "not exported", and the
    // batch still finishes, so whoever waits for it is told.
    if (!queued) finishOne();
  }
  return names;
}

void ExportBatch::finishOne() {
  if (remaining_.fetch_sub(1) != 1) return;
  if (failureCount() < results_.size()) folderSyncError_ = writer_.syncFolder(destination_);
  finished_ = true;
  if (onFinished_) onFinished_(*this);
}

std::size_t ExportBatch::failureCount() const {
  std::size_t failures = 0;
  for (const auto& result : results_) failures += result ? 0 : 1;
  return failures;
}

}  // namespace fotolode
