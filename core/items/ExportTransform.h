#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaContent.h"
#include "formats/MediaRecord.h"
#include "items/ExportError.h"
#include "items/ExportRequest.h"
#include "platform/Result.h"
#include "platform/TimePoint.h"

namespace fotolode {

class ImageItem;

// What is about to be written for one file of an item (the photo, or the video of a Live Photo
// that leaves with it): under which name and in which folder, which bytes, and which date the
// copy keeps.
struct ExportPiece {
  std::string fileName;
  MediaContent content;
  std::optional<TimePoint> date;
  // The record the bytes are of: the item's own, or its Live Photo video.
  const MediaRecord* record = nullptr;
  // The export's folder, for a stage that looks at what it holds already.
  std::filesystem::path destination;
  // Beneath the destination ("2023/06"); empty for the destination itself. Plain names only.
  std::filesystem::path subFolder;
  // Where a stage found these very bytes in the destination already: their path there, relative
  // to the destination. Nothing is written for the piece.
  std::optional<std::string> existing;
};

// One stage between a photo's bytes as the backup gives them and the writer: it takes what the
// stages before it made and gives what to write instead (other bytes, another name), or why the
// photo cannot be written. Stages run on the export's worker threads, several at once.
class ExportTransform {
 public:
  virtual ~ExportTransform() = default;
  virtual Result<ExportPiece, ExportError> apply(const ImageItem& item, ExportPiece piece) const = 0;
};

using ExportStages = std::vector<std::shared_ptr<const ExportTransform>>;

// The stages the options ask for, in the order they run: the edited rendering, the HEIC still as
// JPEG, the month's folder, and last the look for the same bytes already there, which must see
// the bytes and the name as they would be written. None for the default options, so every
// photo's bytes are written as they are stored.
ExportStages transformsFor(const ExportOptions& options);

}  // namespace fotolode
