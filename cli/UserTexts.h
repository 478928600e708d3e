/*
 * Holds the command line's wording for a search that finds no backups and for a device that has no
 * name.
 */
#pragma once

#include <string_view>

namespace fotolode::cli {

inline constexpr std::string_view kNoBackupsTitle = "No backup folders found";
inline constexpr std::string_view kNoBackupsText =
    "Fotolode could not locate any valid iOS backups in your ~/Library/Application Support/MobileSync/Backups/ folder.";
inline constexpr std::string_view kUnnamedDevice = "(no device name)";

}  // namespace fotolode::cli
