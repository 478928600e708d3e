#include "items/ExportBatch.h"

#include <cerrno>
#include <functional>
#include <set>

#include "items/ImageItem.h"
#include "platform/OperationQueue.h"

namespace fotolode {

// The batch must be owned by a shared_ptr before addTo() runs, because that calls
// shared_from_this().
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
      results_(request_.items.size(), ExportError::cancelled()),
      outcomes_(request_.items.size(), ExportError::cancelled()),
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
      self->exportOne(i);
      self->finishOne();
    });
    // A queue that is being destroyed takes no more work: the photo stays "not exported", and the
    // batch still finishes, so whoever waits for it is told.
    if (!queued) finishOne();
  }
  return names;
}

void ExportBatch::exportOne(std::size_t index) {
  auto& outcome = outcomes_[index];
  if (auto full = diskFull()) {
    // Every later photo would find the disk as full, and trying each would only take time.
    outcome = *full;
  } else {
    outcome = pipeline_.exportItem(*request_.items[index], request_.destination, stop_.get_token());
    if (!outcome && outcome.error().kind == ExportFailure::NoSpace) {
      std::lock_guard lock(diskFullMutex_);
      if (!diskFull_) diskFull_ = outcome.error();
    }
  }
  if (outcome) results_[index] = outcome->files.front();
  else results_[index] = outcome.error();
}

void ExportBatch::cancel() {
  stop_.request_stop();
}

std::optional<ExportError> ExportBatch::diskFull() const {
  std::lock_guard lock(diskFullMutex_);
  return diskFull_;
}

void ExportBatch::finishOne() {
  // fetch_sub returns the value before the subtraction: with three items the calls see 3, 2 and 1,
  // and only the one that sees 1 goes on.
  if (remaining_.fetch_sub(1) != 1) return;
  // If every item failed, no folder is synced.
  if (failureCount() < results_.size()) {
    // The folders' own names before the destination's, which holds the first of them.
    std::set<std::filesystem::path, std::greater<>> folders;
    for (const auto& outcome : outcomes_) {
      if (!outcome || outcome->skipped) continue;
      for (const std::string& file : outcome->files) {
        // For "a/b/x.jpg" this adds "a/b" and "a"; the descending order syncs "a/b" first.
        for (auto folder = std::filesystem::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
          folders.insert(folder);
      }
    }
    for (const auto& folder : folders) {
      auto failed = pipeline_.writer().syncFolder(request_.destination / folder);
      // The first error is kept, and the remaining folders are still synced.
      if (failed && !folderSyncError_) folderSyncError_ = failed;
    }
    auto failed = pipeline_.writer().syncFolder(request_.destination);
    if (failed && !folderSyncError_) folderSyncError_ = failed;
  }
  // Set before the callback, so that it sees a finished batch.
  finished_ = true;
  if (onFinished_) onFinished_(*this);
}

std::size_t ExportBatch::skippedCount() const {
  std::size_t skipped = 0;
  for (const auto& outcome : outcomes_) skipped += outcome && outcome->skipped ? 1 : 0;
  return skipped;
}

std::size_t ExportBatch::writtenCount() const {
  std::size_t written = 0;
  for (const auto& outcome : outcomes_) written += outcome && !outcome->skipped ? 1 : 0;
  return written;
}

std::size_t ExportBatch::cancelledCount() const {
  std::size_t cancelled = 0;
  for (const auto& result : results_) cancelled += !result && result.error().isCancellation() ? 1 : 0;
  return cancelled;
}

// Until the batch finishes, items still waiting are counted here too.
std::size_t ExportBatch::failureCount() const {
  std::size_t failures = 0;
  for (const auto& result : results_) failures += result ? 0 : 1;
  return failures;
}

}  // namespace fotolode
