#pragma once

#include <string_view>

namespace fotolode::catalogue_messages {

inline constexpr std::string_view kNoInfoPlist = "path: %@ has no info.plist and is therefore not a valid backup";
// An info.plist that is there but refused: the folder and what is wrong with the file.
inline constexpr std::string_view kUnusableInfoPlist =
    "path: %@ has an info.plist that cannot be used (%@) and is therefore not a valid backup";
inline constexpr std::string_view kNoDecoder = "no decoder available for version %@ backup %@";
inline constexpr std::string_view kProcessing = "processing %@ for %@ at version %@";
// A load whose catalogue was not read to its end: the backup folder and the outcome's description.
inline constexpr std::string_view kCatalogueNotComplete = "catalogue of %@: %@";

}  // namespace fotolode::catalogue_messages
