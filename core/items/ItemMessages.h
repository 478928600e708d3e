#pragma once

#include <string_view>

namespace fotolode::item_messages {

inline constexpr std::string_view kExtractFailed = "failed (%d) to extract the file: %@";
// A HEIC still the compatible export could not make into a JPEG, written as the backup holds it.
inline constexpr std::string_view kNotConverted = "%@ is written as HEIC: %@";

}  // namespace fotolode::item_messages
