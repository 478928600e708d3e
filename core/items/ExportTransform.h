#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaContent.h"
#include "items/ExportError.h"
#include "items/ExportRequest.h"
#include "platform/Result.h"
#include "platform/TimePoint.h"

namespace fotolode {

class ImageItem;

// What is about to be written for one photo: under which name, which bytes, and which date the
// copy keeps.
struct ExportPiece {
  std::string fileName;
  MediaContent content;
  std::optional<TimePoint> date;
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

// The stages the options ask for, in the order they run; none today, so every photo's bytes are
// written as they are stored.
ExportStages transformsFor(const ExportOptions& options);

}  // namespace fotolode
