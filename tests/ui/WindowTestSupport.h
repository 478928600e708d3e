#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QMessageBox>
#include <QSettings>

#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "platform/TimePoint.h"
#include "ui/SMAppDelegate.h"
#include "ui/platform/Workspace.h"

class QFileDialog;

namespace fotolode::ui::testing {

// Pumps the event loop until `done` holds or the time runs out; answers `done()`. The time is
// generous, since it only runs out where something is wrong, and a sanitized run on a busy
// machine may take many times as long as a plain one.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000);

// An iOS 6 backup (Manifest.mbdb) with `photos` small JPEGs in its Camera Roll.
std::filesystem::path writeCameraRollBackup(const std::filesystem::path& root, const std::string& folder,
                                            const std::string& deviceName, TimePoint date, int photos,
                                            bool encrypted = false);

// The alerts open over a window, oldest first.
std::vector<QMessageBox*> openAlerts(QWidget* window);
QStringList buttonTexts(QMessageBox* alert);
// Presses the alert's button with that text; false when it has none.
bool pressButton(QMessageBox* alert, const QString& text);
QFileDialog* openPanel(QWidget* window, const char* objectName);

// A window launched on a home folder of the test's own, remembering into settings of its own,
// whose ending is only counted.
class AWindow : public ::testing::Test {
 protected:
  AWindow();
  ~AWindow() override;

  std::filesystem::path root() const { return SMAppDelegate::backupRootBelow(home.path()); }
  // Makes the controller and shows its window; `before` may add catalogues before launch.
  void launch(const std::function<void(SMAppDelegate&)>& before = {});
  SMAppDelegate& window() { return *controller; }

  // A backup over a test decoder whose loads the test can hold, in a device of its own name.
  struct HeldBackup {
    BackupModel* backup;
    fixtures::TestDecoder* decoder;
  };
  HeldBackup addTestBackup(SMAppDelegate& delegate, const std::string& deviceName, int photos, bool encrypted = false);

  int rowOf(const void* item) const;
  void clickRow(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
  void selectBackup(const BackupModel* backup);
  // Waits for the backup's load and lets its finish handler run.
  void finishLoading(BackupModel& backup);
  void selectAndLoad(BackupModel* backup);

  fixtures::TemporaryFolder home;
  std::unique_ptr<QSettings> settings;
  int terminations = 0;
  std::unique_ptr<SMAppDelegate> controller;
  std::vector<std::unique_ptr<fixtures::TemporaryFolder>> extraFolders;
};

}  // namespace fotolode::ui::testing
