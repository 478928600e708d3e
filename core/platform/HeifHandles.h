#pragma once

#include <memory>

#include <libheif/heif.h>

#include "platform/HeifLibrary.h"

namespace fotolode::heif {

// libheif's objects, each released with its own call when its owner goes. An object exists only
// where HeifLibrary gave the call that made it, so the one that releases it is there too.
struct ContextFree {
  void operator()(heif_context* context) const { HeifLibrary::functions()->heif_context_free(context); }
};
struct ImageHandleRelease {
  void operator()(heif_image_handle* handle) const { HeifLibrary::functions()->heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { HeifLibrary::functions()->heif_image_release(image); }
};
struct EncoderRelease {
  void operator()(heif_encoder* encoder) const { HeifLibrary::functions()->heif_encoder_release(encoder); }
};

using Context = std::unique_ptr<heif_context, ContextFree>;
using ImageHandle = std::unique_ptr<heif_image_handle, ImageHandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;

}  // namespace fotolode::heif
