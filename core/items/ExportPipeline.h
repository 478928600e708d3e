#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "items/ExportError.h"
#include "items/ExportRequest.h"
#include "items/ExportTransform.h"
#include "items/ExportWriter.h"
#include "items/ExportedItem.h"
#include "platform/Result.h"

namespace fotolode {

class ImageItem;

// The one way a photo leaves a backup: its bytes opened as the layout keeps them, then each stage
// of the request's options, then the writer, which never replaces a file. A file or a stream is
// written in pieces, so memory does not grow with the photo. Shared by every thread of an export.
class ExportPipeline {
 public:
  explicit ExportPipeline(const ExportOptions& options = {}, ExportWriter writer = ExportWriter());
  // With stages of the caller's choosing (tests, and each new option's own stage).
  ExportPipeline(ExportStages stages, ExportWriter writer);

  // Writes the item into `folder` under its own name, or the first free numbered name; a Live
  // Photo's video goes beside its still under the same number. Each file keeps the time the item
  // was taken, or the catalogue's date where that is not known. Logs the failure line, with the
  // system's error number, when nothing was written. The files written or found already, or why
  // nothing was.
  //
  // A stop asked through `stop` is heard before the bytes are opened, between the stages and by
  // the writer (see ExportWriter::writeTogether): the item is then not written at all, nothing it
  // staged is left, and the answer is ExportError::cancelled().
  Result<ExportedItem, ExportError> exportItem(const ImageItem& item, const std::filesystem::path& folder,
                                               std::stop_token stop = {}) const;
  // The same, answering only the item's own file, relative to `folder`.
  Result<std::string, ExportError> run(const ImageItem& item, const std::filesystem::path& folder) const;
  // The same into a private folder of its own (mode 0700) made beneath `parent`, for a clipboard
  // or a drag that wants a file; the path written. The folder goes again when nothing was.
  Result<std::filesystem::path, ExportError> runIntoPrivateFolder(const ImageItem& item,
                                                                  const std::filesystem::path& parent) const;

  const ExportWriter& writer() const { return writer_; }

 private:
  ExportStages stages_;
  ExportWriter writer_;
};

}  // namespace fotolode
