#pragma once

#include "items/ExportTransform.h"

namespace fotolode {

// Finds a file's bytes in the destination already, under the name it would be written as or one
// of its numbered forms ("IMG_0002 3.HEIC"), and marks the piece as there, so an export that was
// interrupted can be run again without writing duplicates. Only identical bytes count: a file of
// that name holding anything else is left alone and the piece is written under a free name as
// usual. Runs last, so it sees the bytes and the name as they would be written.
class SkipExistingStage final : public ExportTransform {
 public:
  Result<ExportPiece, ExportError> apply(const ImageItem& item, ExportPiece piece) const override;
};

}  // namespace fotolode
