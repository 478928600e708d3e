#pragma once

#include <cstdint>
#include <string_view>

namespace fotolode::format_messages {

// A Manifest.mbdb record whose mode byte is none of directory, file or link.
inline constexpr std::string_view kOtherMode = "OTHER! %u for path: %@";
// After the first kOtherModeLimit of those lines in one catalogue, the number of the rest.
inline constexpr std::string_view kOtherModeSuppressed = "OTHER! lines suppressed: %u more";
inline constexpr std::uint64_t kOtherModeLimit = 100;

// The phone's photo library could not be read; the Camera Roll folder is listed without it.
inline constexpr std::string_view kPhotoLibraryUnreadable =
    "The photo library of this backup cannot be read (%@); its Camera Roll folder is listed instead";
// Rows of the photo library whose files the backup does not keep: a count, "photo(s)", "is/are".
inline constexpr std::string_view kLibraryItemsMissing = "%u %@ of the library %@ not in this backup";

}  // namespace fotolode::format_messages
