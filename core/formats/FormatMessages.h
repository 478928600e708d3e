#pragma once

#include <cstdint>
#include <string_view>

namespace fotolode::format_messages {

// A Manifest.mbdb record whose mode byte is none of directory, file or link.
inline constexpr std::string_view kOtherMode = "OTHER! %u for path: %@";
// After the first kOtherModeLimit of those lines in one catalogue, the number of the rest.
inline constexpr std::string_view kOtherModeSuppressed = "OTHER! lines suppressed: %u more";
inline constexpr std::uint64_t kOtherModeLimit = 100;

}  // namespace fotolode::format_messages
