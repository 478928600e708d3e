#pragma once

#include "items/ExportTransform.h"

namespace fotolode {

// Writes a HEIC still as a JPEG (HeicConversion) under the same stem ("IMG_0002.HEIC" ->
// "IMG_0002.JPG"), for programs and computers that cannot open HEIC. What is HEIC is read from
// the bytes, not the name. Videos, and stills of any other kind, leave as they are; a HEIC that
// cannot be converted leaves as it is too, with one log line, since its bytes are worth more
// than no photo at all.
class CompatibleStillStage final : public ExportTransform {
 public:
  Result<ExportPiece, ExportError> apply(const ImageItem& item, ExportPiece piece) const override;
};

}  // namespace fotolode
