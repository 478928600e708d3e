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

// Why a password gave no keys, as the window's alert and the command line tell it.
inline constexpr std::string_view kUnlockCancelled = FOTOLODE_TEXT("Fotolode", "the unlock was cancelled");
inline constexpr std::string_view kNoManifestPlist =
    FOTOLODE_TEXT("Fotolode", "the backup has no Manifest.plist, which holds its keys");
inline constexpr std::string_view kManifestPlistUnreadable =
    FOTOLODE_TEXT("Fotolode", "Manifest.plist cannot be read as a dictionary");
inline constexpr std::string_view kNotMarkedEncrypted =
    FOTOLODE_TEXT("Fotolode", "Manifest.plist does not mark the backup encrypted");
inline constexpr std::string_view kNoKeybag = FOTOLODE_TEXT("Fotolode", "Manifest.plist has no BackupKeyBag data");
inline constexpr std::string_view kManifestKeyNotData =
    FOTOLODE_TEXT("Fotolode", "Manifest.plist's ManifestKey is not data");
//: The number of the class key, the bytes it holds, the bytes it should hold.
inline constexpr std::string_view kWrappedKeySize =
    FOTOLODE_TEXT("Fotolode", "the WPKY of class key %lu holds %lu bytes, not %lu");
inline constexpr std::string_view kNoPasswordClassKey =
    FOTOLODE_TEXT("Fotolode", "no class key of the keybag is wrapped with the backup password");
//: The bytes the ManifestKey holds, the bytes it should hold.
inline constexpr std::string_view kManifestKeySize =
    FOTOLODE_TEXT("Fotolode", "the ManifestKey holds %lu bytes, not %lu");
inline constexpr std::string_view kDerivationFailed = FOTOLODE_TEXT("Fotolode", "the key derivation failed");
inline constexpr std::string_view kWrongPassword =
    FOTOLODE_TEXT("Fotolode", "the password does not unwrap the backup's class keys");
inline constexpr std::string_view kManifestKeyNotUnwrapped =
    FOTOLODE_TEXT("Fotolode", "the ManifestKey does not unwrap with the class key it names");
inline constexpr std::string_view kOneClassKeyDamaged =
    FOTOLODE_TEXT("Fotolode", "class key %lu does not unwrap, though the others do: the keybag is damaged");

}  // namespace fotolode::format_messages
