#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "items/ExportRequest.h"
#include "ui/ExportSummary.h"

namespace fotolode {
class ExportBatch;
class ImageItem;
class OperationQueue;
}  // namespace fotolode

namespace fotolode::ui {

// The exports of the window: the one queue they all share, one operation per photo, and what
// the window is told of them. Every export of the window, whether a command or a drop, goes
// through here. Main thread only; its signals come on the main thread.
class ExportController : public QObject {
  Q_OBJECT

 public:
  // How far the exports under way have come, over all of them: photos done of photos asked.
  struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
    bool operator==(const Progress&) const = default;
  };

  explicit ExportController(QObject* parent = nullptr);
  // Nothing more is reported; photos not begun are dropped, and those being written finish.
  ~ExportController() override;

  OperationQueue& queue() const { return *queue_; }
  // The photos queued or being written, of every export.
  std::size_t remaining() const;
  Progress progress() const;

  // Queues the request's export and answers the photos' plain file names at once, in their order.
  // A destination inside a backup of the photos is refused: nothing is queued, the answer is
  // empty and `refusedInsideBackup` names the backup.
  std::vector<std::string> exportRequest(ExportRequest request);
  // The same with no options.
  std::vector<std::string> exportItems(const std::vector<const ImageItem*>& items,
                                       const std::filesystem::path& destination);
  // Stops every export under way: what is written stays, nothing half-written keeps a name.
  void cancelAll();

 signals:
  void remainingChanged(std::size_t remaining);
  void refusedInsideBackup(const std::filesystem::path& backupFolder);
  // One export has ended, however it ended.
  void exportFinished(const fotolode::ui::ExportSummary& summary);

 private:
  void finished(const ExportBatch* batch, const ExportSummary& summary);

  std::unique_ptr<OperationQueue> queue_;
  std::vector<std::shared_ptr<ExportBatch>> running_;
};

}  // namespace fotolode::ui
