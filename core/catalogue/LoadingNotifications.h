#pragma once

#include <string_view>

namespace fotolode {

// Posted by a backup, as sender, on its loading thread: before a load begins and after it ended.
inline constexpr std::string_view kStartedLoadingImageFileSystem = "KLVStartedLoadingImageFileSystem";
inline constexpr std::string_view kFinishedLoadingImageFileSystem = "KLVFinishedLoadingImageFileSystem";

}  // namespace fotolode
