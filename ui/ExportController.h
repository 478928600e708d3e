#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

namespace fotolode {
class ImageItem;
class OperationQueue;
}  // namespace fotolode

namespace fotolode::ui {

// The exports of the window: the one queue they all share, one operation per photo, and what
// the window is told of them. Every export of the window, whether a command or a drop, goes
// through here. Its signals come on the main thread.
class ExportController : public QObject {
  Q_OBJECT

 public:
  explicit ExportController(QObject* parent = nullptr);
  // Nothing more is reported; photos not begun are dropped, and those being written finish.
  ~ExportController() override;

  OperationQueue& queue() const { return *queue_; }
  // The photos queued or being written, of every export.
  std::size_t remaining() const;

  // Queues the photos' export into `destination` and answers their plain file names at once, in
  // their order. A destination inside a backup of the photos is refused: nothing is queued, the
  // answer is empty and `refusedInsideBackup` names the backup.
  std::vector<std::string> exportItems(const std::vector<const ImageItem*>& items,
                                       const std::filesystem::path& destination);

 signals:
  void remainingChanged(std::size_t remaining);
  void refusedInsideBackup(const std::filesystem::path& backupFolder);
  // An export ended with photos not written; `reason` is the first photo's.
  void exportFailed(std::size_t failures, std::size_t total, const std::filesystem::path& destination,
                    const std::string& reason);

 private:
  std::unique_ptr<OperationQueue> queue_;
};

}  // namespace fotolode::ui
