#pragma once

#include <string_view>

#include "items/ExportDestination.h"
#include "items/ExportError.h"
#include "platform/TranslatableText.h"

// The texts that both front ends show a person, kept in one place so the window and the command
// line never drift apart. Each is marked for the translators; the window shows it in the person's
// language, the command line as written.
namespace fotolode::user_texts {

inline constexpr std::string_view kNoBackupsTitle = FOTOLODE_TEXT("Fotolode", "No backup folders found");
inline constexpr std::string_view kNoBackupsText = FOTOLODE_TEXT(
    "Fotolode",
    "Fotolode found no iOS backups. On Linux, backups are copied from a Mac (~/Library/Application "
    "Support/MobileSync/Backup) or a Windows PC (MobileSync\\Backup in the user's Apple or AppData folder), or made "
    "with idevicebackup2.");
// Where the catalogue looked, after the text above.
inline constexpr std::string_view kLookedIn = FOTOLODE_TEXT("Fotolode", "It looked in %@.");
inline constexpr std::string_view kUnnamedDevice = FOTOLODE_TEXT("Fotolode", "(no device name)");

inline constexpr std::string_view kBackupIsEncrypted = FOTOLODE_TEXT("Fotolode", "Backup is Encrypted");
inline constexpr std::string_view kEncryptedTitle = FOTOLODE_TEXT("Fotolode", "This Backup is Encrypted");
inline constexpr std::string_view kEncryptedText = FOTOLODE_TEXT(
    "Fotolode",
    "Fotolode cannot recover photos from this backup because it is encrypted.  You must use iTunes to restore them "
    "to an iOS device.");
// Where the backup keeps its keys in a keybag, its password opens it.
inline constexpr std::string_view kEncryptedUnlockableText = FOTOLODE_TEXT(
    "Fotolode",
    "Its photos can be recovered with the backup password: the one set when encrypted backups were turned on for "
    "the device, not the device's passcode.");
// A layout that keeps no keybag (its name, "iOS 4"), asked to unlock.
inline constexpr std::string_view kNoKeysToUnlock =
    FOTOLODE_TEXT("Fotolode", "%@ backups keep no keys that a password unlocks");
inline constexpr std::string_view kNoPhotosFound = FOTOLODE_TEXT("Fotolode", "No Photos Found in This Backup");
inline constexpr std::string_view kExportingRemaining = FOTOLODE_TEXT("Fotolode", "Exporting: %ld Photos Remaining");

inline constexpr std::string_view kDestinationInsideBackup =
    FOTOLODE_TEXT("Fotolode", "the destination lies inside the backup, which is never written");
inline constexpr std::string_view kDestinationUnresolvable = FOTOLODE_TEXT(
    "Fotolode",
    "the destination cannot be resolved, so it cannot be told apart from the backup, which is never written");

inline constexpr std::string_view describe(DestinationRefusal refusal) {
  return refusal == DestinationRefusal::InsideBackup ? kDestinationInsideBackup : kDestinationUnresolvable;
}

// A short name of each kind of export failure, for a person and for --json.
inline constexpr std::string_view describe(ExportFailure failure) {
  switch (failure) {
    case ExportFailure::NoBytes:
      return "no bytes in the backup";
    case ExportFailure::NotAFileName:
      return "not a file name";
    case ExportFailure::NoFolder:
      return "no such folder";
    case ExportFailure::NameTaken:
      return "every name is taken";
    case ExportFailure::NotWritable:
      return "not writable";
    case ExportFailure::NoSpace:
      return "no space left";
    case ExportFailure::Io:
      return "input/output error";
  }
  return "input/output error";
}

inline constexpr std::string_view kFolderNotSynced =
    FOTOLODE_TEXT("Fotolode", "the folder's names may not have reached the disk");

}  // namespace fotolode::user_texts
