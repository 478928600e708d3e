#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/ExportWriter.h"
#include "platform/Result.h"

namespace fotolode {

class ImageItem;
class OperationQueue;

// One export: a set of photos into one folder, one operation per photo on a shared queue, so the
// window and the command line export with the same code and the queue's count covers every batch
// that runs. The batch lives until its last operation has run, whoever started it.
class ExportBatch : public std::enable_shared_from_this<ExportBatch> {
 public:
  using Finished = std::function<void(const ExportBatch&)>;

  static std::shared_ptr<ExportBatch> create(std::vector<const ImageItem*> items, std::filesystem::path destination);

  // Adds one operation per photo to `queue`, in order, and answers each photo's plain file name,
  // in the same order (a photo that must take a numbered name is still answered by its own).
  // `onFinished` runs once, on the thread of the last operation, after every result is in.
  std::vector<std::string> addTo(OperationQueue& queue, Finished onFinished = {});

  const std::filesystem::path& destination() const { return destination_; }
  std::size_t size() const { return items_.size(); }
  const std::vector<const ImageItem*>& items() const { return items_; }
  // Valid once the batch has finished: the name written for each photo, or why nothing was.
  const std::vector<Result<std::string, ExportError>>& results() const { return results_; }
  std::size_t failureCount() const;

 private:
  ExportBatch(std::vector<const ImageItem*> items, std::filesystem::path destination);
  void finishOne();

  std::vector<const ImageItem*> items_;
  std::filesystem::path destination_;
  std::vector<Result<std::string, ExportError>> results_;
  std::atomic<std::size_t> remaining_{0};
  Finished onFinished_;
};

}  // namespace fotolode
