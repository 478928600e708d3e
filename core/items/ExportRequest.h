#pragma once

#include <filesystem>
#include <vector>

namespace fotolode {

class ImageItem;

// How exported files are sorted into folders beneath the destination.
enum class ExportFolders { None, Month };

// How the photos of a request are written; by default each as the backup stores it, into the
// destination itself. Each choice takes one stage in transformsFor (ExportTransform). A plain
// value, so the window can keep the person's last choice and compare it.
struct ExportOptions {
  // The edited rendering under the photo's own name, where the photo was edited.
  bool edited = false;
  // DEST/2023/06/… by the month the photo was taken, in its own time zone where that is known.
  ExportFolders folders = ExportFolders::None;
  // HEIC stills written as JPEG, their EXIF kept; videos as they are.
  bool compatible = false;
  // A photo whose bytes the destination already holds under its name, or a numbered form of it,
  // is not written again, so an interrupted export can be run again without duplicates.
  bool skipExisting = false;

  bool operator==(const ExportOptions&) const = default;
};

// One export as the person asked for it: which photos, into which folder, and how. The window,
// the command line and the copies made for other programs all export through one.
struct ExportRequest {
  std::vector<const ImageItem*> items;
  std::filesystem::path destination;
  ExportOptions options;
};

}  // namespace fotolode
