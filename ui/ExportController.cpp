#include "ui/ExportController.h"

#include <algorithm>
#include <system_error>

#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {
namespace {

// A photo the backup gives no bytes for, whose backup folder is gone altogether (a drive that
// went away): the folder is the reason, not the backup.
bool backupFolderGone(const ExportBatch& batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const auto& result = batch.results()[i];
    if (result || result.error().isCancellation()) continue;
    if (result.error().kind != ExportFailure::NoBytes) return false;
    const auto* backup = dynamic_cast<const BackupModel*>(&batch.items()[i]->delegate());
    if (!backup) return false;
    std::error_code error;
    return !std::filesystem::is_directory(backup->path(), error);
  }
  return false;
}

}  // namespace

ExportController::ExportController(QObject* parent) : QObject(parent), queue_(std::make_unique<OperationQueue>()) {
  // The count is read again on the main thread, so the texts come in order and the last one
  // reflects the queue as it is.
  queue_->setChangeCallback([this](std::size_t) {
    QMetaObject::invokeMethod(
        this, [this] { emit remainingChanged(remaining()); }, Qt::QueuedConnection);
  });
}

ExportController::~ExportController() {
  queue_->setChangeCallback({});
  queue_.reset();
}

std::size_t ExportController::remaining() const {
  return queue_->operationCount();
}

ExportController::Progress ExportController::progress() const {
  Progress progress;
  for (const auto& batch : running_) {
    progress.total += batch->size();
    progress.done += batch->size() - batch->remaining();
  }
  return progress;
}

std::vector<std::string> ExportController::exportItems(const std::vector<const ImageItem*>& items,
                                                       const std::filesystem::path& destination) {
  return exportRequest(ExportRequest{items, destination, {}});
}

std::vector<std::string> ExportController::exportRequest(ExportRequest request) {
  // A backup is only ever read: an export into a folder of its own would write into it. Asked once
  // per backup, not per photo: the check resolves the destination and each of its parents.
  std::vector<const BackupModel*> backups;
  for (const ImageItem* item : request.items) {
    const auto* backup = dynamic_cast<const BackupModel*>(&item->delegate());
    if (!backup || std::find(backups.begin(), backups.end(), backup) != backups.end()) continue;
    backups.push_back(backup);
    if (ExportDestination::refusal(request.destination, backup->path())) {
      emit refusedInsideBackup(backup->path());
      return {};
    }
  }
  auto batch = ExportBatch::create(std::move(request));
  if (batch->size() != 0) running_.push_back(batch);
  return batch->addTo(*queue_, [this](const ExportBatch& done) {
    if (done.size() == 0) return;
    ExportSummary summary = ExportSummary::of(done);
    if (summary.failed != 0 && backupFolderGone(done)) summary.reason = TranslatableText(texts::kBackupFolderGone);
    // Queued to this object: dropped if the controller is gone by the time the main thread gets there.
    QMetaObject::invokeMethod(
        this, [this, batch = &done, summary] { finished(batch, summary); }, Qt::QueuedConnection);
  });
}

void ExportController::finished(const ExportBatch* batch, const ExportSummary& summary) {
  auto found = std::find_if(running_.begin(), running_.end(), [&](const auto& held) { return held.get() == batch; });
  if (found != running_.end()) running_.erase(found);
  emit remainingChanged(remaining());
  emit exportFinished(summary);
}

void ExportController::cancelAll() {
  for (const auto& batch : running_) batch->cancel();
}

}  // namespace fotolode::ui
