/*
 * Reads and writes the export panel's choices straight through the given QSettings, keeping no
 * copy. The settings may be null: flags then read as false, the start folder comes from the home
 * folder alone, and the setters do nothing.
 */
#include "ui/ExportSettings.h"

#include <system_error>

#include <QSettings>
#include <QString>

namespace fotolode::ui {
namespace {

// A key that was never written also reads as false.
bool flag(const QSettings* settings, const char* key) {
  return settings && settings->value(QString::fromLatin1(key), false).toBool();
}

// The error code overload keeps an unreadable path from throwing; it counts as no folder.
bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

ExportOptions ExportSettings::options(const QSettings* settings) {
  ExportOptions options;
  options.edited = flag(settings, kEditedKey);
  options.compatible = flag(settings, kCompatibleKey);
  options.folders = flag(settings, kFoldersByMonthKey) ? ExportFolders::Month : ExportFolders::None;
  options.skipExisting = flag(settings, kSkipExistingKey);
  return options;
}

void ExportSettings::setOptions(QSettings* settings, const ExportOptions& options) {
  if (!settings) return;
  settings->setValue(QString::fromLatin1(kEditedKey), options.edited);
  settings->setValue(QString::fromLatin1(kCompatibleKey), options.compatible);
  // Only Month is stored as true, so any other value of folders is read back as None.
  settings->setValue(QString::fromLatin1(kFoldersByMonthKey), options.folders == ExportFolders::Month);
  settings->setValue(QString::fromLatin1(kSkipExistingKey), options.skipExisting);
  settings->sync();
}

std::filesystem::path ExportSettings::startFolder(const QSettings* settings, const std::filesystem::path& home) {
  if (settings) {
    const QString last = settings->value(QString::fromLatin1(kLastFolderKey)).toString();
    std::filesystem::path folder(last.toStdString());
    // A relative path is passed over because it would depend on the working directory of the
    // current run. A folder that has since gone falls through to the choices below.
    if (!last.isEmpty() && folder.is_absolute() && isFolder(folder)) return folder;
  }
  if (isFolder(home / "Pictures")) return home / "Pictures";
  // Returned unchecked, so the caller may get a home folder that does not exist.
  return home;
}

// Stores the folder as given; startFolder does the checking when it reads it back.
void ExportSettings::setLastFolder(QSettings* settings, const std::filesystem::path& folder) {
  if (!settings) return;
  settings->setValue(QString::fromLatin1(kLastFolderKey), QString::fromStdString(folder.string()));
  settings->sync();
}

}  // namespace fotolode::ui
