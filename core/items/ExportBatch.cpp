#include "items/ExportBatch.h"

#include <cerrno>

#include "items/ImageItem.h"
#include "platform/OperationQueue.h"

namespace fotolode {

std::shared_ptr<ExportBatch> ExportBatch::create(ExportRequest request, ExportWriter writer) {
  return std::shared_ptr<ExportBatch>(new ExportBatch(std::move(request), writer));
}

std::shared_ptr<ExportBatch> ExportBatch::create(std::vector<const ImageItem*> items,
                                                 std::filesystem::path destination) {
  return create(ExportRequest{std::move(items), std::move(destination), {}});
}

std::shared_ptr<ExportBatch> ExportBatch::create(std::vector<const ImageItem*> items, std::filesystem::path destination,
                                                 ExportWriter writer) {
  return create(ExportRequest{std::move(items), std::move(destination), {}}, writer);
}

ExportBatch::ExportBatch(ExportRequest request, ExportWriter writer)
    : request_(std::move(request)),
      pipeline_(request_.options, writer),
      results_(request_.items.size(), ExportError{ExportFailure::Io, ECANCELED, "not exported"}),
      remaining_(request_.items.size()) {}

std::vector<std::string> ExportBatch::addTo(OperationQueue& queue, Finished onFinished) {
  onFinished_ = std::move(onFinished);
  std::vector<std::string> names;
  names.reserve(size());
  if (request_.items.empty()) {
    finished_ = true;
    if (onFinished_) onFinished_(*this);
    return names;
  }
  auto self = shared_from_this();
  for (std::size_t i = 0; i < request_.items.size(); ++i) {
    names.push_back(request_.items[i]->fileName());
    bool queued = queue.addOperation([self, i] {
      self->results_[i] = self->pipeline_.run(*self->request_.items[i], self->request_.destination);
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
  if (failureCount() < results_.size()) folderSyncError_ = pipeline_.writer().syncFolder(request_.destination);
  finished_ = true;
  if (onFinished_) onFinished_(*this);
}

std::size_t ExportBatch::failureCount() const {
  std::size_t failures = 0;
  for (const auto& result : results_) failures += result ? 0 : 1;
  return failures;
}

}  // namespace fotolode
