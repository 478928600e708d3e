#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

// The photo files the application hands out to a drag or the clipboard. Each photo goes into a
// private folder of its own, so that two photos of one name keep their names, and all of those
// folders sit in one folder of the run, made (readable by its owner alone) on first use and removed
// with everything in it when this object goes, that is when the application quits. The files
// must outlive the drag that made them: a file manager copies them after the drop, in its own time.
// Main thread only.
class TemporaryPhotoFiles {
 public:
  TemporaryPhotoFiles() = default;
  // Keeps its folder beneath `parent` instead of the user's temporary folder.
  explicit TemporaryPhotoFiles(std::filesystem::path parent) : parent_(std::move(parent)) {}
  ~TemporaryPhotoFiles();
  TemporaryPhotoFiles(const TemporaryPhotoFiles&) = delete;
  TemporaryPhotoFiles& operator=(const TemporaryPhotoFiles&) = delete;

  // Writes the photos out and answers their files, in the items' order. A photo that cannot be
  // written is left out; its extraction has logged why.
  std::vector<std::filesystem::path> extract(const std::vector<const ImageItem*>& items);

  // The folder of the run; none until the first extraction made it.
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  bool makeFolder();

  std::optional<std::filesystem::path> parent_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace fotolode::ui
