/*
 * Serves one photo from its record and its delegate: bytes are read through the delegate, each
 * extraction runs a newly made ExportPipeline, and the extension taken from the record's name
 * decides which pasteboard types are offered.
 */
#include "items/ImageItem.h"

#include "items/ExportPipeline.h"
#include "items/ItemMessages.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/SystemLog.h"

namespace fotolode {

std::string ImageItem::imageFileType() const {
  std::string name = fileName();
  std::size_t dot = name.rfind('.');
  // Only the last dot counts, and not as the first character: "a.b.JPG" gives "JPG", ".hidden"
  // gives an empty string.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::optional<Bytes> ImageItem::imageRepresentation() const {
  return delegate_->read(*record_);
}

Result<std::string, ExportError> ImageItem::extract(const std::filesystem::path& destination) const {
  return ExportPipeline().run(*this, destination);
}

Result<std::string, ExportError> ImageItem::extract(const std::filesystem::path& destination,
                                                    const ExportWriter& writer) const {
  return ExportPipeline(ExportOptions{}, writer).run(*this, destination);
}

Result<std::filesystem::path, ExportError> ImageItem::extractToTemporaryFolder() const {
  std::error_code failed;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(failed);
  // No pipeline has run yet, so this failure has to be described and logged here; the system's own
  // text becomes the argument of the wider message.
  if (failed) {
    ExportError error = ExportError::fromErrno(failed.value());
    error.describedAs(TranslatableText(item_messages::kNoTemporaryFolder, {error.text}));
    SystemLog::write(item_messages::kExtractFailed, {error.error, error.description});
    return error;
  }
  return extractToTemporaryFolder(temporary);
}

Result<std::filesystem::path, ExportError> ImageItem::extractToTemporaryFolder(
    const std::filesystem::path& parent) const {
  return ExportPipeline().runIntoPrivateFolder(*this, parent);
}

std::vector<PasteboardType> ImageItem::writableTypes() const {
  std::vector<PasteboardType> types{PasteboardType::FileUrl};
  std::string type = imageFileType();
  // The stored case is ignored: "beach.JPG" offers FileUrl then Jpeg, while "IMG_0002.HEIC" offers
  // FileUrl alone.
  if (CaseInsensitiveLookup::equalIgnoringCase(type, "jpg")) types.push_back(PasteboardType::Jpeg);
  else if (CaseInsensitiveLookup::equalIgnoringCase(type, "png")) types.push_back(PasteboardType::Png);
  return types;
}

}  // namespace fotolode
