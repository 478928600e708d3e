#pragma once

#include <QImage>

#include "items/PhotoMetadata.h"

namespace fotolode::ui {

// One item as the viewer shows it: its picture, decoded to fit the screen (null for a video, or
// where the bytes are missing or no picture we read), and what it says about itself.
struct ViewerPicture {
  QImage image;
  PhotoMetadata metadata;
};

}  // namespace fotolode::ui
