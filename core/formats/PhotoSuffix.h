#pragma once

#include <string_view>

namespace fotolode {

// Whether a device path names a photo for the iOS 4 and later layouts: it ends in "png" or "jpg",
// in any letter case. The suffix is matched without its dot, so "xpng" counts and ".jpeg" does not.
bool hasPhotoSuffix(std::string_view path);

// The same for Manifest.db backups, whose devices mostly take HEIC photos: "jpg", "png" or "heic".
bool hasCurrentPhotoSuffix(std::string_view path);

}  // namespace fotolode
