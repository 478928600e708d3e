#pragma once

#include <string_view>

namespace fotolode::item_messages {

inline constexpr std::string_view kExtractFailed = "failed (%d) to extract the file: %@";

}  // namespace fotolode::item_messages
