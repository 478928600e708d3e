#pragma once

#include "items/ExportTransform.h"

namespace fotolode {

// Writes the edited rendering of an edited photo or video in place of its original, under the
// original's stem with the rendering's own extension ("IMG_0002.HEIC" edited as
// FullSizeRender.jpg -> "IMG_0002.JPG"), so the bytes and the name never disagree. A file that
// was never edited, or whose rendering the backup does not hold, leaves as its original.
class EditedRenderingStage final : public ExportTransform {
 public:
  Result<ExportPiece, ExportError> apply(const ImageItem& item, ExportPiece piece) const override;
};

}  // namespace fotolode
