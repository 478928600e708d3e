#include "formats/BackupFileModel.h"

#include "catalogue/UniquePath.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {

const std::string& BackupFileModel::uniquePath() const {
  if (!uniquePath_) uniquePath_ = fotolode::uniquePath(backupFolder_, path_);
  return *uniquePath_;
}

bool BackupFileModel::hasPhotoExtension(std::string_view devicePath) {
  std::size_t dot = devicePath.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = devicePath.substr(dot + 1);
  return CaseInsensitiveLookup::equalIgnoringCase(extension, "jpg") ||
         CaseInsensitiveLookup::equalIgnoringCase(extension, "png");
}

}  // namespace fotolode
