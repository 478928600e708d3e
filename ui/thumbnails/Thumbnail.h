#pragma once

#include <QImage>

namespace fotolode::ui {

enum class ThumbnailState { Pending, Ready, Broken };

// One photo's thumbnail as a cell shows it: an image once ready, a placeholder before, a
// "broken image" tile when the photo has no readable bytes.
struct Thumbnail {
  ThumbnailState state = ThumbnailState::Pending;
  QImage image;
};

}  // namespace fotolode::ui
