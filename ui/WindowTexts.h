#pragma once

#include <initializer_list>
#include <string_view>

#include <QString>

#include "platform/SystemLog.h"

// What the window says, kept in one place so the code and the tests share each text.
namespace fotolode::ui::texts {

inline constexpr std::string_view kLoading = "Loading...";
inline constexpr std::string_view kSelectABackup = "Select a Backup";
inline constexpr std::string_view kNoPhotos = "No Photos";
inline constexpr std::string_view kOnePhoto = "1 Photo";
inline constexpr std::string_view kSelectedOfOnePhoto = "%ld of 1 Photos Selected";
inline constexpr std::string_view kPhotos = "%ld Photos";
inline constexpr std::string_view kSelectedOfPhotos = "%ld of %ld Photos Selected";
// Once the items shown include videos.
inline constexpr std::string_view kOneVideo = "1 Video";
inline constexpr std::string_view kVideos = "%ld Videos";
inline constexpr std::string_view kOnePhotoOneVideo = "1 Photo, 1 Video";
inline constexpr std::string_view kOnePhotoVideos = "1 Photo, %ld Videos";
inline constexpr std::string_view kPhotosOneVideo = "%ld Photos, 1 Video";
inline constexpr std::string_view kPhotosVideos = "%ld Photos, %ld Videos";
// Where videos are among the selected.
inline constexpr std::string_view kSelectedOfItems = "%ld of %ld Items Selected";

// The filter bar above the grid.
inline constexpr std::string_view kFilterBarName = "Filter";
inline constexpr std::string_view kFilterAll = "All";
inline constexpr std::string_view kFilterPhotos = "Photos";
inline constexpr std::string_view kFilterVideos = "Videos";
inline constexpr std::string_view kFilterFavourites = "Favourites";
inline constexpr std::string_view kFilterRecentlyDeleted = "Recently Deleted";
inline constexpr std::string_view kFilterHidden = "Hidden";
inline constexpr std::string_view kAlbums = "Albums";
inline constexpr std::string_view kAllAlbums = "All Albums";
inline constexpr std::string_view kNoAlbums = "No Albums";
inline constexpr std::string_view kSearchPlaceholder = "Search Names and Dates";
inline constexpr std::string_view kSearchFieldName = "Search";

// A device's row of every photo of its backups, and what its centre text and filter say.
inline constexpr std::string_view kAllBackups = "All Backups";
inline constexpr std::string_view kOnlyInOlderBackups = "Only in Older Backups";
inline constexpr std::string_view kDevicePhotos = "%@ Photos, %@ Only in Older Backups";
inline constexpr std::string_view kDeviceOnePhoto = "1 Photo, %@ Only in Older Backups";

inline constexpr std::string_view kCatalogueUnreadable = "The Catalogue is Missing or Damaged";
inline constexpr std::string_view kCatalogueUnreadableTitle = "This Backup Cannot Be Read";

inline constexpr std::string_view kUnlock = "Unlock…";
inline constexpr std::string_view kUnlocking = "Unlocking...";
inline constexpr std::string_view kPasswordTitle = "Unlock This Backup";
inline constexpr std::string_view kPasswordPrompt =
    "Enter the password that protects this backup: the one chosen when encrypted backups were turned on for the "
    "device.";
inline constexpr std::string_view kPasswordFieldName = "Backup password";
inline constexpr std::string_view kUnlockButton = "Unlock";
inline constexpr std::string_view kShowPassword = "Show password";
inline constexpr std::string_view kWrongPassword = "The password does not unlock this backup.";
inline constexpr std::string_view kCannotUnlockTitle = "This Backup Cannot Be Unlocked";

// A backup row's tooltip, one line each.
inline constexpr std::string_view kTipVersion = "iOS %@";
inline constexpr std::string_view kTipProductType = "Model: %@";
inline constexpr std::string_view kTipSize = "Size on disk: %@";
inline constexpr std::string_view kTipEncrypted = "Encrypted";
inline constexpr std::string_view kTipNotEncrypted = "Not encrypted";
inline constexpr std::string_view kTipContent = "%@ photos and %@ videos";

// The ellipsis of a command that asks something more before it acts, as the menu bar writes it.
inline constexpr std::string_view kExportAll = "Export All…";
inline constexpr std::string_view kRevealInFinder = "Show in File Manager";
inline constexpr std::string_view kNoFileManagerTitle = "No File Manager Could Be Started";
inline constexpr std::string_view kNoFileManagerText =
    "The desktop has no program that opens folders (xdg-open, from xdg-utils). The backup is in %@.";

inline constexpr std::string_view kChooseFolder = "Choose Folder…";
inline constexpr std::string_view kNoBackupsInFolderTitle = "No Backups in This Folder";
inline constexpr std::string_view kNoBackupsInFolderText =
    "%@ is not an iOS backup and holds none. Choose the folder of one backup, or the folder that holds them.";

inline constexpr std::string_view kFolderAlreadyListedTitle = "This Folder Is Already Listed";
inline constexpr std::string_view kFolderAlreadyListedText =
    "Fotolode already looks in %@; its backups are in the list.";

inline constexpr std::string_view kInsideBackupTitle = "Choose a Folder Outside the Backup";
inline constexpr std::string_view kInsideBackupText =
    "Fotolode never writes into a backup. Choose a folder that does not lie inside %@.";
inline constexpr std::string_view kExportFailedTitle = "Some Photos Were Not Exported";
// Counts come in grouped as the locale writes them ("2,996"), hence "%@".
inline constexpr std::string_view kExportFailedText = "%@ of %@ photos could not be written to %@: %@";
inline constexpr std::string_view kExportedPhotos = "Exported %@ photos to %@";
inline constexpr std::string_view kExportedOnePhoto = "Exported 1 photo to %@";
inline constexpr std::string_view kExportSkipped = "%@ photos were there already and were skipped.";
inline constexpr std::string_view kExportSkippedOne = "1 photo was there already and was skipped.";
inline constexpr std::string_view kExportCancelledTitle = "Export Cancelled";
inline constexpr std::string_view kExportCancelledText =
    "%@ of %@ photos were written to %@ before the export was cancelled.";
inline constexpr std::string_view kOpenFolder = "Open Folder";
inline constexpr std::string_view kBackupFolderGone = "The backup folder is no longer available";
inline constexpr std::string_view kCancelExport = "Cancel";
inline constexpr std::string_view kCancelExportName = "Cancel the export";
inline constexpr std::string_view kExportProgressName = "Export progress";

// The export panel's options.
inline constexpr std::string_view kExportEdited = "Edited Versions";
inline constexpr std::string_view kExportCompatible = "HEIC Photos as JPEG";
inline constexpr std::string_view kExportByMonth = "Folders by Month";
inline constexpr std::string_view kExportSkipExisting = "Skip Photos Already There";

// A copy large enough to ask first.
inline constexpr std::string_view kLargeCopyTitle =
    "Copying %@ photos (%@) writes them to a temporary folder. Export them instead?";
inline constexpr std::string_view kLargeCopyText =
    "The copies stay in your cache folder until another program takes the clipboard or you copy something else.";
inline constexpr std::string_view kExportInstead = "Export…";
inline constexpr std::string_view kCopyAnyway = "Copy";

inline constexpr std::string_view kQuitWhileExportingOne = "1 photo is still being exported";
inline constexpr std::string_view kQuitWhileExporting = "%ld photos are still being exported";
inline constexpr std::string_view kQuitWhileExportingText = "If you quit now, the photos not yet written are left out.";
inline constexpr std::string_view kQuit = "Quit";
inline constexpr std::string_view kCancel = "Cancel";

inline QString toQt(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A text with its "%ld" and "%@" filled in order, as the system fills its log lines.
inline QString formatted(std::string_view format, std::initializer_list<LogArgument> arguments) {
  return QString::fromStdString(SystemLog::format(format, arguments));
}

}  // namespace fotolode::ui::texts
