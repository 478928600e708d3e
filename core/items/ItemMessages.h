#pragma once

#include <string_view>

#include "platform/TranslatableText.h"

namespace fotolode::item_messages {

inline constexpr std::string_view kExtractFailed = "failed (%d) to extract the file: %@";
// A HEIC still the compatible export could not make into a JPEG, written as the backup holds it.
inline constexpr std::string_view kNotConverted = "%@ is written as HEIC: %@";

// Why a photo was not exported, as the window's message at the export's end and the command line
// tell it; the name is the photo's path or file name.
inline constexpr std::string_view kNoDataFor = FOTOLODE_TEXT("Fotolode", "the backup holds no data for %@");
inline constexpr std::string_view kNotAFileName = FOTOLODE_TEXT("Fotolode", "not a file name: %@");
inline constexpr std::string_view kNotAFolderName = FOTOLODE_TEXT("Fotolode", "not a folder name: %@");
inline constexpr std::string_view kNotReadAgain = FOTOLODE_TEXT("Fotolode", "cannot read %@ again after comparing it");
//: Then what the system said.
inline constexpr std::string_view kNoTemporaryFolder = FOTOLODE_TEXT("Fotolode", "no temporary folder: %@");
//: Then what the system said.
inline constexpr std::string_view kNoPrivateFolder = FOTOLODE_TEXT("Fotolode", "cannot make a temporary folder: %@");
inline constexpr std::string_view kNotExported = FOTOLODE_TEXT("Fotolode", "not exported");

}  // namespace fotolode::item_messages
