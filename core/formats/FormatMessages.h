#pragma once

#include <cstdint>
#include <string_view>

#include "platform/TranslatableText.h"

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

// How a load went, as a person is told it: in the window's alert and on the command line.
inline constexpr std::string_view kNotLoaded = FOTOLODE_TEXT("Fotolode", "the catalogue has not been read");
inline constexpr std::string_view kComplete = FOTOLODE_TEXT("Fotolode", "the catalogue was read");
inline constexpr std::string_view kTruncated =
    FOTOLODE_TEXT("Fotolode", "the catalogue ends early; the photos before that point are listed");
inline constexpr std::string_view kCatalogueMissing = FOTOLODE_TEXT("Fotolode", "the catalogue is missing");
inline constexpr std::string_view kCatalogueDamaged = FOTOLODE_TEXT("Fotolode", "the catalogue cannot be read");
inline constexpr std::string_view kCatalogueEncrypted = FOTOLODE_TEXT("Fotolode", "the catalogue is encrypted");
//: One of the texts above, then the catalogue's file or what is wrong with it.
inline constexpr std::string_view kOutcomeAbout = FOTOLODE_TEXT("Fotolode", "%@: %@");
//: One of the texts above, then the catalogue's file, then what is wrong with it.
inline constexpr std::string_view kOutcomeAboutFile = FOTOLODE_TEXT("Fotolode", "%@: %@: %@");

}  // namespace fotolode::format_messages
