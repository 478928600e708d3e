#pragma once

#include <string_view>

namespace fotolode::catalogue_messages {

inline constexpr std::string_view kNoInfoPlist = "path: %@ has no info.plist and is therefore not a valid backup";
inline constexpr std::string_view kNoDecoder = "no decoder available for version %@ backup %@";
inline constexpr std::string_view kProcessing = "processing %@ for %@ at version %@";

}  // namespace fotolode::catalogue_messages
