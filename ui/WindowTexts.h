#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include "platform/SystemLog.h"
#include "platform/TranslatableText.h"

// What the window says, kept in one place so the code and the tests share each text, and so the
// translators find every one of them in the template the build writes (fotolode.ts).
//
// The style of a text:
//   inline constexpr std::string_view kName = QT_TRANSLATE_NOOP("Fotolode", "Words of the Text");
// one constant per text, in the context "Fotolode" of every text here, shown through toQt() or,
// with "%ld" (a number, its digits grouped as the person's locale groups them) and "%@" (a text)
// filled in order, through formatted(). Both look the translation up at the moment they are
// called, and a text nobody has translated reads exactly as written; a constant given a plain
// literal still reads right, and the build lifts it into the template as well, but the marked
// form is the one lupdate itself understands. Titles, buttons and menu items take title case
// ("Choose a Folder Outside the Backup"), checkboxes and sentences sentence case, and a command
// that asks something more before it acts ends in an ellipsis "…". The texts the product has
// always shown keep their words byte for byte ("Loading...", "This Backup is Encrypted").
namespace fotolode::ui::texts {

// The translators' context of every window text.
inline constexpr const char* kContext = "Fotolode";

inline constexpr std::string_view kLoading = QT_TRANSLATE_NOOP("Fotolode", "Loading...");
inline constexpr std::string_view kSelectABackup = QT_TRANSLATE_NOOP("Fotolode", "Select a Backup");
inline constexpr std::string_view kNoPhotos = QT_TRANSLATE_NOOP("Fotolode", "No Photos");
inline constexpr std::string_view kOnePhoto = QT_TRANSLATE_NOOP("Fotolode", "1 Photo");
inline constexpr std::string_view kSelectedOfOnePhoto = QT_TRANSLATE_NOOP("Fotolode", "%ld of 1 Photos Selected");
inline constexpr std::string_view kPhotos = QT_TRANSLATE_NOOP("Fotolode", "%ld Photos");
inline constexpr std::string_view kSelectedOfPhotos = QT_TRANSLATE_NOOP("Fotolode", "%ld of %ld Photos Selected");
// Once the items shown include videos.
inline constexpr std::string_view kOneVideo = QT_TRANSLATE_NOOP("Fotolode", "1 Video");
inline constexpr std::string_view kVideos = QT_TRANSLATE_NOOP("Fotolode", "%ld Videos");
inline constexpr std::string_view kOnePhotoOneVideo = QT_TRANSLATE_NOOP("Fotolode", "1 Photo, 1 Video");
inline constexpr std::string_view kOnePhotoVideos = QT_TRANSLATE_NOOP("Fotolode", "1 Photo, %ld Videos");
inline constexpr std::string_view kPhotosOneVideo = QT_TRANSLATE_NOOP("Fotolode", "%ld Photos, 1 Video");
inline constexpr std::string_view kPhotosVideos = QT_TRANSLATE_NOOP("Fotolode", "%ld Photos, %ld Videos");
// Where videos are among the selected.
inline constexpr std::string_view kSelectedOfItems = QT_TRANSLATE_NOOP("Fotolode", "%ld of %ld Items Selected");

// The filter bar above the grid.
inline constexpr std::string_view kFilterBarName = QT_TRANSLATE_NOOP("Fotolode", "Filter");
inline constexpr std::string_view kFilterAll = QT_TRANSLATE_NOOP("Fotolode", "All");
inline constexpr std::string_view kFilterPhotos = QT_TRANSLATE_NOOP("Fotolode", "Photos");
inline constexpr std::string_view kFilterVideos = QT_TRANSLATE_NOOP("Fotolode", "Videos");
inline constexpr std::string_view kFilterFavourites = QT_TRANSLATE_NOOP("Fotolode", "Favourites");
inline constexpr std::string_view kFilterRecentlyDeleted = QT_TRANSLATE_NOOP("Fotolode", "Recently Deleted");
inline constexpr std::string_view kFilterHidden = QT_TRANSLATE_NOOP("Fotolode", "Hidden");
inline constexpr std::string_view kAlbums = QT_TRANSLATE_NOOP("Fotolode", "Albums");
inline constexpr std::string_view kAllAlbums = QT_TRANSLATE_NOOP("Fotolode", "All Albums");
inline constexpr std::string_view kNoAlbums = QT_TRANSLATE_NOOP("Fotolode", "No Albums");
inline constexpr std::string_view kSearchPlaceholder = QT_TRANSLATE_NOOP("Fotolode", "Search Names and Dates");
inline constexpr std::string_view kSearchFieldName = QT_TRANSLATE_NOOP("Fotolode", "Search");

// A device's row of every photo of its backups, and what its centre text and filter say.
inline constexpr std::string_view kAllBackups = QT_TRANSLATE_NOOP("Fotolode", "All Backups");
inline constexpr std::string_view kOnlyInOlderBackups = QT_TRANSLATE_NOOP("Fotolode", "Only in Older Backups");
inline constexpr std::string_view kDevicePhotos = QT_TRANSLATE_NOOP("Fotolode", "%@ Photos, %@ Only in Older Backups");
inline constexpr std::string_view kDeviceOnePhoto = QT_TRANSLATE_NOOP("Fotolode", "1 Photo, %@ Only in Older Backups");
// After a count of photos and videos, as a backup's own count reads.
inline constexpr std::string_view kDeviceOlderCount = QT_TRANSLATE_NOOP("Fotolode", "%@ Only in Older Backups");
inline constexpr std::string_view kDeviceBackupsUnreadable =
    QT_TRANSLATE_NOOP("Fotolode", "This Device's Backups Are Locked or Cannot Be Read");
inline constexpr std::string_view kDeviceNoPhotos =
    QT_TRANSLATE_NOOP("Fotolode", "No Photos Found in This Device's Backups");

inline constexpr std::string_view kCatalogueUnreadable =
    QT_TRANSLATE_NOOP("Fotolode", "The Catalogue Is Missing or Damaged");
inline constexpr std::string_view kCatalogueUnreadableTitle =
    QT_TRANSLATE_NOOP("Fotolode", "This Backup Cannot Be Read");

// A backup whose folder has gone (its drive unplugged, say); it shows again once the folder is back.
inline constexpr std::string_view kFolderUnavailable =
    QT_TRANSLATE_NOOP("Fotolode", "The Backup Folder Is No Longer Available");

inline constexpr std::string_view kUnlock = QT_TRANSLATE_NOOP("Fotolode", "Unlock…");
inline constexpr std::string_view kUnlocking = QT_TRANSLATE_NOOP("Fotolode", "Unlocking...");
inline constexpr std::string_view kPasswordTitle = QT_TRANSLATE_NOOP("Fotolode", "Unlock This Backup");
inline constexpr std::string_view kPasswordPrompt = QT_TRANSLATE_NOOP(
    "Fotolode",
    "Enter the password that protects this backup: the one chosen when encrypted backups were turned on for the "
    "device.");
inline constexpr std::string_view kPasswordFieldName = QT_TRANSLATE_NOOP("Fotolode", "Backup password");
inline constexpr std::string_view kUnlockButton = QT_TRANSLATE_NOOP("Fotolode", "Unlock");
inline constexpr std::string_view kShowPassword = QT_TRANSLATE_NOOP("Fotolode", "Show password");
inline constexpr std::string_view kWrongPassword =
    QT_TRANSLATE_NOOP("Fotolode", "The password does not unlock this backup.");
inline constexpr std::string_view kCannotUnlockTitle = QT_TRANSLATE_NOOP("Fotolode", "This Backup Cannot Be Unlocked");

// A backup row's tooltip, one line each.
inline constexpr std::string_view kTipVersion = QT_TRANSLATE_NOOP("Fotolode", "iOS %@");
inline constexpr std::string_view kTipProductType = QT_TRANSLATE_NOOP("Fotolode", "Model: %@");
inline constexpr std::string_view kTipSize = QT_TRANSLATE_NOOP("Fotolode", "Size on disk: %@");
inline constexpr std::string_view kTipEncrypted = QT_TRANSLATE_NOOP("Fotolode", "Encrypted");
inline constexpr std::string_view kTipNotEncrypted = QT_TRANSLATE_NOOP("Fotolode", "Not encrypted");
inline constexpr std::string_view kTipContent = QT_TRANSLATE_NOOP("Fotolode", "%@ photos and %@ videos");

// The ellipsis of a command that asks something more before it acts, as the menu bar writes it.
inline constexpr std::string_view kExportAll = QT_TRANSLATE_NOOP("Fotolode", "Export All…");
inline constexpr std::string_view kRevealInFinder = QT_TRANSLATE_NOOP("Fotolode", "Show in File Manager");
inline constexpr std::string_view kNoFileManagerTitle =
    QT_TRANSLATE_NOOP("Fotolode", "No File Manager Could Be Started");
inline constexpr std::string_view kNoFileManagerText = QT_TRANSLATE_NOOP(
    "Fotolode", "The desktop has no program that opens folders (xdg-open, from xdg-utils). The backup is in %@.");

inline constexpr std::string_view kChooseFolder = QT_TRANSLATE_NOOP("Fotolode", "Choose Folder…");
// The title of the panel that "Choose Folder…" opens: a window's title takes no ellipsis.
inline constexpr std::string_view kChooseFolderTitle = QT_TRANSLATE_NOOP("Fotolode", "Choose a Backup Folder");
inline constexpr std::string_view kNoBackupsInFolderTitle = QT_TRANSLATE_NOOP("Fotolode", "No Backups in This Folder");
inline constexpr std::string_view kNoBackupsInFolderText = QT_TRANSLATE_NOOP(
    "Fotolode",
    "%@ is not an iOS backup and holds none. Choose the folder of one backup, or the folder that holds them.");

inline constexpr std::string_view kFolderAlreadyListedTitle =
    QT_TRANSLATE_NOOP("Fotolode", "This Folder Is Already Listed");
inline constexpr std::string_view kFolderAlreadyListedText =
    QT_TRANSLATE_NOOP("Fotolode", "Fotolode already looks in %@; its backups are in the list.");

inline constexpr std::string_view kInsideBackupTitle =
    QT_TRANSLATE_NOOP("Fotolode", "Choose a Folder Outside the Backup");
inline constexpr std::string_view kInsideBackupText =
    QT_TRANSLATE_NOOP("Fotolode", "Fotolode never writes into a backup. Choose a folder that does not lie inside %@.");
inline constexpr std::string_view kExportFailedTitle = QT_TRANSLATE_NOOP("Fotolode", "Some Photos Were Not Exported");
inline constexpr std::string_view kExportFailedText =
    QT_TRANSLATE_NOOP("Fotolode", "%ld of %ld photos could not be written to %@: %@");
// The message at an export's end.
inline constexpr std::string_view kExportedPhotos = QT_TRANSLATE_NOOP("Fotolode", "Exported %ld photos to %@");
inline constexpr std::string_view kExportedOnePhoto = QT_TRANSLATE_NOOP("Fotolode", "Exported 1 photo to %@");
inline constexpr std::string_view kExportSkipped =
    QT_TRANSLATE_NOOP("Fotolode", "%ld photos were there already and were skipped.");
inline constexpr std::string_view kExportSkippedOne =
    QT_TRANSLATE_NOOP("Fotolode", "1 photo was there already and was skipped.");
inline constexpr std::string_view kExportCancelledTitle = QT_TRANSLATE_NOOP("Fotolode", "Export Cancelled");
inline constexpr std::string_view kExportCancelledText =
    QT_TRANSLATE_NOOP("Fotolode", "%ld of %ld photos were written to %@ before the export was cancelled.");
// The photos were written, but the folder that holds their names could not be made durable.
inline constexpr std::string_view kExportNotSynced = QT_TRANSLATE_NOOP(
    "Fotolode", "The photos in %@ are written, but the folder's names may not have reached the disk: %@");
inline constexpr std::string_view kOpenFolder = QT_TRANSLATE_NOOP("Fotolode", "Open Folder");
// Why the photos of a backup whose folder went away were not written, in place of the backup's
// own reason ("the backup holds no data for …").
inline constexpr std::string_view kBackupFolderGone =
    QT_TRANSLATE_NOOP("Fotolode", "The backup folder is no longer available");
// The measure of the exports under way, in the bottom bar.
inline constexpr std::string_view kCancelExport = QT_TRANSLATE_NOOP("Fotolode", "Cancel");
inline constexpr std::string_view kCancelExportName = QT_TRANSLATE_NOOP("Fotolode", "Cancel the export");
inline constexpr std::string_view kExportProgressName = QT_TRANSLATE_NOOP("Fotolode", "Export progress");

// The export panel's options, one checkbox each.
inline constexpr std::string_view kExportEdited = QT_TRANSLATE_NOOP("Fotolode", "Edited versions");
inline constexpr std::string_view kExportCompatible = QT_TRANSLATE_NOOP("Fotolode", "HEIC photos as JPEG");
inline constexpr std::string_view kExportByMonth = QT_TRANSLATE_NOOP("Fotolode", "Folders by month");
inline constexpr std::string_view kExportSkipExisting = QT_TRANSLATE_NOOP("Fotolode", "Skip photos already there");

// The viewer, its controls and its pane.
inline constexpr std::string_view kViewerName = QT_TRANSLATE_NOOP("Fotolode", "Viewer");
inline constexpr std::string_view kViewerDescription =
    QT_TRANSLATE_NOOP("Fotolode", "One photo or video of the backup, shown large");
inline constexpr std::string_view kViewerPictureName = QT_TRANSLATE_NOOP("Fotolode", "Photo");
inline constexpr std::string_view kViewerVideoName = QT_TRANSLATE_NOOP("Fotolode", "Video");
inline constexpr std::string_view kBackToPhotos = QT_TRANSLATE_NOOP("Fotolode", "Back to Photos");
inline constexpr std::string_view kPreviousItem = QT_TRANSLATE_NOOP("Fotolode", "Previous");
inline constexpr std::string_view kNextItem = QT_TRANSLATE_NOOP("Fotolode", "Next");
inline constexpr std::string_view kPlay = QT_TRANSLATE_NOOP("Fotolode", "Play");
inline constexpr std::string_view kPause = QT_TRANSLATE_NOOP("Fotolode", "Pause");
inline constexpr std::string_view kShowInfo = QT_TRANSLATE_NOOP("Fotolode", "Info");
inline constexpr std::string_view kInfoPaneName = QT_TRANSLATE_NOOP("Fotolode", "Photo Info");
inline constexpr std::string_view kDecodingPhoto = QT_TRANSLATE_NOOP("Fotolode", "Loading...");
inline constexpr std::string_view kCannotShowPhoto = QT_TRANSLATE_NOOP(
    "Fotolode",
    "This photo cannot be shown: its bytes are missing from the backup or are no picture Fotolode can read.");
inline constexpr std::string_view kCannotPlayVideo = QT_TRANSLATE_NOOP("Fotolode", "This video cannot be played: %@");
inline constexpr std::string_view kVideoBytesMissing =
    QT_TRANSLATE_NOOP("Fotolode", "its bytes are missing from the backup, or are too large to read.");
inline constexpr std::string_view kNoPlayback =
    QT_TRANSLATE_NOOP("Fotolode", "this desktop has no media playback (GStreamer, through Qt Multimedia).");
inline constexpr std::string_view kLivePhotoHint =
    QT_TRANSLATE_NOOP("Fotolode", "Live Photo: hold the mouse button on it to play its motion");
inline constexpr std::string_view kInfoTaken = QT_TRANSLATE_NOOP("Fotolode", "Taken");
inline constexpr std::string_view kInfoTimeZone = QT_TRANSLATE_NOOP("Fotolode", "Time Zone");
inline constexpr std::string_view kInfoCamera = QT_TRANSLATE_NOOP("Fotolode", "Camera");
inline constexpr std::string_view kInfoLens = QT_TRANSLATE_NOOP("Fotolode", "Lens");
inline constexpr std::string_view kInfoExposure = QT_TRANSLATE_NOOP("Fotolode", "Exposure");
inline constexpr std::string_view kInfoDimensions = QT_TRANSLATE_NOOP("Fotolode", "Dimensions");
inline constexpr std::string_view kInfoSize = QT_TRANSLATE_NOOP("Fotolode", "Size");
inline constexpr std::string_view kInfoDuration = QT_TRANSLATE_NOOP("Fotolode", "Duration");
inline constexpr std::string_view kInfoPlace = QT_TRANSLATE_NOOP("Fotolode", "Place");
inline constexpr std::string_view kInfoAlbums = QT_TRANSLATE_NOOP("Fotolode", "Albums");
inline constexpr std::string_view kInfoNameInBackup = QT_TRANSLATE_NOOP("Fotolode", "Name in Backup");
inline constexpr std::string_view kShowOnMap = QT_TRANSLATE_NOOP("Fotolode", "Show on Map");
inline constexpr std::string_view kNoBrowserTitle = QT_TRANSLATE_NOOP("Fotolode", "No Web Browser Could Be Started");
inline constexpr std::string_view kNoBrowserText =
    QT_TRANSLATE_NOOP("Fotolode", "The desktop has no program that opens web pages. The map is at %@.");

// The context menu of a photo in the grid.
inline constexpr std::string_view kOpenItem = QT_TRANSLATE_NOOP("Fotolode", "Open");
inline constexpr std::string_view kExportItems = QT_TRANSLATE_NOOP("Fotolode", "Export…");
inline constexpr std::string_view kCopyItems = QT_TRANSLATE_NOOP("Fotolode", "Copy");
inline constexpr std::string_view kNoFileManagerPhotoText = QT_TRANSLATE_NOOP(
    "Fotolode", "The desktop has no program that shows files (xdg-open, from xdg-utils). The photo's file is %@.");
inline constexpr std::string_view kNoFileInBackupTitle =
    QT_TRANSLATE_NOOP("Fotolode", "This Photo Has No File of Its Own");
inline constexpr std::string_view kNoFileInBackupText = QT_TRANSLATE_NOOP(
    "Fotolode", "The backup keeps this photo inside its catalogue, not in a file a file manager could show.");

// A copy large enough to ask first.
inline constexpr std::string_view kLargeCopyTitle =
    QT_TRANSLATE_NOOP("Fotolode", "Copying %ld photos (%@) writes them to a temporary folder. Export them instead?");
inline constexpr std::string_view kLargeCopyText = QT_TRANSLATE_NOOP(
    "Fotolode",
    "The copies stay in your cache folder until another program takes the clipboard or you copy something else.");
inline constexpr std::string_view kExportInstead = QT_TRANSLATE_NOOP("Fotolode", "Export…");
inline constexpr std::string_view kCopyAnyway = QT_TRANSLATE_NOOP("Fotolode", "Copy");

inline constexpr std::string_view kAddBackupFolderTitle = QT_TRANSLATE_NOOP("Fotolode", "Add Backup Folder");
inline constexpr std::string_view kAdd = QT_TRANSLATE_NOOP("Fotolode", "Add");
inline constexpr std::string_view kChoose = QT_TRANSLATE_NOOP("Fotolode", "Choose");

// Help ▸ About Fotolode and Help ▸ Fotolode Help.
inline constexpr std::string_view kAboutTitle = QT_TRANSLATE_NOOP("Fotolode", "About Fotolode");
inline constexpr std::string_view kAboutSummary = QT_TRANSLATE_NOOP(
    "Fotolode", "Gets photos back out of the local backups that computers keep of iPhones and iPads.");
inline constexpr std::string_view kAboutVersion = QT_TRANSLATE_NOOP("Fotolode", "Version %@");
inline constexpr std::string_view kAboutLicence = QT_TRANSLATE_NOOP(
    "Fotolode",
    "Licence: GPL-3.0-or-later. Fotolode is free software: you can redistribute it and/or modify it under the terms of "
    "the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or "
    "(at your option) any later version. It comes with no warranty.");
inline constexpr std::string_view kAboutBuiltOn = QT_TRANSLATE_NOOP("Fotolode", "Built on these libraries:");
inline constexpr std::string_view kClose = QT_TRANSLATE_NOOP("Fotolode", "Close");
inline constexpr std::string_view kHelpMissingTitle = QT_TRANSLATE_NOOP("Fotolode", "Fotolode Help Is Not Installed");
inline constexpr std::string_view kHelpMissingText = QT_TRANSLATE_NOOP(
    "Fotolode",
    "The help page is installed with the program, but %@ is not there. The README beside the program's "
    "source holds the same text.");
inline constexpr std::string_view kNoHelpViewerTitle = QT_TRANSLATE_NOOP("Fotolode", "No Program Could Open the Help");
inline constexpr std::string_view kNoHelpViewerText = QT_TRANSLATE_NOOP(
    "Fotolode", "The desktop has no program that opens web pages (xdg-open, from xdg-utils). The help is in %@.");

inline constexpr std::string_view kQuitWhileExportingOne =
    QT_TRANSLATE_NOOP("Fotolode", "1 photo is still being exported");
inline constexpr std::string_view kQuitWhileExporting =
    QT_TRANSLATE_NOOP("Fotolode", "%ld photos are still being exported");
inline constexpr std::string_view kQuitWhileExportingText =
    QT_TRANSLATE_NOOP("Fotolode", "If you quit now, the photos not yet written are left out.");
inline constexpr std::string_view kQuit = QT_TRANSLATE_NOOP("Fotolode", "Quit");
inline constexpr std::string_view kCancel = QT_TRANSLATE_NOOP("Fotolode", "Cancel");

// The text in the person's language, where a translation is installed; as written otherwise.
inline QString toQt(std::string_view value) {
  const QByteArray source(value.data(), static_cast<qsizetype>(value.size()));
  return QCoreApplication::translate(kContext, source.constData());
}

// A number as the person's locale writes it ("30,000" in English), or the argument as it is
// where it holds no whole number.
inline QString localNumber(const std::string& text) {
  bool whole = false;
  const qlonglong number = QString::fromStdString(text).toLongLong(&whole);
  if (whole) return QLocale().toString(number);
  const qulonglong large = QString::fromStdString(text).toULongLong(&whole);
  return whole ? QLocale().toString(large) : QString::fromStdString(text);
}

namespace detail {

// Fills the pattern's "%@" and numbers ("%ld", "%lu", "%d", "%u") in order with what `argument`
// gives for each (its index, and whether it stands for a number); "%%" is a percent sign.
template <typename Argument>
QString filled(const QString& pattern, Argument argument) {
  QString line;
  line.reserve(pattern.size() + 64);
  std::size_t next = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c != u'%' || i + 1 == pattern.size()) {
      line += c;
      continue;
    }
    const QStringView rest = QStringView(pattern).mid(i + 1);
    if (rest.front() == u'%') {
      line += u'%';
      i += 1;
    } else if (rest.front() == u'@') {
      line += argument(next++, false);
      i += 1;
    } else if (rest.front() == u'd' || rest.front() == u'u') {
      line += argument(next++, true);
      i += 1;
    } else if (rest.startsWith(u"ld") || rest.startsWith(u"lu")) {
      line += argument(next++, true);
      i += 2;
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace detail

// The text, translated, with its "%@" and numbers ("%ld", "%lu", "%d", "%u") filled in order, as
// the system fills its log lines, the numbers with the locale's digit grouping; "%%" is a percent
// sign.
inline QString formatted(std::string_view format, std::initializer_list<LogArgument> arguments) {
  return detail::filled(toQt(format), [&](std::size_t index, bool number) {
    if (index >= arguments.size()) return QString();
    const std::string& text = std::data(arguments)[index].text();
    return number ? localNumber(text) : QString::fromStdString(text);
  });
}

// A text the core made, in the person's language: its constant translated, then filled as
// formatted() fills, each argument that is a text of its own translated in turn. A text the
// program did not write (the system's, one from the backup) is shown as it is.
inline QString translated(const TranslatableText& text) {
  const auto& arguments = text.arguments();
  return detail::filled(toQt(text.format()), [&](std::size_t index, bool number) {
    if (index >= arguments.size()) return QString();
    const TranslatableText::Argument& argument = arguments[index];
    if (argument.text()) return translated(*argument.text());
    return number ? localNumber(argument.value()) : QString::fromStdString(argument.value());
  });
}

}  // namespace fotolode::ui::texts
