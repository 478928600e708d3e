#include "items/CompatibleStillStage.h"

#include "items/FileNameParts.h"
#include "items/HeicConversion.h"
#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

constexpr std::size_t kPrefix = 12;

// Whether the content begins as a HEIC does, reading no more than its first bytes where it can.
bool looksLikeHeic(MediaContent& content) {
  if (auto* bytes = std::get_if<Bytes>(&content)) return HeicConversion::isHeic(*bytes);
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto prefix = file->readPrefix(kPrefix);
    return prefix && HeicConversion::isHeic(*prefix);
  }
  // A stream shows its first bytes only by being read: read it whole, and keep what was read.
  auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content);
  if (!stream || !*stream) return false;
  auto whole = wholeBytes(std::move(content));
  content = whole ? MediaContent(std::move(*whole)) : MediaContent();
  auto* bytes = std::get_if<Bytes>(&content);
  return bytes && HeicConversion::isHeic(*bytes);
}

}  // namespace

Result<ExportPiece, ExportError> CompatibleStillStage::apply(const ImageItem& item, ExportPiece piece) const {
  if (!piece.record || piece.record->kind != MediaKind::Photo || !looksLikeHeic(piece.content)) return piece;
  auto heic = wholeBytes(std::move(piece.content));
  if (!heic) return ExportError::noBytes(TranslatableText(item_messages::kNoDataFor, {item.path()}));
  auto jpeg = HeicConversion::toJpeg(*heic);
  if (!jpeg) {
    SystemLog::write(item_messages::kNotConverted, {piece.fileName, jpeg.error()});
    piece.content = std::move(*heic);
    return piece;
  }
  piece.content = std::move(*jpeg);
  piece.fileName = FileNameParts::withExtension(piece.fileName, "jpg");
  return piece;
}

}  // namespace fotolode
