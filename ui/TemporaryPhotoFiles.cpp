#include "ui/TemporaryPhotoFiles.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "items/ImageItem.h"

namespace fotolode::ui {

TemporaryPhotoFiles::~TemporaryPhotoFiles() {
  if (!folder_) return;
  // Links inside are removed as links; nothing outside the folder is touched.
  std::error_code ignored;
  std::filesystem::remove_all(*folder_, ignored);
}

bool TemporaryPhotoFiles::makeFolder() {
  if (folder_) return true;
  std::error_code failed;
  std::filesystem::path parent = parent_ ? *parent_ : std::filesystem::temp_directory_path(failed);
  if (failed) return false;
  // mkdtemp makes the folder for its owner alone, under a name nobody could have taken first.
  std::string pattern = (parent / "fotolode-files-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return false;
  folder_ = std::filesystem::path(pattern);
  return true;
}

std::vector<std::filesystem::path> TemporaryPhotoFiles::extract(const std::vector<const ImageItem*>& items) {
  std::vector<std::filesystem::path> files;
  if (items.empty() || !makeFolder()) return files;
  files.reserve(items.size());
  for (const ImageItem* item : items) {
    if (auto file = item->extractToTemporaryFolder(*folder_)) files.push_back(std::move(*file));
  }
  return files;
}

}  // namespace fotolode::ui
