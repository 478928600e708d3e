#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include "catalogue/BackupLibrary.h"
#include "items/ExportRequest.h"
#include "ui/BackupPresenter.h"
#include "ui/KLVAdjustingValueAnimation.h"
#include "ui/KLVImageBrowserView.h"
#include "ui/KLVSourceList.h"

class QAction;
class QClipboard;
class QMimeData;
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

class BackgroundWork;
class BackupListModel;
class DeviceLibraryPresenter;
class ExportController;
class ExportProgress;
struct ExportSummary;
class FilterBar;
class PhotoViewer;
class TemporaryPhotoFiles;
struct UnlockOutcome;

// The controller of the one main window. It puts the window together and answers the source list
// and the photo grid, handing each job to the object that holds it: the source list's content
// and which backups are busy (BackupListModel), what the panel and the centre text say
// (BackupPresenter), the exports (ExportController), and the window's work off the main thread,
// unlocking and copying photos for other programs (BackgroundWork, TemporaryPhotoFiles).
// Everything runs on the main thread; work announced on other threads is handed over to it.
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
    // Where the digests of photos are kept between runs, for the libraries of devices; none keeps
    // none.
    std::optional<std::filesystem::path> digestCacheFolder;
  };

  static constexpr float kInitialZoomLevel = 0.3f;
  static constexpr double kMaxZoom = 1.0;
  static constexpr int kSliderSteps = 1000;
  static constexpr const char* kBackupFoldersKey = "backupFolders";
  // The window's size and place, the divider and the zoom, as they were left.
  static constexpr const char* kWindowGeometryKey = "windowGeometry";
  static constexpr const char* kSplitViewKey = "splitView";
  static constexpr const char* kZoomLevelKey = "zoomLevel";
  // A copy for other programs of more photos or bytes than these asks first, since each is
  // written to the disk as soon as a file manager looks at the clipboard.
  static constexpr std::size_t kLargeCopyItems = 500;
  static constexpr std::uint64_t kLargeCopyBytes = 2'000'000'000;

  explicit SMAppDelegate(Environment environment, QObject* parent = nullptr);
  ~SMAppDelegate() override;

  // The backup root of the Mac, beneath a home folder.
  static std::filesystem::path backupRootBelow(const std::filesystem::path& home);
  // The size of a first window that asks for `wanted` on a screen with `available` room, where the
  // window manager's `frame` comes around it; never below `minimum`.
  static QSize firstWindowSize(QSize wanted, QSize minimum, QSize available, QSize frame);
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
  // The measure of the exports under way, with its Cancel button, beside the centre text.
  ExportProgress* exportProgress() const { return exportProgress_; }
  ExportController& exports() const { return *exports_; }
  // The question asked while quitting during an export, while it is open.
  QMessageBox* quitQuestion() const;
  // The message that said how the last export ended, while it is open.
  QMessageBox* exportMessage() const;
  // Turns on the message panel while a backup's password is being tried.
  QProgressBar* unlockSpinner() const;
  QSplitter* splitView() const;
  QAction* action(const char* objectName) const;
  BackupLibrary& library() { return library_; }
  OperationQueue& exportOperationQueue() const;
  BackupListModel& sourceListModel() const { return *sourceListModel_; }
  BackupPresenter& presenter() const { return *presenter_; }
  // Merges each device's backups for its All Backups row and keeps what it merged.
  DeviceLibraryPresenter& deviceLibraries() const { return *deviceLibraries_; }
  // Where photos copied or dragged out are written.
  const std::shared_ptr<TemporaryPhotoFiles>& temporaryPhotoFiles() const { return temporaryPhotoFiles_; }
  QAction* pendingMenuItem() const { return pendingMenuItem_; }
  // The bar above the grid that chooses the items it shows.
  FilterBar* filterBar() const { return filterBar_; }
  // The photo or video shown large in place of the grid, hidden while the grid shows.
  PhotoViewer* viewer() const { return viewer_; }
  void openViewerAt(std::size_t itemIndex);
  // Back to the grid, with that item selected and in view.
  void closeViewerAt(std::size_t itemIndex);
  // Shows the file that holds an item's bytes in the file manager, or says why it cannot.
  void showItemInFileManager(std::size_t itemIndex);

  // Window setup, run once by the constructor.
  void awakeFromNib();
  // The launch: migration, the removal of copies a killed run left, scan, source list, the alert
  // when nothing was found, and the observations of the loading notifications and the grid.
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
  // Stops trying the backup's password: the window no longer waits, and the answer is dropped.
  void cancelUnlockOf(BackupModel* backup);
  bool unlocking(const BackupModel* backup) const {
    return presenter_->state(backup) == BackupPresenter::State::Unlocking;
  }

  // Nothing when no backup's row is selected.
  BackupModel* selectedBackup() const;
  // The device whose All Backups row is selected; nothing for any other row.
  const BackupLibrary::Device* selectedDeviceLibrary() const;
  // The device whose merged library the grid shows; nothing while it shows a backup's photos.
  const BackupLibrary::Device* shownDeviceLibrary() const { return shownLibrary_; }
  bool hasSelection() const;
  std::size_t exportOperationCount() const;
  float zoomLevel() const { return zoomLevel_; }
  void setZoomLevel(float zoomLevel);
  double maxZoom() const override { return kMaxZoom; }
  // Toggles between the top and the first zoom, animated; the photo clicked makes no difference.
  void imageBrowserCellWasDoubleClickedAtIndex(KLVImageBrowserView* browser, std::size_t index);
  // The running or last double-click animation; none before the first.
  const KLVAdjustingValueAnimation* zoomAnimation() const { return zoomAnimation_.get(); }
  KLVAdjustingValueAnimation* zoomAnimation() { return zoomAnimation_.get(); }

  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  static double splitViewConstrainMinCoordinateOfSubviewAt(double proposedMinimum, int dividerIndex);
  static double splitViewConstrainMaxCoordinateOfSubviewAt(double proposedMaximum, int dividerIndex);

  // The export commands open the folder panel and return at once. Each export of the window
  // takes the options last chosen in the panel.
  void exportSelectedPhotosFromSelectedBackup();
  void exportAllPhotosFromSelectedBackup();
  // The options the next export of the window takes.
  ExportOptions exportOptions() const;
  // Stops every export under way (the progress's Cancel button).
  void cancelExports();
  // The photos at those indexes in the order the grid shows them (`shown`, its item indexes in
  // its order), each once: an export writes them in this order, so a disk that fills up keeps the
  // first the person sees. Those the grid does not show (a filter leaves them out) follow, in the
  // order of the backup's items.
  static std::vector<const ImageItem*> itemsInGridOrder(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                        const std::vector<std::size_t>& indexes,
                                                        const std::vector<std::size_t>& shown);
  // Edit ▸ Copy: the selected photos on the clipboard; a copy of more than kLargeCopyItems photos
  // or kLargeCopyBytes asks first, offering to export them instead.
  void copySelectedPhotos();
  // Whether a copy of that many photos of that size asks first.
  static bool isLargeCopy(std::size_t items, std::uint64_t bytes) {
    return items > kLargeCopyItems || bytes > kLargeCopyBytes;
  }
  std::vector<std::string> imageBrowserExportItemsToDestination(KLVImageBrowserView* browser,
                                                                const std::vector<const ImageItem*>& items,
                                                                const std::filesystem::path& destination) override;
  // Puts the photos the grid shows at those indexes on the clipboard, in index order, in place of
  // what it held, and answers their number; refused with 0, the clipboard untouched, while photos
  // are being exported. Another program that reads their files is answered once they are written.
  std::size_t imageBrowserWriteItemsAtIndexesToPasteboard(KLVImageBrowserView* browser,
                                                          const std::vector<std::size_t>& indexes,
                                                          QClipboard& pasteboard);

  // File ▸ Add Backup Folder…: a panel, then addBackupFolderAt with the folder chosen.
  void addBackupFolder();
  // File ▸ Remove Backup Folder: stops looking in a folder that was added, forgets it and takes
  // its backups out of the list; false when it is not one of the added folders.
  bool removeBackupFolderAt(const std::filesystem::path& folder);
  // The folders added by hand, in the order they were added: those Remove Backup Folder lists.
  std::vector<std::filesystem::path> addedFolders() const;
  // Looks in every folder again and lists the backups copied in since (View ▸ Refresh, F5).
  void refreshBackups();
  // The folders and the unlisted folders in them that the window watches, so that a backup copied
  // in appears by itself.
  QStringList watchedFolders() const;
  // Looks whether each listed backup's folder is there: a folder gone shows as such, and one back
  // shows its photos again, its thumbnails asked for anew. While any is gone the window looks again
  // every few seconds, since a drive plugged back in may tell no watched folder.
  void checkBackupFolders();
  bool lookingForMissingFolders() const;
  // Help ▸ About Fotolode and Help ▸ Fotolode Help.
  void showAbout();
  void showHelp();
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
  QString sourceListToolTipForItem(SourceListView& view, SourceListItem item) override;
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
  void watchFolders();
  void restoreWindowState();
  void saveWindowState();
  void updateRemoveFolderMenu();
  void showNoBackupsAlert();
  // Measures every listed backup's size on disk off the main thread, for the rows' tooltips.
  void measureBackups();
  // What the window says beyond the panel once the selected backup has loaded: the alerts.
  void backupShown(BackupModel* backup, BackupPresenter::State state);
  // The alert of a backup that is encrypted and not unlocked.
  void showEncryptedAlert(BackupModel* backup);
  void unlockFinished(const UnlockOutcome& outcome);
  void showPanel(const BackupPresenter::Panel& panel);
  void setCentreText(const QString& line);
  void exportAllPhotosOf(BackupModel* backup);
  // The panel, then the export of the backup's photos at `indexes` (all of them for none).
  void exportPhotosOf(BackupModel* backup, std::optional<std::vector<std::size_t>> indexes);
  void showExportSummary(const ExportSummary& summary);
  // The item indexes the grid shows in its order, while it shows that backup; none otherwise.
  std::vector<std::size_t> gridOrderOf(const BackupModel* backup) const;
  // Export All… and Export Selected… only where they would export something.
  void updateExportCommands();
  // The quit question follows the count of photos still being exported.
  void updateQuitQuestion();
  // The copies written for the clipboard's photos go once the clipboard holds something else.
  void clipboardChanged();
  // Shows the device's merged library in the grid, merging it first where it is not yet.
  // Forgets the merged library of the backup's device, merging it again where its row is selected.
  void forgetDeviceLibraryOf(const BackupModel* backup);
  void showDeviceLibrary(const BackupLibrary::Device& device);
  void deviceLibraryMerged(const BackupLibrary::Device* device);
  // The backups listed changed: every device's library is merged again when next shown.
  void backupsListChanged();
  // The panel, then the export of the device library's photos at those item indexes of the grid
  // (all of them for none), each photo once from its newest copy.
  void exportLibraryPhotosOf(const BackupLibrary::Device* device, std::optional<std::vector<std::size_t>> indexes);
  // The panel, then the export of the items `chosen` answers once the panel is confirmed.
  void exportChosenItems(std::function<std::vector<const ImageItem*>()> chosen);
  // The grid's items at those item indexes, in the grid's order, then those it does not show.
  std::vector<const ImageItem*> shownItemsInGridOrder(const std::vector<std::size_t>& indexes) const;
  // The photos of a backup whose content is ready; none before, so the main thread never waits for a load.
  const std::vector<std::unique_ptr<ImageItem>>* readyPhotos(BackupModel* backup) const;
  std::vector<std::filesystem::path> rememberedFolders() const;
  void rememberFolder(const std::filesystem::path& folder);
  void terminate();
  // Whether quitting may go ahead now; asks first when exports are queued.
  bool confirmQuit();
  void setUpViewer();
  // The items of the shown backup in the grid's order, and the grid brought to one of them.
  std::vector<std::size_t> gridItemOrder() const;
  void revealGridItem(std::size_t itemIndex);
  void leaveViewer();

  Environment environment_;
  std::optional<std::filesystem::path> bundle_;
  // Before the window, so the grid's thumbnail workers are gone before the backups they read.
  BackupLibrary library_;
  QFileSystemWatcher* folderWatcher_ = nullptr;  // owned by this
  QTimer* refreshTimer_ = nullptr;               // owned by this
  QTimer* missingFolderTimer_ = nullptr;         // owned by this
  std::set<const BackupModel*> unavailable_;
  std::unique_ptr<BackupListModel> sourceListModel_;
  std::unique_ptr<BackupPresenter> presenter_;
  std::unique_ptr<Ui::MainWindow> ui_;
  std::unique_ptr<QMainWindow> window_;
  float zoomLevel_ = 0;
  std::unique_ptr<KLVAdjustingValueAnimation> zoomAnimation_;
  QPointer<QAction> pendingMenuItem_;
  FilterBar* filterBar_ = nullptr;  // owned by its room in the window
  bool quitConfirmed_ = false;
  QPointer<QMessageBox> quitQuestion_;
  QPointer<QMessageBox> exportMessage_;
  ExportProgress* exportProgress_ = nullptr;  // owned by the bottom bar
  // The photos this window put on the clipboard last, and their copy's id.
  QPointer<QMimeData> clipboardData_;
  std::optional<std::uint64_t> clipboardCopy_;
  std::vector<std::unique_ptr<ObserverRegistration>> observers_;
  // After the library and the window: its unlocks and copies end before the backups they read go.
  std::unique_ptr<BackgroundWork> work_;
  // After the work it runs on.
  std::unique_ptr<DeviceLibraryPresenter> deviceLibraries_;
  const BackupLibrary::Device* shownLibrary_ = nullptr;
  // The attempt at each backup's password under way, so that it can be stopped alone.
  std::map<const BackupModel*, std::shared_ptr<std::stop_source>> unlockAttempts_;
  // Backups loading again after an unlock: a device's library merged before their load ended
  // would still lack their photos.
  std::set<const BackupModel*> reloadingAfterUnlock_;
  BackupPresenter::Action panelAction_ = BackupPresenter::Action::None;
  // Whether the selection last moved by the keyboard rather than by a click.
  bool selectedByKeys_ = false;
  std::shared_ptr<TemporaryPhotoFiles> temporaryPhotoFiles_;
  PhotoViewer* viewer_ = nullptr;  // owned by the window
  // Last, so it goes first: its workers finish before anything they report to is gone.
  std::unique_ptr<ExportController> exports_;
};

}  // namespace fotolode::ui
