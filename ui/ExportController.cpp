#include "ui/ExportController.h"

#include <algorithm>

#include "catalogue/BackupModel.h"
#include "items/ExportBatch.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"

namespace fotolode::ui {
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

std::vector<std::string> ExportController::exportItems(const std::vector<const ImageItem*>& items,
                                                       const std::filesystem::path& destination) {
  // A backup is only ever read: an export into a folder of its own would write into it. Asked once
  // per backup, not per photo: the check resolves the destination and each of its parents.
  std::vector<const BackupModel*> backups;
  for (const ImageItem* item : items) {
    const auto* backup = dynamic_cast<const BackupModel*>(&item->delegate());
    if (!backup || std::find(backups.begin(), backups.end(), backup) != backups.end()) continue;
    backups.push_back(backup);
    if (ExportDestination::refusal(destination, backup->path())) {
      emit refusedInsideBackup(backup->path());
      return {};
    }
  }
  auto batch = ExportBatch::create(ExportRequest{items, destination, {}});
  return batch->addTo(*queue_, [this](const ExportBatch& finished) {
    std::size_t failures = finished.failureCount();
    if (failures == 0) return;
    std::string reason;
    for (const auto& result : finished.results()) {
      if (!result) {
        reason = result.error().description;
        break;
      }
    }
    // Queued to this object: dropped if the controller is gone by the time the main thread gets there.
    QMetaObject::invokeMethod(
        this,
        [this, failures, total = finished.size(), where = finished.destination(), reason] {
          emit exportFailed(failures, total, where, reason);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace fotolode::ui
