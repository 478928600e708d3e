#include "items/ImageItem.h"

#include <cerrno>
#include <cstdlib>

#include "formats/UniquePath.h"
#include "items/ItemMessages.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/SystemLog.h"

namespace fotolode {

std::string ImageItem::fileName() const {
  return std::string(lastPathComponent(path_));
}

std::string ImageItem::imageFileType() const {
  std::string name = fileName();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::optional<Bytes> ImageItem::imageRepresentation() const {
  return delegate_->imageDataForPath(path_);
}

Result<std::string, ExportError> ImageItem::extract(const std::filesystem::path& destination) const {
  return extract(destination, ExportWriter());
}

Result<std::string, ExportError> ImageItem::extract(const std::filesystem::path& destination,
                                                    const ExportWriter& writer) const {
  auto written = [&]() -> Result<std::string, ExportError> {
    std::optional<TimePoint> date = delegate_->imageDateForPath(path_);
    if (auto file = delegate_->imageFileForPath(path_)) return writer.write(destination, fileName(), *file, date);
    if (auto stream = delegate_->imageStreamForPath(path_)) return writer.write(destination, fileName(), *stream, date);
    auto bytes = imageRepresentation();
    if (!bytes) return ExportError::noBytes("the backup holds no data for " + path_);
    return writer.write(destination, fileName(), *bytes, date);
  }();
  // The system's error number, where the original printed the copy's result: 0 for every failure.
  if (!written) SystemLog::write(item_messages::kExtractFailed, {written.error().error, written.error().description});
  return written;
}

Result<std::filesystem::path, ExportError> ImageItem::extractToTemporaryFolder() const {
  std::error_code failed;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(failed);
  if (failed) {
    ExportError error = ExportError::fromErrno(failed.value());
    error.description = "no temporary folder: " + error.description;
    SystemLog::write(item_messages::kExtractFailed, {error.error, error.description});
    return error;
  }
  return extractToTemporaryFolder(temporary);
}

Result<std::filesystem::path, ExportError> ImageItem::extractToTemporaryFolder(
    const std::filesystem::path& parent) const {
  std::string pattern = (parent / "fotolode-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    ExportError error = ExportError::fromErrno(errno);
    error.description = "cannot make a temporary folder: " + error.description;
    SystemLog::write(item_messages::kExtractFailed, {error.error, error.description});
    return error;
  }
  std::filesystem::path folder = pattern;
  auto written = extract(folder);
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);
    return written.error();
  }
  return folder / *written;
}

std::vector<PasteboardType> ImageItem::writableTypes() const {
  std::vector<PasteboardType> types{PasteboardType::FileUrl};
  std::string type = imageFileType();
  if (CaseInsensitiveLookup::equalIgnoringCase(type, "jpg")) types.push_back(PasteboardType::Jpeg);
  else if (CaseInsensitiveLookup::equalIgnoringCase(type, "png")) types.push_back(PasteboardType::Png);
  return types;
}

}  // namespace fotolode
