#pragma once

#include <filesystem>

#include "ui/thumbnails/DecodeBudgets.h"
#include "ui/viewer/ViewerPicture.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

// Reads one item for the viewer, on any thread: its metadata, and for a still its picture fitted
// into a square of `edge` pixels (the screen's longer side), through the thumbnails' decoder, so
// that the same pixel ceiling and memory budgets hold: a HEIC through libheif, a JPEG at a reduced
// scale where the screen is smaller than the photo.
class ViewerDecoder {
 public:
  static ViewerPicture decode(const ImageItem& item, int edge, const std::filesystem::path& backupFolder,
                              DecodeBudgets& budgets);
};

}  // namespace fotolode::ui
