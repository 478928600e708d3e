#pragma once

#include "items/ExportTransform.h"

namespace fotolode {

// Sorts the files of an item into DEST/2023/06/ by the month the item was taken, in the zone it
// was taken in where the phone's library kept it, else in this computer's zone. A Live Photo's
// video follows its still. An item with no date at all stays in the destination itself.
class MonthFolderStage final : public ExportTransform {
 public:
  Result<ExportPiece, ExportError> apply(const ImageItem& item, ExportPiece piece) const override;
};

}  // namespace fotolode
