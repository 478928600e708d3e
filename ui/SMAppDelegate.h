#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "catalogue/BackupLibrary.h"
#include "ui/BackupUnlockTask.h"
#include "ui/KLVAdjustingValueAnimation.h"
#include "ui/KLVImageBrowserView.h"
#include "ui/KLVSourceList.h"

class QAction;
class QClipboard;
class QLabel;
class QMainWindow;
class QMessageBox;
class QProgressBar;
class QSettings;
class QSlider;
class QSplitter;

namespace Ui {
class MainWindow;
}

namespace fotolode {
class ObserverRegistration;
class OperationQueue;
}  // namespace fotolode

namespace fotolode::ui {

// The controller of the one main window: it owns the catalogue of backups and the export queue,
// answers the source list and the photo grid, and keeps the message panel and the centre text in
// step with what is selected, loading and exporting. Everything runs on the main thread; work
// announced on other threads is handed over to it.
class SMAppDelegate : public QObject,
                      public KLVSourceListDataSource,
                      public KLVSourceListDelegate,
                      public KLVImageBrowserViewDelegate {
  Q_OBJECT
  Q_PROPERTY(float zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY hasSelectionChanged)
  Q_PROPERTY(qulonglong exportOperationCount READ exportOperationCount NOTIFY exportOperationCountChanged)

 public:
  // Where the program looks, what it remembers and how it ends, so tests can give their own.
  struct Environment {
    std::filesystem::path home;
    // Remembers the added backup folders; none remembers nothing.
    QSettings* settings = nullptr;
    // Ends the program; none quits the application.
    std::function<void()> terminate;
  };

  static constexpr float kInitialZoomLevel = 0.3f;
  static constexpr double kMaxZoom = 1.0;
  static constexpr int kSliderSteps = 1000;
  static constexpr const char* kBackupFoldersKey = "backupFolders";

  explicit SMAppDelegate(Environment environment, QObject* parent = nullptr);
  ~SMAppDelegate() override;

  // The backup root of the Mac, beneath a home folder.
  static std::filesystem::path backupRootBelow(const std::filesystem::path& home);
  // The usual environment: HOME, the settings of organisation and application "Fotolode".
  static Environment defaultEnvironment(QSettings& settings);

  QMainWindow* window() const;
  KLVSourceList* sourceList() const;
  KLVImageBrowserView* browser() const;
  QWidget* textView() const;
  QLabel* text() const;
  QLabel* centreText() const;
  QSlider* zoomSlider() const;
  QProgressBar* exportSpinner() const;
  // Turns on the message panel while a backup's password is being tried.
  QProgressBar* unlockSpinner() const;
  QSplitter* splitView() const;
  QAction* action(const char* objectName) const;
  BackupLibrary& library() { return library_; }
  OperationQueue& exportOperationQueue() const { return *exportOperationQueue_; }
  QAction* pendingMenuItem() const { return pendingMenuItem_; }

  // Window setup, run once by the constructor.
  void awakeFromNib();
  // The launch: migration, scan, source list, the alert when nothing was found, and the
  // observations of the loading notifications and the export queue.
  void applicationDidFinishLaunching();
  // The rename migration of a copy installed under the former name; true when it has ended the
  // program, so nothing else of the launch may run.
  bool upgradeToFotolode();
  // The application bundle the program runs from; without one (a build folder, a test) the
  // rename migration has nothing to do.
  void setApplicationBundle(std::filesystem::path bundle) { bundle_ = std::move(bundle); }

  void didStartLoading(const void* backup);
  void finishedLoading(const void* backup);
  void exportOperationsChanged();
  void updateCentreText();
  void updateMenuItem();
  void revealSelectedInFinder();
  // Asks for the backup's password and tries it off the main thread; a wrong one asks again with
  // `problem`. Once unlocked, the backup loads again and shows its photos as any other.
  void askForPasswordOfBackup(BackupModel* backup, const QString& problem = {});
  bool unlocking(const BackupModel* backup) const { return unlockTasks_.count(backup) != 0; }

  // Nothing when no row is selected.
  BackupModel* selectedBackup() const;
  bool hasSelection() const;
  std::size_t exportOperationCount() const;
  float zoomLevel() const { return zoomLevel_; }
  void setZoomLevel(float zoomLevel);
  double maxZoom() const override { return kMaxZoom; }
  // Toggles between the top and the first zoom, animated; the photo clicked makes no difference.
  void imageBrowserCellWasDoubleClickedAtIndex(KLVImageBrowserView* browser, std::size_t index);
  // The running or last double-click animation; none before the first.
  const KLVAdjustingValueAnimation* zoomAnimation() const { return zoomAnimation_.get(); }

  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  static double splitViewConstrainMinCoordinateOfSubviewAt(double proposedMinimum, int dividerIndex);
  static double splitViewConstrainMaxCoordinateOfSubviewAt(double proposedMaximum, int dividerIndex);

  // The export commands open the folder panel and return at once.
  void exportSelectedPhotosFromSelectedBackup();
  void exportAllPhotosFromSelectedBackup();
  std::vector<std::string> imageBrowserExportItemsToDestination(KLVImageBrowserView* browser,
                                                                const std::vector<const ImageItem*>& items,
                                                                const std::filesystem::path& destination) override;
  // Puts the selected backup's photos at those indexes on the clipboard, in index order, in place
  // of what it held, and answers their number; refused with 0, the clipboard untouched, while
  // photos are being exported.
  std::size_t imageBrowserWriteItemsAtIndexesToPasteboard(KLVImageBrowserView* browser,
                                                          const std::vector<std::size_t>& indexes,
                                                          QClipboard& pasteboard);

  // File ▸ Add Backup Folder…: a panel, then addBackupFolderAt with the folder chosen.
  void addBackupFolder();
  // Lists the backups of the folder and remembers it; false (with an alert) when it brings none.
  bool addBackupFolderAt(const std::filesystem::path& folder);
  // Quits, asking first while photos are still being exported.
  void requestQuit();

  // Source list answers.
  std::size_t sourceListNumberOfChildrenOfItem(SourceListView& view, SourceListItem item) override;
  SourceListItem sourceListChildOfItem(SourceListView& view, std::size_t index, SourceListItem item) override;
  QString sourceListObjectValueForItem(SourceListView& view, SourceListItem item) override;
  void sourceListSetObjectValueForItem(SourceListView& view, const QString& value, SourceListItem item) override;
  bool sourceListIsItemExpandable(SourceListView& view, SourceListItem item) override;
  bool sourceListItemHasBadge(SourceListView& view, SourceListItem item) override;
  long sourceListBadgeValueForItem(SourceListView& view, SourceListItem item) override;
  bool sourceListItemHasIcon(SourceListView& view, SourceListItem item) override;
  QIcon sourceListIconForItem(SourceListView& view, SourceListItem item) override;
  std::optional<bool> sourceListItemIsProcessing(KLVSourceList& view, SourceListItem item) override;
  std::optional<bool> sourceListItemHasRightSideIcon(KLVSourceList& view, SourceListItem item) override;
  bool sourceListIsGroupAlwaysExpanded(SourceListView& view, SourceListItem group) override;
  std::unique_ptr<QMenu> sourceListMenuForEvent(SourceListView& view, const QMouseEvent& event,
                                                SourceListItem item) override;
  void sourceListSelectionDidChange(const SourceListNotification& notification) override;
  void sourceListDeleteKeyPressedOnRows(const SourceListNotification& notification) override;

 signals:
  void zoomLevelChanged();
  void hasSelectionChanged();
  void exportOperationCountChanged();
  void centreTextChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showNoBackupsAlert();
  // The panel and alert of a backup that is encrypted and not unlocked.
  void showEncrypted(BackupModel* backup);
  void unlockFinished(const UnlockOutcome& outcome);
  void showUnlockBusy(bool busy);
  void showPanel(const QString& message);
  void setCentreText(const QString& line);
  void showBrowser();
  // The photos of a backup whose content is ready; none before, so the main thread never waits for a load.
  const std::vector<std::unique_ptr<ImageItem>>* readyPhotos(BackupModel* backup) const;
  std::vector<std::filesystem::path> rememberedFolders() const;
  void rememberFolder(const std::filesystem::path& folder);
  void reportFailedExport(std::size_t failures, std::size_t total, const std::filesystem::path& destination,
                          const std::string& firstReason);
  void terminate();
  // Whether quitting may go ahead now; asks first when exports are queued.
  bool confirmQuit();

  Environment environment_;
  std::optional<std::filesystem::path> bundle_;
  // Before the window, so the grid's thumbnail workers are gone before the backups they read.
  BackupLibrary library_;
  std::unique_ptr<Ui::MainWindow> ui_;
  std::unique_ptr<QMainWindow> window_;
  float zoomLevel_ = 0;
  std::unique_ptr<KLVAdjustingValueAnimation> zoomAnimation_;
  QPointer<QAction> pendingMenuItem_;
  // Backups between their started and finished notifications, as the main thread has heard.
  std::set<const void*> loading_;
  bool quitConfirmed_ = false;
  QPointer<QMessageBox> quitQuestion_;
  std::vector<std::unique_ptr<ObserverRegistration>> observers_;
  // The unlocks under way, one per backup; after the library, so each ends before its backup goes.
  std::map<const BackupModel*, std::unique_ptr<BackupUnlockTask>> unlockTasks_;
  // Last, so it goes first: its workers finish before anything they report to is gone.
  std::unique_ptr<OperationQueue> exportOperationQueue_;
};

}  // namespace fotolode::ui
