/*
 * Replaces an edited item's content and extension, but only once its rendering has opened; each
 * earlier return passes the original on untouched.
 */
#include "items/EditedRenderingStage.h"

#include "items/FileNameParts.h"
#include "items/ImageItem.h"

namespace fotolode {

Result<ExportPiece, ExportError> EditedRenderingStage::apply(const ImageItem& item, ExportPiece piece) const {
  if (!piece.record || !piece.record->edited) return piece;
  const MediaRecord& rendering = *piece.record->edited;
  MediaContent content = item.delegate().open(rendering);
  if (std::holds_alternative<std::monostate>(content)) return piece;
  // The variant can hold a stream pointer that is null, which counts as no rendering.
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content); stream && !*stream) return piece;
  piece.content = std::move(content);
  piece.fileName = FileNameParts::withExtension(piece.fileName, FileNameParts::of(rendering.name).extension);
  return piece;
}

}  // namespace fotolode
