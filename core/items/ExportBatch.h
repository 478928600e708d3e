#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "items/ExportPipeline.h"
#include "items/ExportRequest.h"
#include "items/ExportWriter.h"
#include "items/ExportedItem.h"
#include "platform/Result.h"

namespace fotolode {

class ImageItem;
class OperationQueue;

// One export: a set of photos into one folder, one operation per photo on a shared queue, so the
// window and the command line export with the same code and the queue's count covers every batch
// that runs. The batch lives until its last operation has run, whoever started it.
//
// Each photo's bytes reach the disk before the photo gets its name; when the last operation has
// run, the batch writes the names of each folder it wrote into to the disk once (the month
// folders it made, and the destination that holds them), so that after a power cut a photo is
// there whole or not at all.
//
// The photos start in the request's order (the queue runs its operations first in, first out),
// so a disk that fills up keeps the first of them. Once one photo finds the disk full, the photos
// not yet started are not tried: each fails for the same reason. A batch can be stopped: the
// photos written stay, those not yet named are not written, and nothing half-written keeps a name.
class ExportBatch : public std::enable_shared_from_this<ExportBatch> {
 public:
  using Finished = std::function<void(const ExportBatch&)>;

  // With a writer of the caller's choosing (tests, other file systems).
  static std::shared_ptr<ExportBatch> create(ExportRequest request, ExportWriter writer = ExportWriter());
  // A request with no options.
  static std::shared_ptr<ExportBatch> create(std::vector<const ImageItem*> items, std::filesystem::path destination);
  static std::shared_ptr<ExportBatch> create(std::vector<const ImageItem*> items, std::filesystem::path destination,
                                             ExportWriter writer);

  // Adds one operation per photo to `queue`, in order, and answers each photo's plain file name,
  // in the same order (a photo that must take a numbered name is still answered by its own).
  // `onFinished` runs once, on the thread of the last operation, after every result is in and the
  // folder's names are on the disk.
  std::vector<std::string> addTo(OperationQueue& queue, Finished onFinished = {});

  // Stops the batch, from any thread: photos not yet begun are not written, those being written
  // stop before they are named (a Live Photo named already is finished with its video), and each
  // photo not written answers ExportError::cancelled(). The batch still finishes as usual.
  void cancel();
  bool cancelled() const { return stop_.stop_requested(); }

  const ExportRequest& request() const { return request_; }
  const std::filesystem::path& destination() const { return request_.destination; }
  std::size_t size() const { return request_.items.size(); }
  const std::vector<const ImageItem*>& items() const { return request_.items; }
  // The photos of this batch not yet written or failed; falls to 0 as the operations run.
  std::size_t remaining() const { return remaining_.load(); }
  // True once every photo is done and the folder's names are on the disk.
  bool finished() const { return finished_.load(); }
  // Valid once the batch has finished: the name written for each photo (relative to the
  // destination: "2023/06/IMG_0001.JPG" where sorted by month), or why nothing was.
  const std::vector<Result<std::string, ExportError>>& results() const { return results_; }
  // Valid once the batch has finished: every file of each item (a Live Photo's video too), and
  // whether it was skipped as there already; or why nothing was written.
  const std::vector<Result<ExportedItem, ExportError>>& outcomes() const { return outcomes_; }
  std::size_t failureCount() const;
  // The items the destination held already (ExportOptions::skipExisting), written again nowhere.
  std::size_t skippedCount() const;
  // Valid once the batch has finished: the photos written, and those left out by a stop
  // (counted among the failures too).
  std::size_t writtenCount() const;
  std::size_t cancelledCount() const;
  // The full disk that stopped the photos not yet begun, once one photo found it.
  std::optional<ExportError> diskFull() const;
  // Valid once the batch has finished: why the folder's names may not have reached the disk,
  // when that failed; the photos then stand written but may not survive a power cut.
  const std::optional<ExportError>& folderSyncError() const { return folderSyncError_; }

 private:
  ExportBatch(ExportRequest request, ExportWriter writer);
  void finishOne();
  void exportOne(std::size_t index);

  ExportRequest request_;
  ExportPipeline pipeline_;
  std::vector<Result<std::string, ExportError>> results_;
  std::vector<Result<ExportedItem, ExportError>> outcomes_;
  std::optional<ExportError> folderSyncError_;
  std::atomic<std::size_t> remaining_{0};
  std::atomic<bool> finished_{false};
  std::stop_source stop_;
  mutable std::mutex diskFullMutex_;
  std::optional<ExportError> diskFull_;
  Finished onFinished_;
};

}  // namespace fotolode
