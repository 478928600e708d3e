#include "items/ImageItem.h"

#include <cstdlib>

#include "formats/UniquePath.h"
#include "items/ItemMessages.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/SystemLog.h"

namespace fotolode {

std::string ImageItem::fileName() const { return std::string(lastPathComponent(path_)); }

std::string ImageItem::imageFileType() const {
  std::string name = fileName();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::optional<Bytes> ImageItem::imageRepresentation() const { return delegate_->imageDataForPath(path_); }

Result<std::string, ExportError> ImageItem::extract(const std::filesystem::path& destination) const {
  auto fail = [&](ExportError error) -> Result<std::string, ExportError> {
    SystemLog::write(item_messages::kExtractFailed, {0, error.description});
    return error;
  };
  auto bytes = imageRepresentation();
  if (!bytes) return fail(ExportError{"the backup holds no data for " + path_});
  auto written = ExportWriter::write(destination, fileName(), *bytes, delegate_->imageDateForPath(path_));
  if (!written) return fail(written.error());
  return written;
}

Result<std::filesystem::path, ExportError> ImageItem::extractToTemporaryFolder() const {
  std::string pattern = (std::filesystem::temp_directory_path() / "fotolode-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    ExportError error{"cannot make a temporary folder"};
    SystemLog::write(item_messages::kExtractFailed, {0, error.description});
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
