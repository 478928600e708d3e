#pragma once

#include <string_view>

// The texts that both front ends show a person, kept in one place so the window and the command
// line never drift apart.
namespace fotolode::user_texts {

inline constexpr std::string_view kNoBackupsTitle = "No backup folders found";
inline constexpr std::string_view kNoBackupsText =
    "Fotolode could not locate any valid iOS backups in your ~/Library/Application Support/MobileSync/Backups/ folder.";
inline constexpr std::string_view kUnnamedDevice = "(no device name)";

inline constexpr std::string_view kBackupIsEncrypted = "Backup is Encrypted";
inline constexpr std::string_view kEncryptedTitle = "This Backup is Encrypted";
inline constexpr std::string_view kEncryptedText =
    "Fotolode cannot recover photos from this backup because it is encrypted.  You must use iTunes to restore them "
    "to an iOS device.";
inline constexpr std::string_view kNoPhotosFound = "No Photos Found in This Backup";
inline constexpr std::string_view kExportingRemaining = "Exporting: %ld Photos Remaining";

}  // namespace fotolode::user_texts
