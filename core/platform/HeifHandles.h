#pragma once

#include <memory>

#include <libheif/heif.h>

namespace fotolode::heif {

// libheif's objects, each released with its own call when its owner goes. For the code that links
// libheif: the thumbnails, the test kit and the compatible export of the items layer.
struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageHandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct EncoderRelease {
  void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};

using Context = std::unique_ptr<heif_context, ContextFree>;
using ImageHandle = std::unique_ptr<heif_image_handle, ImageHandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;

}  // namespace fotolode::heif
