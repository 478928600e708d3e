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
inline constexpr std::string_view kExportFailedText = "%ld of %ld photos could not be written to %@: %@";

inline constexpr std::string_view kQuitWhileExportingOne = "1 photo is still being exported";
inline constexpr std::string_view kQuitWhileExporting = "%ld photos are still being exported";
inline constexpr std::string_view kQuitWhileExportingText = "If you quit now, the photos not yet written are left out.";
inline constexpr std::string_view kQuit = "Quit";
inline constexpr std::string_view kCancel = "Cancel";

// The viewer, its controls and its pane.
inline constexpr std::string_view kViewerName = "Viewer";
inline constexpr std::string_view kViewerDescription = "One photo or video of the backup, shown large";
inline constexpr std::string_view kViewerPictureName = "Photo";
inline constexpr std::string_view kViewerVideoName = "Video";
inline constexpr std::string_view kBackToPhotos = "Back to Photos";
inline constexpr std::string_view kPreviousItem = "Previous";
inline constexpr std::string_view kNextItem = "Next";
inline constexpr std::string_view kPlay = "Play";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kShowInfo = "Info";
inline constexpr std::string_view kInfoPaneName = "Photo Info";
inline constexpr std::string_view kDecodingPhoto = "Loading...";
inline constexpr std::string_view kCannotShowPhoto =
    "This photo cannot be shown: its bytes are missing from the backup or are no picture Fotolode can read.";
inline constexpr std::string_view kCannotPlayVideo = "This video cannot be played: %@";
inline constexpr std::string_view kVideoBytesMissing =
    "its bytes are missing from the backup, or are too large to read.";
inline constexpr std::string_view kNoPlayback =
    "this desktop has no media playback (GStreamer, through Qt Multimedia).";
inline constexpr std::string_view kLivePhotoHint = "Live Photo: hold the mouse button on it to play its motion";
inline constexpr std::string_view kInfoTaken = "Taken";
inline constexpr std::string_view kInfoTimeZone = "Time Zone";
inline constexpr std::string_view kInfoCamera = "Camera";
inline constexpr std::string_view kInfoLens = "Lens";
inline constexpr std::string_view kInfoExposure = "Exposure";
inline constexpr std::string_view kInfoDimensions = "Dimensions";
inline constexpr std::string_view kInfoSize = "Size";
inline constexpr std::string_view kInfoDuration = "Duration";
inline constexpr std::string_view kInfoPlace = "Place";
inline constexpr std::string_view kInfoAlbums = "Albums";
inline constexpr std::string_view kInfoNameInBackup = "Name in Backup";
inline constexpr std::string_view kShowOnMap = "Show on Map";
inline constexpr std::string_view kNoBrowserTitle = "No Web Browser Could Be Started";
inline constexpr std::string_view kNoBrowserText = "The desktop has no program that opens web pages. The map is at %@.";

// The context menu of a photo in the grid.
inline constexpr std::string_view kOpenItem = "Open";
inline constexpr std::string_view kExportItems = "Export…";
inline constexpr std::string_view kCopyItems = "Copy";
inline constexpr std::string_view kNoFileManagerPhotoText =
    "The desktop has no program that shows files (xdg-open, from xdg-utils). The photo's file is %@.";
inline constexpr std::string_view kNoFileInBackupTitle = "This Photo Has No File of Its Own";
inline constexpr std::string_view kNoFileInBackupText =
    "The backup keeps this photo inside its catalogue, not in a file a file manager could show.";

inline QString toQt(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A text with its "%ld" and "%@" filled in order, as the system fills its log lines.
inline QString formatted(std::string_view format, std::initializer_list<LogArgument> arguments) {
  return QString::fromStdString(SystemLog::format(format, arguments));
}

}  // namespace fotolode::ui::texts
