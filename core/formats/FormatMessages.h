#pragma once

#include <string_view>

namespace fotolode::format_messages {

// A Manifest.mbdb record whose mode byte is none of directory, file or link.
inline constexpr std::string_view kOtherMode = "OTHER! %u for path: %@";

}  // namespace fotolode::format_messages
