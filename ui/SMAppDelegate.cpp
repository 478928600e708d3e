/*
 * Runs the main window: it ties the list of backups to the photo grid, the viewer, the exports and
 * the menus, and answers the source list's questions from its model. A new selection starts a load
 * or a merge, and finishedLoading or deviceLibraryMerged later fills the grid on the window's
 * thread. What the grid holds is told by browser()->backup() or, for a device's library, by
 * shownLibrary_; since loads, merges, unlocks and dialogs answer late, their handlers compare
 * these with the selection before acting. The destructor takes the parts down in a fixed order, so
 * that no late answer reaches something already gone.
 */
#include "ui/SMAppDelegate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include "catalogue/DeviceLibrary.h"
#include "catalogue/DigestCache.h"
#include "catalogue/LoadingNotifications.h"
#include "catalogue/UserTexts.h"
#include "items/ContentFileLocation.h"
#include "items/ImageItem.h"
#include "platform/ByteCountText.h"
#include "platform/FolderSize.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ThumbnailDiskCache.h"
#include "ui/AboutDialog.h"
#include "ui/BackgroundWork.h"
#include "ui/BackupListModel.h"
#include "ui/DeviceLibraryPresenter.h"
#include "ui/ExportController.h"
#include "ui/ExportProgress.h"
#include "ui/ExportSettings.h"
#include "ui/ExportSummary.h"
#include "ui/FilterBar.h"
#include "ui/HelpBook.h"
#include "ui/PhotoMimeData.h"
#include "ui/ProductRenameMigration.h"
#include "ui/TemporaryPhotoFiles.h"
#include "ui/UnlockOutcome.h"
#include "ui/WindowTexts.h"
#include "ui/platform/Alert.h"
#include "ui/platform/ExportPanel.h"
#include "ui/platform/PasswordDialog.h"
#include "ui/platform/Workspace.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/Thumbnail.h"
#include "ui/thumbnails/ThumbnailProvider.h"
#include "ui/viewer/FileManagerItems.h"
#include "ui/viewer/PhotoViewer.h"
#include "ui_MainWindow.h"

// The resources are in a static library: nothing would pull them in otherwise.
static void loadResources() {
  // Stands outside the namespace, because the macro declares a function that Qt's resource
  // compiler defines in the global one.
  Q_INIT_RESOURCE(Fotolode);
}

namespace fotolode::ui {
using texts::formatted;
using texts::toQt;

namespace {

// The lower end of the zoom slider and of a zoom read back from the settings; maxZoom() is the
// upper end of both.
constexpr float kMinimumZoom = 0.1f;
// In pixels, and inside the 200 to 300 that the source list's width is held to.
constexpr int kInitialSourceListWidth = 220;
// How often the folders of backups that have gone are looked for.
constexpr int kMissingFolderInterval = 3000;

QString pathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// A failure made without its text still reads as its reason.
QString unlockFailureText(const UnlockFailure& failure) {
  return failure.text.empty() ? QString::fromStdString(failure.reason) : texts::translated(failure.text);
}

}  // namespace

// Wires the window but neither shows it nor looks for backups: applicationShouldHandleReopen does
// the first and applicationDidFinishLaunching the second. awakeFromNib comes last, since its
// updateExportCommands already asks the source list for its selection and so needs the delegate
// and data source set here.
SMAppDelegate::SMAppDelegate(Environment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      sourceListModel_(std::make_unique<BackupListModel>(library_)),
      ui_(std::make_unique<Ui::MainWindow>()),
      window_(std::make_unique<QMainWindow>()),
      work_(std::make_unique<BackgroundWork>()),
      deviceLibraries_(std::make_unique<DeviceLibraryPresenter>(*work_, environment_.digestCacheFolder)),
      temporaryPhotoFiles_(TemporaryPhotoFiles::forHome(*work_, environment_.home)),
      exports_(std::make_unique<ExportController>()) {
  // Before any widget is built, so that resource paths the form may use already resolve.
  loadResources();
  // Under each device of two or more backups, first the library of all of them.
  sourceListModel_->setShowsAllBackupsRows(true);
  ui_->setupUi(window_.get());
  presenter_ = std::make_unique<BackupPresenter>([this] { return selectedBackup(); },
                                                 [this] { return browser()->selectionIndexes().size(); });
  sourceList()->setDelegate(this);
  sourceList()->setDataSource(this);
  browser()->setDelegate(this);
  browser()->setTemporaryPhotoFiles(temporaryPhotoFiles_);
  // The filter bar above the grid, and the centre text counting what the grid shows.
  filterBar_ = new FilterBar(ui_->filterBarRoom);
  ui_->filterBarLayout->addWidget(filterBar_);
  connect(filterBar_, &FilterBar::queryChanged, browser(), &ImageBrowserView::setQuery);
  // The presenter asks for these counts whenever it writes the centre text. Without a selected
  // backup they stay as they start; with one, they come from the grid, where the filter has its
  // say, and include the photos and videos chosen there.
  presenter_->setShownCounts([this] {
    BackupPresenter::Counts counts;
    const ImageItemListModel& shown = browser()->photoModel();
    if (!selectedBackup()) return counts;
    // Until the grid has taken over the selected backup, its counts and its selection belong to
    // something else. The backup's own items are counted instead, and no selection is reported.
    if (browser()->backup() != selectedBackup()) {
      for (const auto& item : selectedBackup()->imageItems()) {
        (item->record().kind == MediaKind::Video ? counts.videos : counts.photos) += 1;
      }
      return counts;
    }
    counts.photos = shown.shownPhotoCount();
    counts.videos = shown.shownVideoCount();
    for (std::size_t index : browser()->selectionIndexes()) {
      const ImageItem* item = shown.itemAtIndex(index);
      if (item) (item->record().kind == MediaKind::Video ? counts.selectedVideos : counts.selectedPhotos) += 1;
    }
    return counts;
  });
  window_->installEventFilter(this);

  connect(presenter_.get(), &BackupPresenter::panelChanged, this, &SMAppDelegate::showPanel);
  connect(presenter_.get(), &BackupPresenter::centreTextChanged, this, &SMAppDelegate::setCentreText);
  connect(presenter_.get(), &BackupPresenter::shown, this, &SMAppDelegate::backupShown);
  connect(presenter_.get(), &BackupPresenter::busyChanged, sourceListModel_.get(), &BackupListModel::setBusy);
  // The row asks again whether it is busy, and its spinner follows.
  connect(sourceListModel_.get(), &BackupListModel::busyChanged, this,
          [this](BackupModel* backup) { sourceList()->reloadItem(backup); });
  connect(deviceLibraries_.get(), &DeviceLibraryPresenter::mergingChanged, this,
          [this](const BackupLibrary::Device* device, bool merging) {
            sourceListModel_->setMerging(device, merging);
            // The signal may come without a device, and a device may have no row in the list, so
            // the row is redrawn only when the model still knows it. The cast merely suits
            // reloadItem's parameter.
            if (const AllBackupsRow* row = device ? sourceListModel_->allBackupsRowOf(*device) : nullptr) {
              if (sourceListModel_->indexOf(row).isValid()) sourceList()->reloadItem(const_cast<AllBackupsRow*>(row));
            }
          });
  connect(deviceLibraries_.get(), &DeviceLibraryPresenter::merged, this, &SMAppDelegate::deviceLibraryMerged);
  connect(exports_.get(), &ExportController::remainingChanged, this, &SMAppDelegate::exportOperationsChanged);
  connect(exports_.get(), &ExportController::refusedInsideBackup, this, [this](const std::filesystem::path& backup) {
    Alert::show(window(), toQt(texts::kInsideBackupTitle), formatted(texts::kInsideBackupText, {backup}));
  });
  connect(exports_.get(), &ExportController::exportFinished, this, &SMAppDelegate::showExportSummary);
  awakeFromNib();
}

SMAppDelegate::~SMAppDelegate() {
  // While the window is still there: saveWindowState stores nothing once window_ is empty.
  saveWindowState();
  // Photos on the clipboard point into the backups, which go with this controller.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    if (qobject_cast<const PhotoMimeData*>(clipboard->mimeData())) clipboard->clear();
  }
  // The animation writes this object's zoomLevel property, so it must not tick while the parts
  // below are taken down.
  if (zoomAnimation_) zoomAnimation_->stopAnimation();
  // In this order: no export reports back, no load reaches the window, no unlock or copy runs
  // any more, and the window (with the grid's thumbnail workers) goes before the backups it shows.
  exports_.reset();
  observers_.clear();
  work_.reset();
  // The list is destroyed with the window, and events it gets on the way must not reach
  // eventFilter, which asks the list and the presenter about the selection.
  sourceList()->viewport()->removeEventFilter(this);
  sourceList()->removeEventFilter(this);
  window_.reset();
}

std::filesystem::path SMAppDelegate::backupRootBelow(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "MobileSync" / "Backup";
}

SMAppDelegate::Environment SMAppDelegate::defaultEnvironment(QSettings& settings) {
  return Environment{
      std::filesystem::path(QDir::homePath().toStdString()), &settings, {}, DigestCache::defaultFolder()};
}

QMainWindow* SMAppDelegate::window() const {
  return window_.get();
}
// This and the accessors after it hand out widgets of the form, which belong to the window: the
// pointers are good only as long as window_ is.
KLVSourceList* SMAppDelegate::sourceList() const {
  return ui_->sourceList;
}
KLVImageBrowserView* SMAppDelegate::browser() const {
  return ui_->browser;
}
QWidget* SMAppDelegate::textView() const {
  return ui_->textView;
}
QLabel* SMAppDelegate::text() const {
  return ui_->text;
}
QLabel* SMAppDelegate::centreText() const {
  return ui_->centreText;
}
QSlider* SMAppDelegate::zoomSlider() const {
  return ui_->zoomSlider;
}
QProgressBar* SMAppDelegate::exportSpinner() const {
  return ui_->exportSpinner;
}
QProgressBar* SMAppDelegate::unlockSpinner() const {
  return ui_->unlockSpinner;
}
QSplitter* SMAppDelegate::splitView() const {
  return ui_->splitView;
}
// Finds an action by its object name in the form. A name without an action gives null, and the
// callers in this class use the result directly, so a name changed in the form has to change here
// too.
QAction* SMAppDelegate::action(const char* objectName) const {
  return window_->findChild<QAction*>(QString::fromLatin1(objectName));
}
QMessageBox* SMAppDelegate::quitQuestion() const {
  return quitQuestion_;
}
QMessageBox* SMAppDelegate::exportMessage() const {
  return exportMessage_;
}
OperationQueue& SMAppDelegate::exportOperationQueue() const {
  return exports_->queue();
}

void SMAppDelegate::awakeFromNib() {
  // The embossed look of a raised label: a light copy of the text one pixel below it.
  auto* emboss = new QGraphicsDropShadowEffect(centreText());  // owned by the label
  emboss->setBlurRadius(0);
  emboss->setOffset(0, 1);
  emboss->setColor(QColor(255, 255, 255, 160));
  centreText()->setGraphicsEffect(emboss);

  // Nothing listens to zoomLevelChanged yet, so this value reaches the slider and the grid through
  // the direct call of follow() below. restoreWindowState may replace it afterwards, by then
  // through the signal.
  setZoomLevel(kInitialZoomLevel);
  // The slider counts in whole steps, its position being the zoom times kSliderSteps, rounded. Its
  // lowest position is thus a tenth of kSliderSteps.
  zoomSlider()->setRange(static_cast<int>(std::lround(kMinimumZoom * kSliderSteps)),
                         static_cast<int>(std::lround(maxZoom() * kSliderSteps)));

  // The slider and the grid follow zoomLevel; moving either changes it. An update carrying the
  // value already held goes no further.
  auto follow = [this] {
    int position = static_cast<int>(std::lround(zoomLevel_ * kSliderSteps));
    if (zoomSlider()->value() != position) {
      // Without the blocker the rounded position would come back through valueChanged and replace
      // the exact zoom: with 100 steps to a zoom of 1, a zoom of 0.456 would turn into 0.46.
      QSignalBlocker quiet(zoomSlider());
      zoomSlider()->setValue(position);
    }
    if (browser()->zoomValue() != zoomLevel_) browser()->setZoomValue(zoomLevel_);
  };
  connect(this, &SMAppDelegate::zoomLevelChanged, this, follow);
  follow();
  connect(zoomSlider(), &QSlider::valueChanged, this,
          [this](int position) { setZoomLevel(static_cast<float>(position) / kSliderSteps); });
  connect(browser(), &ImageBrowserView::zoomValueChanged, this, [this] { setZoomLevel(browser()->zoomValue()); });
  browser()->thumbnailProvider().setDiskCache(ThumbnailDiskCache::openForUser());
  connect(browser(), &ImageBrowserView::cellWasDoubleClicked, this,
          [this](std::size_t index) { imageBrowserCellWasDoubleClickedAtIndex(browser(), index); });

  // Divider 0 is the source list's width.
  sourceList()->setMinimumWidth(static_cast<int>(splitViewConstrainMinCoordinateOfSubviewAt(0, 0)));
  sourceList()->setMaximumWidth(static_cast<int>(splitViewConstrainMaxCoordinateOfSubviewAt(0, 0)));
  splitView()->setStretchFactor(0, 0);
  splitView()->setStretchFactor(1, 1);
  splitView()->setSizes({kInitialSourceListWidth, window_->width() - kInitialSourceListWidth});
  // After the default splitter sizes and the zoom connections, so that stored values win over the
  // defaults and a stored zoom moves the slider and the grid.
  restoreWindowState();

  // A hidden widget normally gives up its place in the layout; keeping it stops the rest of the
  // bottom bar from jumping each time an export starts or ends.
  QSizePolicy keepRoom = exportSpinner()->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  exportSpinner()->setSizePolicy(keepRoom);
  exportSpinner()->hide();
  unlockSpinner()->hide();
  // The window opens on the message instead of the grid. showPanel swaps the two once a backup or
  // a device's library is there to show.
  browser()->hide();
  textView()->show();
  QFont message = text()->font();
  message.setPointSizeF(message.pointSizeF() * 1.6);
  message.setBold(true);
  text()->setFont(message);
  text()->setForegroundRole(QPalette::PlaceholderText);

  exportProgress_ =
      new ExportProgress({toQt(texts::kCancelExport), toQt(texts::kCancelExportName), toQt(texts::kExportProgressName)},
                         ui_->bottomBar);  // owned by the bottom bar
  ui_->bottomLayout->insertWidget(ui_->bottomLayout->indexOf(centreText()) + 1, exportProgress_);
  connect(exportProgress_, &ExportProgress::cancelRequested, this, &SMAppDelegate::cancelExports);

  ui_->panelButton->hide();
  // One button serves two offers. panelAction_, which showPanel sets together with the button's
  // text, says which of them is meant at the moment of the click; with no action the click does
  // nothing.
  connect(ui_->panelButton, &QPushButton::clicked, this, [this] {
    BackupModel* backup = selectedBackup();
    if (panelAction_ == BackupPresenter::Action::Unlock) askForPasswordOfBackup(backup);
    else if (panelAction_ == BackupPresenter::Action::CancelUnlock) cancelUnlockOf(backup);
  });
  // Moving through the list with the arrow keys shows each backup without stopping at an alert;
  // a click or Enter on an encrypted backup opens it.
  sourceList()->installEventFilter(this);
  sourceList()->viewport()->installEventFilter(this);

  action("actionAddBackupFolder")->setShortcut(QKeySequence::Open);
  connect(action("actionAddBackupFolder"), &QAction::triggered, this, &SMAppDelegate::addBackupFolder);
  connect(action("actionRefresh"), &QAction::triggered, this, &SMAppDelegate::refreshBackups);
  connect(action("actionExportSelected"), &QAction::triggered, this,
          &SMAppDelegate::exportSelectedPhotosFromSelectedBackup);
  connect(action("actionExportAll"), &QAction::triggered, this, &SMAppDelegate::exportAllPhotosFromSelectedBackup);
  connect(action("actionQuit"), &QAction::triggered, this, &SMAppDelegate::requestQuit);
  connect(action("actionAbout"), &QAction::triggered, this, &SMAppDelegate::showAbout);
  connect(action("actionHelp"), &QAction::triggered, this, &SMAppDelegate::showHelp);
  connect(action("actionSelectAll"), &QAction::triggered, browser(), &QAbstractItemView::selectAll);
  // Escape lets go of the photos chosen, as it does in a file manager's grid.
  auto* deselect = new QAction(browser());  // owned by the grid
  deselect->setShortcut(QKeySequence(Qt::Key_Escape));
  // Bound to the grid alone, so that Escape pressed elsewhere in the window is not taken by it.
  deselect->setShortcutContext(Qt::WidgetShortcut);
  browser()->addAction(deselect);
  connect(deselect, &QAction::triggered, browser(), &QAbstractItemView::clearSelection);
  // The keys zoom as a pinch does, with its limits.
  action("actionZoomIn")->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(action("actionZoomIn"), &QAction::triggered, this,
          [this] { browser()->magnifyWithEvent(KLVImageBrowserView::kZoomStep); });
  connect(action("actionZoomOut"), &QAction::triggered, this,
          [this] { browser()->magnifyWithEvent(-KLVImageBrowserView::kZoomStep); });
  action("actionCopy")->setShortcut(QKeySequence::Copy);
  connect(action("actionCopy"), &QAction::triggered, this, &SMAppDelegate::copySelectedPhotos);
  // Set once by hand, since the signal connected next speaks only of later changes.
  action("actionCopy")->setEnabled(hasSelection());
  connect(this, &SMAppDelegate::hasSelectionChanged, action("actionCopy"),
          [this] { action("actionCopy")->setEnabled(hasSelection()); });
  connect(this, &SMAppDelegate::hasSelectionChanged, this, &SMAppDelegate::updateExportCommands);
  updateExportCommands();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connect(clipboard, &QClipboard::dataChanged, this, &SMAppDelegate::clipboardChanged);
  }

  // Switching to the application also brings back a window that was hidden; for a visible one the
  // call changes nothing.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) applicationShouldHandleReopen(window_->isVisible());
  });
  setUpViewer();
}

// The viewer and the photo's context menu

void SMAppDelegate::setUpViewer() {
  viewer_ = new PhotoViewer(ui_->viewerRoom);  // owned by the window
  ui_->viewerLayout->addWidget(viewer_);
  // Handed over as a function, not as a list, so that each question gets the grid's order of that
  // moment, with its filter applied.
  viewer_->setSequence([this] { return gridItemOrder(); });
  // Lends the viewer the grid's thumbnail of the photo. The image is empty when the index names no
  // item or the thumbnail is not ready.
  viewer_->setPlaceholder([this](std::size_t index) {
    const ImageItem* item = browser()->photoModel().itemAtIndex(index);
    if (!item) return QImage();
    Thumbnail known = browser()->thumbnailProvider().thumbnail(QString::fromStdString(item->imageUID()));
    return known.state == ThumbnailState::Ready ? known.image : QImage();
  });
  connect(browser(), &KLVImageBrowserView::openRequested, this, &SMAppDelegate::openViewerAt);
  connect(viewer_, &PhotoViewer::closeRequested, this, &SMAppDelegate::closeViewerAt);
  // Copy and Export Selected… take the photo shown, as they take the photos chosen in the grid.
  connect(viewer_, &PhotoViewer::itemShown, this, [this](std::size_t index) {
    // The comparison spares the grid a new selection, and the signals that go with it, when this
    // photo is already the only one chosen.
    if (browser()->selectionIndexes() != std::vector<std::size_t>{index}) browser()->setSelectionIndexes({index});
  });
  connect(browser(), &KLVImageBrowserView::exportRequested, this,
          &SMAppDelegate::exportSelectedPhotosFromSelectedBackup);
  connect(browser(), &KLVImageBrowserView::copyRequested, this, [this] {
    imageBrowserWriteItemsAtIndexesToPasteboard(browser(), browser()->selectionIndexes(),
                                                *QGuiApplication::clipboard());
  });
  connect(browser(), &KLVImageBrowserView::showInFileManagerRequested, this, &SMAppDelegate::showItemInFileManager);
}

// The order is that of the screen, while each value is an index into the grid's photoModel(). With
// three items, shown last to first, the list reads 2, 1, 0.
std::vector<std::size_t> SMAppDelegate::gridItemOrder() const {
  return browser()->shownItemIndexes();
}

void SMAppDelegate::revealGridItem(std::size_t itemIndex) {
  browser()->revealItemIndex(itemIndex);
}

void SMAppDelegate::openViewerAt(std::size_t itemIndex) {
  // The grid's own items: one backup's, or a device's library over several backups.
  const ImageItemListModel& shown = browser()->photoModel();
  // An index past the items, as an earlier content of the grid could leave behind, opens nothing.
  if (itemIndex >= shown.itemCount()) return;
  std::vector<const ImageItem*> items;
  items.reserve(shown.itemCount());
  // Every item goes along, shown by the filter or not: an item's place in this vector must equal
  // its index in the grid, as gridItemOrder names the photos by that index.
  for (std::size_t index = 0; index < shown.itemCount(); ++index) items.push_back(shown.itemAtIndex(index));
  BackupModel* backup = selectedBackup();
  // The path is empty for a device's library, whose photos come from several backups, and also
  // when the grid does not show the selected backup.
  viewer_->setItems(std::move(items),
                    backup && browser()->backup() == backup ? backup->path() : std::filesystem::path());
  // The filter bar speaks of the grid, which the viewer stands in for.
  browser()->hide();
  ui_->filterBarRoom->hide();
  ui_->viewerRoom->show();
  viewer_->open(itemIndex);
}

// Ends on the photo that was looked at last. leaveViewer does not bring the grid back, because
// showPanel and a change of selection call it too and decide themselves what takes the viewer's
// place; so the grid is shown here.
void SMAppDelegate::closeViewerAt(std::size_t itemIndex) {
  leaveViewer();
  browser()->show();
  revealGridItem(itemIndex);
  browser()->setFocus(Qt::OtherFocusReason);
}

// Callers need not know whether the viewer is open. The test is isHidden, not isVisible, so the
// answer is also right while the whole window is not on screen.
void SMAppDelegate::leaveViewer() {
  if (!viewer_ || ui_->viewerRoom->isHidden()) return;
  viewer_->leave();
  ui_->viewerRoom->hide();
  // Back with the grid, unless the panel's message stands in its place.
  ui_->filterBarRoom->setVisible(textView()->isHidden());
}

// Works from the item's own backup and not from the selection. An index without an item, or an
// item whose delegate is no BackupModel, ends the call silently; a photo whose file is not in the
// backup gets an alert.
void SMAppDelegate::showItemInFileManager(std::size_t itemIndex) {
  const ImageItem* item = browser()->photoModel().itemAtIndex(itemIndex);
  // The backup the item belongs to, which a device's library does not share with its neighbours.
  const auto* backup = item ? dynamic_cast<const BackupModel*>(&item->delegate()) : nullptr;
  if (!backup) return;
  std::optional<std::filesystem::path> file = ContentFileLocation::of(item->record(), backup->path());
  if (!file) {
    Alert::show(window(), toQt(texts::kNoFileInBackupTitle), toQt(texts::kNoFileInBackupText));
    return;
  }
  FileManagerItems::show(*file, this, [this, shown = *file](bool opened) {
    if (!opened) {
      Alert::show(window(), toQt(texts::kNoFileManagerTitle), formatted(texts::kNoFileManagerPhotoText, {shown}));
    }
  });
}

// True means that the migration has already asked the program to end and launching must stop. A
// rewrite that failed counts as false: the program starts under its former name. Without a bundle
// there is nothing to migrate.
bool SMAppDelegate::upgradeToFotolode() {
  if (!bundle_) return false;
  ProductRenameMigration migration(*bundle_, ProductRenameMigration::systemSeams([this] { terminate(); }));
  switch (migration.run()) {
    case ProductRenameMigration::Outcome::NotNeeded:
    case ProductRenameMigration::Outcome::RewriteFailed:
      return false;
    case ProductRenameMigration::Outcome::Relaunched:
    case ProductRenameMigration::Outcome::QuitWithoutRelaunch:
      return true;
  }
  return false;
}

// Looks for backups and starts everything that depends on them. The upgrade is tried first,
// because once it returns true the program is ending and neither timers nor observers should be
// set up.
void SMAppDelegate::applicationDidFinishLaunching() {
  if (upgradeToFotolode()) return;
  // Copies for other programs that a killed run of this program left behind, in the cache folder
  // and in the temporary folder that earlier versions used.
  if (auto cache = TemporaryPhotoFiles::cacheFolder(environment_.home)) TemporaryPhotoFiles::removeStaleFolders(*cache);
  if (auto temporary = TemporaryPhotoFiles::temporaryFolder()) TemporaryPhotoFiles::removeStaleFolders(*temporary);

  // The usual root must go in first: addedFolders treats whatever stands first in the library as
  // not removable.
  library_.addFolder(backupRootBelow(environment_.home));
  for (const auto& folder : rememberedFolders()) library_.addFolder(folder);
  sourceListModel_->reload();
  sourceList()->reloadData();
  measureBackups();
  folderWatcher_ = new QFileSystemWatcher(this);
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  // A copy changes a folder many times over; one look once it has paused is enough.
  refreshTimer_->setInterval(500);
  // Each change starts the timer afresh: changes at 0, 200 and 400 ms lead to a single refresh at
  // 900 ms.
  connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, refreshTimer_, qOverload<>(&QTimer::start));
  connect(refreshTimer_, &QTimer::timeout, this, &SMAppDelegate::refreshBackups);
  missingFolderTimer_ = new QTimer(this);
  missingFolderTimer_->setInterval(kMissingFolderInterval);
  // Not started here. checkBackupFolders starts it when a backup's folder goes missing and stops
  // it once none is missing.
  connect(missingFolderTimer_, &QTimer::timeout, this, &SMAppDelegate::refreshBackups);
  watchFolders();
  updateRemoveFolderMenu();
  if (library_.empty()) showNoBackupsAlert();

  NotificationCenter& center = NotificationCenter::defaultCenter();
  // The notification may arrive on a loading thread, so the handler does no more than queue a call
  // to this object's thread. The pointer travels only as an identity, which the handlers turn back
  // into a backup through the model's backupAt.
  observers_.push_back(std::make_unique<ObserverRegistration>(
      center, std::string(kStartedLoadingImageFileSystem), [this](const void* backup) {
        QMetaObject::invokeMethod(
            this, [this, backup] { didStartLoading(backup); }, Qt::QueuedConnection);
      }));
  observers_.push_back(std::make_unique<ObserverRegistration>(
      center, std::string(kFinishedLoadingImageFileSystem), [this](const void* backup) {
        QMetaObject::invokeMethod(
            this, [this, backup] { finishedLoading(backup); }, Qt::QueuedConnection);
      }));

  connect(browser(), &ImageBrowserView::selectionIndexesChanged, this, [this] {
    emit hasSelectionChanged();
    updateCentreText();
  });
}

// Works out the size of every listed backup anew on a background worker. The paths are collected
// here first, so the job never walks the library's lists while the window's thread may be changing
// them; the sizes reach the model back on this thread.
void SMAppDelegate::measureBackups() {
  using Sizes = std::vector<std::pair<const BackupModel*, std::uint64_t>>;
  std::vector<std::pair<const BackupModel*, std::filesystem::path>> backups;
  for (const auto& device : library_.devices()) {
    for (const BackupModel* backup : device->backups) backups.emplace_back(backup, backup->path());
  }
  // Backups live as long as the library, which outlives the work; only their paths are read here.
  QFuture<Sizes> measured = work_->run<Sizes>([backups = std::move(backups), stop = work_->stopToken()] {
    Sizes sizes;
    for (const auto& [backup, path] : backups) {
      // A stop is noticed between two folders, not within one. The sizes measured until then are
      // still returned.
      if (stop.stop_requested()) break;
      sizes.emplace_back(backup, sizeOfFolder(path));
    }
    return sizes;
  });
  BackgroundWork::whenDone(measured, this, [this](const Sizes& sizes) {
    for (const auto& [backup, bytes] : sizes) sourceListModel_->setSizeOnDisk(backup, bytes);
  });
}

// Leaves two ways on: a folder that gives the list at least one backup, or the end of the program.
// A cancelled panel or an unsuitable folder brings the same alert up again, each time with the
// folders searched so far.
void SMAppDelegate::showNoBackupsAlert() {
  QStringList looked;
  for (const auto& folder : library_.folders()) looked << pathText(folder);
  QString informative = toQt(user_texts::kNoBackupsText) + QLatin1Char(' ') +
                        formatted(user_texts::kLookedIn, {looked.join(QStringLiteral(", ")).toStdString()});
  Alert::show(window(), toQt(user_texts::kNoBackupsTitle), informative, {Alert::okText(), toQt(texts::kChooseFolder)},
              [this](int button) {
                if (button != 1) {
                  // From the event loop, and not from inside the alert's own callback.
                  QTimer::singleShot(0, this, [this] { terminate(); });
                  return;
                }
                ExportPanel::openFolderPanel(window(), toQt(texts::kChooseFolderTitle), toQt(texts::kChoose),
                                             [this](std::optional<std::filesystem::path> folder) {
                                               // The order matters: the panel may have been
                                               // cancelled, the folder may hold no backups, or it
                                               // may be one already listed. In the last case
                                               // addBackupFolderAt returns true although nothing
                                               // was found, which is why the library is asked as
                                               // well.
                                               if (!folder || !addBackupFolderAt(*folder) || library_.empty()) {
                                                 showNoBackupsAlert();
                                               }
                                             });
              });
}

void SMAppDelegate::didStartLoading(const void* sender) {
  // The loading thread raises `processing` only after this notification, and nothing redraws
  // the row when it does: the backup counts as busy from now until it finishes.
  presenter_->loadingStarted(sourceListModel_->backupAt(sender));
}

// Drops the merged library of the device that holds this backup. If that library is the one
// selected, it is shown again at once, which means a new merge or, while a backup still reloads
// after its unlock, the loading message.
void SMAppDelegate::forgetDeviceLibraryOf(const BackupModel* backup) {
  for (const auto& device : library_.devices()) {
    if (std::find(device->backups.begin(), device->backups.end(), backup) == device->backups.end()) continue;
    deviceLibraries_->forget(device.get());
    if (selectedDeviceLibrary() == device.get()) showDeviceLibrary(*device);
  }
}

// Comes for every load that ends, whether its backup is selected or not. A backup is taken out of
// reloadingAfterUnlock_ before its device's library is forgotten; in the other order
// showDeviceLibrary would go on waiting for a load that is already over.
void SMAppDelegate::finishedLoading(const void* sender) {
  BackupModel* backup = sourceListModel_->backupAt(sender);
  // A merge that began between the unlock and the end of this load may have read the backup
  // still locked; it is merged again from the decrypted photos.
  if (backup && reloadingAfterUnlock_.erase(backup) != 0) forgetDeviceLibraryOf(backup);
  if (backup && backup == selectedBackup()) {
    // The same backup loaded again, for instance after its unlock, keeps the filter the person
    // set; another backup starts without one.
    if (backup != browser()->backup()) filterBar_->reset();
    // From here the grid holds one backup. shownLibrary_ must be empty whenever the grid has a
    // backup, as other methods tell the two kinds of content apart by it.
    shownLibrary_ = nullptr;
    filterBar_->setOffersOnlyInOlderBackups(false);
    browser()->setBackup(backup);
    filterBar_->setAlbums(browser()->photoModel().albums());
    // The times the items' own metadata say, for a backup whose library gave none; the grid
    // re-orders once they are read, keeping its selection.
    QFuture<bool> read = work_->run<bool>([backup] {
      backup->readCaptureTimes();
      return true;
    });
    BackgroundWork::whenDone(read, this, [this, backup](bool) {
      // The person may have moved on while the times were read. The backup keeps them, but a grid
      // that shows something else is left alone.
      if (backup != selectedBackup() || backup != browser()->backup()) return;
      browser()->refreshBackup();
      updateCentreText();
    });
  }
  // Also for a backup that is not selected, which would otherwise go on counting as busy. Only
  // what concerns the selected one follows after the next check.
  presenter_->loadingFinished(backup);
  if (!backup || backup != selectedBackup()) return;
  updateExportCommands();
  updateMenuItem();
  sourceList()->reloadItem(backup);
}

void SMAppDelegate::backupShown(BackupModel* backup, BackupPresenter::State state) {
  if (state == BackupPresenter::State::Unreadable) {
    Alert::show(window(), toQt(texts::kCatalogueUnreadableTitle), texts::translated(backup->loadOutcome().text()));
  } else if (state == BackupPresenter::State::Encrypted && !selectedByKeys_) {
    showEncryptedAlert(backup);
  }
}

void SMAppDelegate::showEncryptedAlert(BackupModel* backup) {
  // Only layouts that keep their keys in a keybag can be unlocked; for the others "OK" is all.
  const bool canUnlock = backup->delegate().canUnlock();
  // The answer is the index in this list: 0 for OK, 1 for Unlock, which exists only for a backup
  // that can be unlocked.
  QStringList buttons{Alert::okText()};
  if (canUnlock) buttons << toQt(texts::kUnlock);
  Alert::show(
      window(), toQt(user_texts::kEncryptedTitle),
      toQt(canUnlock ? user_texts::kEncryptedUnlockableText : user_texts::kEncryptedText), buttons,
      [this, backup](int button) {
        if (button == 1) askForPasswordOfBackup(backup);
      },
      QMessageBox::Warning, canUnlock ? 1 : 0, 0);
}

// Ignores a null backup, one that is being unlocked and one that is open already. `problem` is the
// text the dialog shows with its question, as after a wrong password; the first time it is empty.
void SMAppDelegate::askForPasswordOfBackup(BackupModel* backup, const QString& problem) {
  if (!backup || unlocking(backup) || backup->unlocked()) return;
  const PasswordDialog::Texts words{
      toQt(texts::kPasswordTitle), toQt(texts::kPasswordPrompt), toQt(texts::kPasswordFieldName),
      toQt(texts::kUnlockButton),  toQt(texts::kCancel),         toQt(texts::kShowPassword)};
  PasswordDialog::ask(window(), words, problem, [this, backup](std::optional<SecureBytes> password) {
    // Asked again because the dialog stays open while the window goes on working: an unlock of
    // this backup may have begun by other means, and two must not run at once.
    if (!password || unlocking(backup)) return;
    // Shared, since the job is copied; wiped as soon as the derivation has read it.
    auto secret = std::make_shared<SecureBytes>(std::move(*password));
    // A stop of this attempt alone, which the window's going also requests.
    auto attempt = std::make_shared<std::stop_source>();
    // Makes this attempt the current one for the backup. If it is cancelled and a second begins,
    // the late answer of the first finds a different stop source under the same backup and is
    // dropped.
    unlockAttempts_[backup] = attempt;
    QFuture<UnlockOutcome> unlocked = work_->run<UnlockOutcome>([backup, secret, attempt, all = work_->stopToken()] {
      // Joins two reasons to stop. A stop of all background work becomes a stop of this attempt
      // for as long as the job runs, and the callback unregisters itself when the job returns.
      std::stop_callback quitting(all, [attempt] { attempt->request_stop(); });
      auto result = backup->unlock(*secret, attempt->get_token());
      secret->wipe();
      UnlockOutcome outcome{backup, std::nullopt, false};
      if (result) outcome.mustLoadAgain = result->mustLoadAgain;
      else outcome.failure = result.error();
      return outcome;
    });
    BackgroundWork::whenDone(unlocked, this, [this, attempt](const UnlockOutcome& outcome) {
      // A cancelled attempt's answer is dropped: the window stopped waiting for it.
      auto current = unlockAttempts_.find(outcome.backup);
      if (current == unlockAttempts_.end() || current->second != attempt) return;
      unlockAttempts_.erase(current);
      unlockFinished(outcome);
    });
    presenter_->unlockStarted(backup);
  });
}

// Does not wait for the worker. The attempt is asked to stop and forgotten at once, so whatever it
// still answers, even a success, is ignored; the presenter hears straight away that the backup
// remains locked.
void SMAppDelegate::cancelUnlockOf(BackupModel* backup) {
  auto attempt = unlockAttempts_.find(backup);
  if (attempt == unlockAttempts_.end() || !unlocking(backup)) return;
  attempt->second->request_stop();
  unlockAttempts_.erase(attempt);
  presenter_->unlockFinished(backup, false);
}

// Takes the answer of an attempt that was neither cancelled nor replaced. A success starts a new
// load and ends there: the photos appear only when finishedLoading hears of it. A failure is
// sorted by its kind.
void SMAppDelegate::unlockFinished(const UnlockOutcome& outcome) {
  BackupModel* backup = outcome.backup;
  if (!unlocking(backup)) return;
  const bool selected = selectedBackup() == backup;
  presenter_->unlockFinished(backup, !outcome.failure);
  if (!outcome.failure) {
    // Its device's library now has more to merge.
    forgetDeviceLibraryOf(backup);
    // As for any other load: the finish handler shows the photos, now decrypted.
    reloadingAfterUnlock_.insert(backup);
    // Only after the mark in reloadingAfterUnlock_ is set, by which finishedLoading tells this
    // load from an ordinary one and has the device's library merged again.
    backup->prepareContent();
    sourceList()->reloadItem(backup);
    return;
  }
  switch (outcome.failure->kind) {
    case UnlockFailure::Kind::WrongPassword:
      // Only asked again while the person still looks at this backup.
      if (selected) askForPasswordOfBackup(backup, toQt(texts::kWrongPassword));
      break;
    // Another password would not help in these three cases, so the reason is told instead of the
    // question being asked again.
    case UnlockFailure::Kind::DamagedKeybag:
    case UnlockFailure::Kind::NotEncrypted:
    case UnlockFailure::Kind::NoTemporaryFolder:
      Alert::show(window(), toQt(texts::kCannotUnlockTitle), unlockFailureText(*outcome.failure));
      break;
    // Someone asked for the stop, so there is nothing to tell.
    case UnlockFailure::Kind::Cancelled:
      break;
  }
}

// Puts a panel on screen. `shown` speaks of the message, not of the grid: true sets the message in
// the grid's place, false brings the grid back, and none leaves both, and an open viewer, as they
// are. `busy` drives the spinner in the same three-valued way.
void SMAppDelegate::showPanel(const BackupPresenter::Panel& panel) {
  text()->setText(panel.message);
  QPushButton* button = ui_->panelButton;
  BackupModel* backup = selectedBackup();
  const bool unlockable = backup && backup->delegate().canUnlock();
  switch (panel.action) {
    case BackupPresenter::Action::Unlock:
      button->setText(toQt(texts::kUnlock));
      // The presenter offers Unlock for any locked backup; the button appears only when the
      // backup's layout can be unlocked at all.
      button->setVisible(unlockable);
      break;
    case BackupPresenter::Action::CancelUnlock:
      button->setText(toQt(texts::kCancel));
      button->setVisible(true);
      break;
    case BackupPresenter::Action::None:
      button->setVisible(false);
      break;
  }
  panelAction_ = panel.action;
  if (panel.busy) unlockSpinner()->setVisible(*panel.busy);
  if (panel.shown) {
    // First, because leaveViewer sets the filter bar by what was on screen until now, and the
    // lines below then set it for what comes.
    leaveViewer();
    if (*panel.shown) {
      browser()->hide();
      ui_->filterBarRoom->hide();
      textView()->show();
    } else {
      textView()->hide();
      ui_->filterBarRoom->show();
      browser()->show();
    }
  }
}

// Null means not loaded yet, an empty list means loaded but without photos, and the context menu
// words the two differently. Encryption is not tested here; updateExportCommands and
// updateMenuItem check it themselves. The list stays the backup's own.
const std::vector<std::unique_ptr<ImageItem>>* SMAppDelegate::readyPhotos(BackupModel* backup) const {
  if (!backup || !backup->contentReady()) return nullptr;
  return &backup->imageItems();
}

// Brings all that shows the exports' progress up to date after each change of their number. The
// quit question comes after the window's own parts, since with nothing remaining it may answer
// itself and end the program.
void SMAppDelegate::exportOperationsChanged() {
  const std::size_t remaining = exports_->remaining();
  exportSpinner()->setVisible(remaining != 0);
  const ExportController::Progress progress = exports_->progress();
  exportProgress_->setProgress(progress.done, progress.total);
  presenter_->exportsRemainingChanged(remaining);
  updateQuitQuestion();
  emit exportOperationCountChanged();
}

void SMAppDelegate::cancelExports() {
  exports_->cancelAll();
}

void SMAppDelegate::showExportSummary(const ExportSummary& summary) {
  // One message at a time: a later export's end replaces the message of the one before.
  if (exportMessage_) exportMessage_->close();
  // Copied out for the callback: the message is answered after this call has returned, when
  // `summary` may no longer exist.
  const std::filesystem::path destination = summary.destination;
  exportMessage_ = Alert::show(
      window(), summary.title(environment_.home), summary.informativeText(environment_.home),
      {toQt(texts::kOpenFolder), toQt(Alert::kOk)},
      [this, destination](int button) {
        if (button != 0) return;
        if (!Workspace::openFolder(destination)) {
          Alert::show(window(), toQt(texts::kNoFileManagerTitle), formatted(texts::kNoFileManagerText, {destination}));
        }
      },
      summary.warns() ? QMessageBox::Warning : QMessageBox::Information, 1, 1);
  exportMessage_->setObjectName(QStringLiteral("exportMessage"));
}

void SMAppDelegate::updateCentreText() {
  presenter_->refreshCentreText();
}

void SMAppDelegate::setCentreText(const QString& line) {
  QString shown = line;
  // A device's library says how many of its photos only older backups hold, except while photos
  // are being exported, whose count says how many remain.
  if (const BackupLibrary::Device* device = selectedDeviceLibrary(); device && exports_->remaining() == 0) {
    // A library that is selected but not yet in the grid gives an empty line, so that no counts of
    // earlier photos stand beside it.
    const DeviceLibrary* merged = device == shownLibrary_ ? deviceLibraries_->library(device) : nullptr;
    shown = merged ? DeviceLibraryPresenter::centreText(*merged) : QString();
  }
  centreText()->setText(shown);
  emit centreTextChanged(shown);
}

// Asked of the list on every call and never kept, so that a handler comparing with it sees the
// selection of that very moment.
BackupModel* SMAppDelegate::selectedBackup() const {
  return sourceListModel_->backupAt(sourceList()->itemAtRow(sourceList()->selectedRow()));
}

const BackupLibrary::Device* SMAppDelegate::selectedDeviceLibrary() const {
  const AllBackupsRow* row = sourceListModel_->allBackupsAt(sourceList()->itemAtRow(sourceList()->selectedRow()));
  return row ? &row->device() : nullptr;
}

// Goes one of three ways. While a backup of the device reloads after its unlock, only the loading
// message appears; a library already merged goes straight to the grid; otherwise a merge is
// started, whose result arrives through deviceLibraryMerged. In the first and last case the grid
// is emptied meanwhile.
void SMAppDelegate::showDeviceLibrary(const BackupLibrary::Device& device) {
  const bool reloading = std::any_of(device.backups.begin(), device.backups.end(),
                                     [this](const BackupModel* backup) { return reloadingAfterUnlock_.count(backup); });
  if (reloading) {
    // Merged once the unlocked backup has loaded again (finishedLoading), not from its locked state.
    browser()->setBackup(nullptr);
    shownLibrary_ = nullptr;
    filterBar_->setOffersOnlyInOlderBackups(false);
    showPanel({toQt(texts::kLoading), true, false});
    updateCentreText();
    updateExportCommands();
    return;
  }
  if (deviceLibraries_->library(&device)) {
    deviceLibraryMerged(&device);
    return;
  }
  // No other photos stay on screen for the menus to act on; the row's spinner turns.
  browser()->setBackup(nullptr);
  shownLibrary_ = nullptr;
  filterBar_->setOffersOnlyInOlderBackups(false);
  showPanel({toQt(texts::kLoading), true, false});
  deviceLibraries_->merge(device);
  updateCentreText();
  updateExportCommands();
}

void SMAppDelegate::deviceLibraryMerged(const BackupLibrary::Device* device) {
  const DeviceLibrary* merged = deviceLibraries_->library(device);
  // A merge may end after the person has selected something else. It stays with deviceLibraries_
  // for the next time, and the grid is not touched.
  if (!merged || device != selectedDeviceLibrary()) return;
  if (merged->photos().empty()) {
    // Nothing to show: say why, in place of the grid.
    const bool noneRead = merged->backups().empty() && !merged->leftOut().empty();
    showPanel({toQt(noneRead ? texts::kDeviceBackupsUnreadable : texts::kDeviceNoPhotos), true, false});
    browser()->setBackup(nullptr);
    shownLibrary_ = nullptr;
    updateCentreText();
    updateExportCommands();
    return;
  }
  std::vector<const ImageItem*> items;
  // Runs parallel to `items`: older[i] is true when the newest backup no longer holds items[i].
  // Both are filled in the same loop, as the grid's filter for older backups relies on their
  // matching.
  std::vector<bool> older;
  items.reserve(merged->photos().size());
  older.reserve(merged->photos().size());
  for (const DeviceLibrary::Photo& photo : merged->photos()) {
    items.push_back(photo.item);
    older.push_back(!photo.inNewestBackup);
  }
  // The filter survives only if the grid already holds this very library. Coming from a backup,
  // another device or a fresh merge, for which showDeviceLibrary has emptied shownLibrary_, it is
  // reset.
  if (shownLibrary_ != device || browser()->backup()) filterBar_->reset();
  browser()->setItems(std::move(items), std::move(older));
  shownLibrary_ = device;
  // After setItems, since the albums are read from the model that call has just filled.
  filterBar_->setAlbums(browser()->photoModel().albums());
  filterBar_->setOffersOnlyInOlderBackups(true);
  showPanel(BackupPresenter::panelFor(BackupPresenter::State::Ready));
  updateCentreText();
  updateExportCommands();
}

void SMAppDelegate::backupsListChanged() {
  // Each device may hold other backups now; a library merged before would miss or keep some.
  deviceLibraries_->forgetAll();
  shownLibrary_ = nullptr;
  // Once the list is shown again: a library still selected is merged anew from what is listed now.
  QTimer::singleShot(0, this, [this] {
    if (const BackupLibrary::Device* device = selectedDeviceLibrary()) showDeviceLibrary(*device);
  });
}

bool SMAppDelegate::hasSelection() const {
  return !browser()->selectionIndexes().empty();
}

std::size_t SMAppDelegate::exportOperationCount() const {
  return exports_->remaining();
}

// Uses the stored geometry if there is one that Qt accepts, and otherwise fits the form's own size
// to the screen. The zoom is read back in both cases, as it does not depend on the window's size.
void SMAppDelegate::restoreWindowState() {
  QSettings* settings = environment_.settings;
  if (settings && window_->restoreGeometry(settings->value(QString::fromLatin1(kWindowGeometryKey)).toByteArray())) {
    splitView()->restoreState(settings->value(QString::fromLatin1(kSplitViewKey)).toByteArray());
  } else if (QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
    // The size the layout asks for can be larger than a small or scaled screen. The window
    // manager's frame (a title bar, borders) comes on top of it, and a window as large as the
    // screen would put its bottom bar below the screen's edge.
    const QStyle* style = window_->style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize frame(2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    const QSize fitting =
        firstWindowSize(window_->size(), window_->minimumSize(), screen->availableGeometry().size(), frame);
    if (fitting != window_->size()) {
      window_->resize(fitting);
      // The splitter was divided for the former width. The list gets its 220 pixels again and the
      // grid the rest: a window made 1000 wide gives 220 and 780.
      splitView()->setSizes({kInitialSourceListWidth, fitting.width() - kInitialSourceListWidth});
    }
  }
  if (!settings) return;
  bool known = false;
  // `known` stays false for a missing or unreadable value, and the initial zoom remains. A value
  // outside the limits is brought to the nearer one.
  const float zoom = settings->value(QString::fromLatin1(kZoomLevelKey)).toFloat(&known);
  if (known) setZoomLevel(std::clamp(zoom, static_cast<float>(kMinimumZoom), static_cast<float>(maxZoom())));
}

// The minimum wins over the screen. A wanted 1200 x 800 with 1280 x 720 available and a frame of 2
// x 32 is first cut to 1200 x 688; with a minimum height of 700 it ends at 1200 x 700.
QSize SMAppDelegate::firstWindowSize(QSize wanted, QSize minimum, QSize available, QSize frame) {
  return wanted.boundedTo(available - frame).expandedTo(minimum);
}

// Writes the three values that restoreWindowState reads, under the same keys. The closing sync
// puts them on disk now, since the program may be about to end. Without settings, or after the
// window is gone, nothing is stored.
void SMAppDelegate::saveWindowState() {
  if (!environment_.settings || !window_) return;
  environment_.settings->setValue(QString::fromLatin1(kWindowGeometryKey), window_->saveGeometry());
  environment_.settings->setValue(QString::fromLatin1(kSplitViewKey), splitView()->saveState());
  environment_.settings->setValue(QString::fromLatin1(kZoomLevelKey), zoomLevel_);
  environment_.settings->sync();
}

// Takes the value as it is, with no check of its range: the slider's limits and the clamp in
// restoreWindowState see to that before calling.
void SMAppDelegate::setZoomLevel(float zoomLevel) {
  if (zoomLevel == zoomLevel_) return;
  zoomLevel_ = zoomLevel;
  emit zoomLevelChanged();
}

// Switches between two zooms: from anything below the maximum the grid grows to the maximum, and
// from there it returns to the initial level. Which photo was clicked plays no part.
void SMAppDelegate::imageBrowserCellWasDoubleClickedAtIndex(KLVImageBrowserView*, std::size_t) {
  if (zoomAnimation_) {
    // A double click during a running animation ends that one first; two would write the zoom in
    // turn. The new target follows from the value reached by then, so an interrupted growth simply
    // goes on to the maximum.
    zoomAnimation_->stopAnimation();
    zoomAnimation_.reset();
  }
  const double zoom = zoomLevel_;
  const double target = zoom >= maxZoom() ? static_cast<double>(kInitialZoomLevel) : maxZoom();
  // The property is named as text, so renaming zoomLevel must change this string too; the compiler
  // would not notice.
  zoomAnimation_ = std::make_unique<KLVAdjustingValueAnimation>(this, QByteArrayLiteral("zoomLevel"), target);
  zoomAnimation_->startAnimation();
}

bool SMAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (!hasVisibleWindows) {
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
  return true;
}

double SMAppDelegate::splitViewConstrainMinCoordinateOfSubviewAt(double, int) {
  return 200.0;
}

// awakeFromNib asks for divider 0 only and turns the answers into the source list's width limits,
// 200 to 300 pixels. The figure for other dividers is so large that it hardly limits them.
double SMAppDelegate::splitViewConstrainMaxCoordinateOfSubviewAt(double, int dividerIndex) {
  return dividerIndex == 0 ? 300.0 : 5000.0;
}

// Export commands

void SMAppDelegate::exportSelectedPhotosFromSelectedBackup() {
  if (const BackupLibrary::Device* device = selectedDeviceLibrary()) {
    exportLibraryPhotosOf(device, browser()->selectionIndexes());
    return;
  }
  // While another backup loads, the grid still shows the one before it: indexes past the
  // selected backup's photos name nothing of it.
  exportPhotosOf(selectedBackup(), browser()->selectionIndexes());
}

// "All" takes in photos that the filter hides: no indexes are passed, and the methods called read
// that as every photo.
void SMAppDelegate::exportAllPhotosFromSelectedBackup() {
  if (const BackupLibrary::Device* device = selectedDeviceLibrary()) {
    exportLibraryPhotosOf(device, std::nullopt);
    return;
  }
  exportAllPhotosOf(selectedBackup());
}

void SMAppDelegate::exportAllPhotosOf(BackupModel* backup) {
  exportPhotosOf(backup, std::nullopt);
}

ExportOptions SMAppDelegate::exportOptions() const {
  return ExportSettings::options(environment_.settings);
}

// Puts chosen photos into the order of the screen. With indexes 4, 1, 3 and a grid showing 3, 0,
// 1, the result is 3, 1, 4: first the chosen ones as the grid shows them, then those it does not
// show, in the order of `photos`. An index past the end is skipped, and a repeated one gives its
// photo once.
std::vector<const ImageItem*> SMAppDelegate::itemsInGridOrder(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                              const std::vector<std::size_t>& indexes,
                                                              const std::vector<std::size_t>& shown) {
  std::vector<bool> wanted(photos.size(), false);
  for (std::size_t index : indexes) {
    if (index < photos.size()) wanted[index] = true;
  }
  std::vector<const ImageItem*> items;
  items.reserve(indexes.size());
  for (std::size_t index : shown) {
    if (index < photos.size() && wanted[index]) {
      items.push_back(photos[index].get());
      // Taken photos are unmarked, so the loop below adds just those the grid left out.
      wanted[index] = false;
    }
  }
  for (std::size_t index = 0; index < photos.size(); ++index) {
    if (wanted[index]) items.push_back(photos[index].get());
  }
  return items;
}

// Empty when the grid holds another backup, whose indexes would name the wrong photos.
// itemsInGridOrder then falls back to the backup's own order.
std::vector<std::size_t> SMAppDelegate::gridOrderOf(const BackupModel* backup) const {
  if (!backup || browser()->backup() != backup) return {};
  return browser()->shownItemIndexes();
}

// No indexes stands for every photo of the backup. If the photos are not ready, the panel does not
// even open.
void SMAppDelegate::exportPhotosOf(BackupModel* backup, std::optional<std::vector<std::size_t>> indexes) {
  if (!readyPhotos(backup)) return;
  exportChosenItems([this, backup, indexes = std::move(indexes)] {
    // Looked up again, since this runs only when the export panel has been confirmed, and the
    // backup may have changed while it was open. An empty answer makes exportChosenItems stop
    // without exporting.
    const auto* photos = readyPhotos(backup);
    if (!photos || photos->empty()) return std::vector<const ImageItem*>();
    std::vector<std::size_t> chosen;
    if (indexes) {
      chosen = *indexes;
    } else {
      chosen.resize(photos->size());
      for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = i;
    }
    return itemsInGridOrder(*photos, std::move(chosen), gridOrderOf(backup));
  });
}

// The counterpart of exportPhotosOf for a device's library. Indexes are positions in the grid
// here, so a selection can be exported only while the grid shows this library; a request for all
// works without the grid.
void SMAppDelegate::exportLibraryPhotosOf(const BackupLibrary::Device* device,
                                          std::optional<std::vector<std::size_t>> indexes) {
  if (!deviceLibraries_->library(device)) return;
  exportChosenItems([this, device, indexes = std::move(indexes)] {
    // The library's items are each photo once, from the newest backup that holds it.
    const DeviceLibrary* merged = deviceLibraries_->library(device);
    if (!merged) return std::vector<const ImageItem*>();
    if (!indexes) {
      // With the library in the grid, the photos follow the order on screen, and those the filter
      // hides come after them. Otherwise the merge's own order is kept.
      if (device == shownLibrary_) {
        std::vector<std::size_t> all(browser()->photoModel().itemCount());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return shownItemsInGridOrder(all);
      }
      std::vector<const ImageItem*> items;
      items.reserve(merged->photos().size());
      for (const DeviceLibrary::Photo& photo : merged->photos()) items.push_back(photo.item);
      return items;
    }
    // Indexes of the grid's items name nothing once it shows something else.
    if (device != shownLibrary_) return std::vector<const ImageItem*>();
    return shownItemsInGridOrder(*indexes);
  });
}

// Orders as itemsInGridOrder does, but over the items of the grid's model, because a merged
// library has no single backup whose photo list could be indexed.
std::vector<const ImageItem*> SMAppDelegate::shownItemsInGridOrder(const std::vector<std::size_t>& indexes) const {
  const ImageItemListModel& shown = browser()->photoModel();
  std::vector<bool> wanted(shown.itemCount(), false);
  for (std::size_t index : indexes) {
    if (index < wanted.size()) wanted[index] = true;
  }
  std::vector<const ImageItem*> items;
  items.reserve(indexes.size());
  for (std::size_t index : browser()->shownItemIndexes()) {
    if (index < wanted.size() && wanted[index]) {
      items.push_back(shown.itemAtIndex(index));
      wanted[index] = false;
    }
  }
  for (std::size_t index = 0; index < wanted.size(); ++index) {
    if (wanted[index]) items.push_back(shown.itemAtIndex(index));
  }
  return items;
}

// The choice of photos comes as a function that is called only once the panel is confirmed, as the
// window goes on working behind it and items gathered earlier might be out of date by then.
void SMAppDelegate::exportChosenItems(std::function<std::vector<const ImageItem*>()> chosen) {
  const ExportPanel::OptionTexts words{toQt(texts::kExportEdited), toQt(texts::kExportCompatible),
                                       toQt(texts::kExportByMonth), toQt(texts::kExportSkipExisting)};
  ExportPanel::open(window(), words, exportOptions(),
                    ExportSettings::startFolder(environment_.settings, environment_.home),
                    [this, chosen = std::move(chosen)](std::optional<ExportPanel::Choice> choice) {
                      if (!choice) return;
                      // Stored as soon as the panel is confirmed, even if no photo is left to
                      // export, so the next panel opens with the same options.
                      ExportSettings::setOptions(environment_.settings, choice->options);
                      std::vector<const ImageItem*> items = chosen();
                      if (items.empty()) return;
                      // A folder refused (inside the backup) is not where the panel opens next time.
                      if (!exports_->exportRequest(ExportRequest{items, choice->destination, choice->options}).empty())
                        ExportSettings::setLastFolder(environment_.settings, choice->destination);
                    });
}

// Takes the options last stored and opens no panel, for photos whose destination is already
// decided.
std::vector<std::string> SMAppDelegate::imageBrowserExportItemsToDestination(KLVImageBrowserView*,
                                                                             const std::vector<const ImageItem*>& items,
                                                                             const std::filesystem::path& destination) {
  return exports_->exportRequest(ExportRequest{items, destination, exportOptions()});
}

// Enables the two export actions by what the grid holds compared with what is selected. Nothing
// recomputes them when a menu opens, so a change of selection, of the grid's content or of a
// backup's state has to lead here.
void SMAppDelegate::updateExportCommands() {
  if (const BackupLibrary::Device* device = selectedDeviceLibrary()) {
    // A device's library once the grid shows it: it is shown only with photos in it.
    const bool shown = device == shownLibrary_;
    action("actionExportAll")->setEnabled(shown);
    action("actionExportSelected")->setEnabled(shown && !browser()->selectionIndexes().empty());
    return;
  }
  BackupModel* backup = selectedBackup();
  const auto* photos = readyPhotos(backup);
  // The grid must show the selected backup's own photos; a locked backup offers none.
  const bool exportable =
      photos && !photos->empty() && browser()->backup() == backup && (!backup->encrypted() || backup->unlocked());
  action("actionExportAll")->setEnabled(exportable);
  bool selected = false;
  if (exportable) {
    // Indexes beyond the selected backup's photos do not count; a selection made up only of such
    // leaves the command disabled.
    for (std::size_t index : browser()->selectionIndexes()) selected = selected || index < photos->size();
  }
  action("actionExportSelected")->setEnabled(selected);
}

// Copies at once if the photos are few and small enough for isLargeCopy, and otherwise asks
// whether to export instead. The question stays open without blocking, so its callback captures
// what the grid held and compares it before doing anything.
void SMAppDelegate::copySelectedPhotos() {
  const std::vector<std::size_t> indexes = browser()->selectionIndexes();
  BackupModel* shown = browser()->backup();
  // Or a device's library, whose items the grid holds itself.
  const BackupLibrary::Device* library = shown ? nullptr : shownLibrary_;
  const auto* photos = readyPhotos(shown);
  if (!photos && !library) return;
  const std::vector<const ImageItem*> items =
      photos ? itemsInGridOrder(*photos, indexes, gridOrderOf(shown)) : shownItemsInGridOrder(indexes);
  std::uint64_t bytes = 0;
  // A photo whose size is not recorded adds 0, so the total can come out low. The number of photos
  // is passed to isLargeCopy beside it.
  for (const ImageItem* item : items) bytes += item->record().size.value_or(0);
  if (!isLargeCopy(items.size(), bytes)) {
    imageBrowserWriteItemsAtIndexesToPasteboard(browser(), indexes, *QGuiApplication::clipboard());
    return;
  }
  Alert::show(
      window(),
      texts::translated(TranslatableText(texts::kLargeCopyTitle,
                                         {static_cast<std::uint64_t>(items.size()), readableByteCountText(bytes)})),
      toQt(texts::kLargeCopyText), {toQt(texts::kExportInstead), toQt(texts::kCopyAnyway), toQt(texts::kCancel)},
      [this, shown, library, indexes](int button) {
        // The grid may show another backup by now: the photos asked about, or nothing.
        if (browser()->backup() != shown || shownLibrary_ != library) return;
        // 0 exports instead, 1 copies anyway; 2, Cancel, meets no branch and does nothing.
        if (button == 0 && library) exportLibraryPhotosOf(library, indexes);
        else if (button == 0) exportPhotosOf(shown, indexes);
        else if (button == 1)
          imageBrowserWriteItemsAtIndexesToPasteboard(browser(), indexes, *QGuiApplication::clipboard());
      },
      QMessageBox::Question, 0, 2);
}

// Replaces the clipboard's content with the photos at these indexes and returns how many were put
// there. Their files are not written yet; PhotoMimeData does that when a reader asks for them.
std::size_t SMAppDelegate::imageBrowserWriteItemsAtIndexesToPasteboard(KLVImageBrowserView* browser,
                                                                       const std::vector<std::size_t>& indexes,
                                                                       QClipboard& pasteboard) {
  // While exports are still running nothing is copied, and the clipboard keeps what it has.
  if (exports_->remaining() != 0) return 0;
  // The photos the grid shows at those indexes, as a drag of them would carry them.
  std::unique_ptr<QMimeData> data(browser ? browser->mimeDataForRows(indexes) : nullptr);
  auto* photos = qobject_cast<PhotoMimeData*>(data.get());
  // The files of the copy this one replaces are no longer anyone's.
  clipboardData_ = nullptr;
  // The exchange empties clipboardCopy_ before the clipboard is cleared. Clearing raises
  // dataChanged, and clipboardChanged then finds no copy to discard, so each copy is discarded
  // once.
  if (clipboardCopy_) temporaryPhotoFiles_->discard(*std::exchange(clipboardCopy_, std::nullopt));
  pasteboard.clear();
  // The clipboard has been cleared by now, so a request that yields no photos leaves it empty
  // instead of keeping the earlier copy, whose files are gone.
  if (!photos) return 0;
  const std::size_t count = photos->items().size();
  clipboardData_ = photos;
  // The data and its copy id are noted before setMimeData, which raises dataChanged:
  // clipboardChanged must recognise the new content as ours, or it would discard the files of the
  // copy just made.
  clipboardCopy_ = photos->copyId();
  // Owned by the clipboard from here on; it reads nothing until someone pastes.
  pasteboard.setMimeData(data.release());
  return count;
}

void SMAppDelegate::clipboardChanged() {
  // No photos of this program are on the clipboard, so changes made there by others do not matter.
  if (!clipboardCopy_) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Another program took the clipboard (or this one put something else on it): the data is gone.
  if (clipboardData_ && clipboard && clipboard->mimeData() == clipboardData_.data()) return;
  clipboardData_ = nullptr;
  temporaryPhotoFiles_->discard(*std::exchange(clipboardCopy_, std::nullopt));
}

// Backup folders

void SMAppDelegate::addBackupFolder() {
  ExportPanel::openFolderPanel(window(), toQt(texts::kAddBackupFolderTitle), toQt(texts::kAdd),
                               [this](std::optional<std::filesystem::path> folder) {
                                 if (folder) addBackupFolderAt(*folder);
                               });
}

// Serves the Refresh command, the watcher once changes have paused, and the timer that looks for
// missing folders. It may therefore run often and has to be cheap when nothing has changed.
void SMAppDelegate::refreshBackups() {
  checkBackupFolders();
  // Only what is new joins the list: the backups listed keep their photos, thumbnails and work.
  const std::size_t added = library_.rescan();
  // Ahead of the early return, because a new folder may have appeared that holds no backup yet: it
  // adds nothing to the list but needs to be watched until it does.
  watchFolders();
  if (added == 0) return;
  backupsListChanged();
  // The model before the view: reloadData asks this class for the rows, and the answers come from
  // the model.
  sourceListModel_->reload();
  measureBackups();
  sourceList()->reloadData();
}

// Compares each listed backup's folder with unavailable_, the set of those known to be missing,
// and acts only where the two disagree. A folder that goes or returns is thus reported to the
// presenter once and not at every look.
void SMAppDelegate::checkBackupFolders() {
  BackupModel* selected = selectedBackup();
  std::set<const BackupModel*> listed;
  for (const auto& device : library_.devices()) {
    for (BackupModel* backup : device->backups) {
      listed.insert(backup);
      const bool available = BackupPresenter::folderAvailable(backup->path());
      const bool wasGone = unavailable_.count(backup) != 0;
      // Nothing changed: the folder is there and was not missing, or it is missing and known to
      // be.
      if (available == !wasGone) continue;
      if (!available) {
        unavailable_.insert(backup);
        presenter_->folderGone(backup);
        continue;
      }
      unavailable_.erase(backup);
      presenter_->folderReturned(backup);
      // The tiles that could not be read while the folder was gone are asked for again. A decode
      // begun while it was gone would still store its failure: the few running are let finish
      // first (a read of a missing file fails at once), and only then is the cache emptied.
      if (browser()->backup() == backup) {
        ThumbnailProvider& thumbnails = browser()->thumbnailProvider();
        thumbnails.cancelAll();
        thumbnails.waitForDone();
        thumbnails.clear();
      }
      // Only the selected backup is loaded again at once; the others are loaded when they are
      // selected.
      if (backup == selected) {
        backup->prepareContent();
        sourceList()->reloadItem(backup);
      }
    }
  }
  // A removed folder's backups are no longer looked for.
  std::erase_if(unavailable_, [&listed](const BackupModel* backup) { return listed.count(backup) == 0; });
  if (!missingFolderTimer_) return;
  // The timer runs only while some listed backup is missing. It is not restarted when already
  // active, since refreshes from other sources would then keep pushing its next look away.
  if (unavailable_.empty()) missingFolderTimer_->stop();
  else if (!missingFolderTimer_->isActive()) missingFolderTimer_->start();
}

bool SMAppDelegate::lookingForMissingFolders() const {
  return missingFolderTimer_ && missingFolderTimer_->isActive();
}

std::vector<std::filesystem::path> SMAppDelegate::addedFolders() const {
  // The first folder is the usual backup root, which is not the person's to remove.
  const auto& folders = library_.folders();
  // Guards the iterator below as well: in an empty list begin() + 1 would lie past the end.
  if (folders.size() <= 1) return {};
  return {folders.begin() + 1, folders.end()};
}

// Takes an added folder off the list and out of the settings. It returns false and changes nothing
// for the usual root or a folder that is not listed.
bool SMAppDelegate::removeBackupFolderAt(const std::filesystem::path& folder) {
  const auto added = addedFolders();
  std::error_code error;
  // Resolves links as far as the path exists, so a folder that has vanished from the disk can
  // still be removed. If even that fails, the path is only tidied as text.
  auto where = std::filesystem::weakly_canonical(folder, error);
  if (error) where = folder.lexically_normal();
  if (std::find(added.begin(), added.end(), where) == added.end()) return false;
  library_.removeFolder(where);
  if (environment_.settings) {
    QStringList folders = environment_.settings->value(QString::fromLatin1(kBackupFoldersKey)).toStringList();
    // Both spellings go, as the settings may hold the folder as it was given or as it was
    // resolved; one left behind would bring the folder back at the next start.
    folders.removeAll(pathText(where));
    folders.removeAll(pathText(folder));
    environment_.settings->setValue(QString::fromLatin1(kBackupFoldersKey), folders);
    environment_.settings->sync();
  }
  backupsListChanged();
  sourceListModel_->reload();
  measureBackups();
  sourceList()->reloadData();
  watchFolders();
  updateRemoveFolderMenu();
  return true;
}

// Rebuilds the whole submenu from addedFolders, so it has to be called whenever that list changes.
// With no folder to remove, the submenu itself is disabled.
void SMAppDelegate::updateRemoveFolderMenu() {
  auto* menu = window_->findChild<QMenu*>(QStringLiteral("menuRemoveBackupFolder"));
  if (!menu) return;
  menu->clear();
  for (const auto& folder : addedFolders()) {
    // Later, not inside the signal: the removal clears this menu and with it the item that fired.
    connect(menu->addAction(pathText(folder)), &QAction::triggered, this, [this, folder] {
      QMetaObject::invokeMethod(
          this, [this, folder] { removeBackupFolderAt(folder); }, Qt::QueuedConnection);
    });
  }
  menu->menuAction()->setEnabled(!menu->isEmpty());
}

QStringList SMAppDelegate::watchedFolders() const {
  return folderWatcher_ ? folderWatcher_->directories() : QStringList();
}

// Brings the watcher in line with the library. Watched are the library's folders that exist and,
// inside those holding backups, each subfolder that is not a listed backup yet. Only the
// differences from the present watches are applied, so the others go on undisturbed.
void SMAppDelegate::watchFolders() {
  if (!folderWatcher_) return;
  std::set<std::filesystem::path> listed;
  for (const auto& device : library_.devices()) {
    for (const BackupModel* backup : device->backups) listed.insert(backup->path());
  }
  QStringList wanted;
  for (const auto& folder : library_.folders()) {
    std::error_code error;
    // A folder that does not exist cannot be watched; it is tried again on the next call.
    if (!std::filesystem::is_directory(folder, error)) continue;
    wanted << pathText(folder);
    if (BackupLibrary::kindOfFolder(folder) != BackupLibrary::FolderKind::HoldsBackups) continue;
    // A backup being copied in is a folder first and a backup only once its files are there.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      std::error_code kind;
      if (entry.is_directory(kind) && !listed.count(entry.path())) wanted << pathText(entry.path());
    }
  }
  QStringList gone;
  for (const QString& path : folderWatcher_->directories()) {
    if (!wanted.contains(path)) gone << path;
  }
  // Qt prints a warning when it is given an empty list, hence the tests here and below.
  if (!gone.isEmpty()) folderWatcher_->removePaths(gone);
  QStringList fresh;
  for (const QString& path : wanted) {
    if (!folderWatcher_->directories().contains(path)) fresh << path;
  }
  if (!fresh.isEmpty()) folderWatcher_->addPaths(fresh);
}

// Returns false only for a new folder without backups, which showNoBackupsAlert uses to ask again.
// A folder already listed counts as success, although nothing is added.
bool SMAppDelegate::addBackupFolderAt(const std::filesystem::path& folder) {
  std::size_t before = library_.folders().size();
  std::size_t added = library_.addFolder(folder);
  // addFolder reports only how many backups were new, and 0 has two meanings. An unchanged number
  // of folders tells one already listed from one that holds no backups.
  bool lookedBefore = library_.folders().size() == before;
  if (added == 0 && !lookedBefore) {
    Alert::show(window(), toQt(texts::kNoBackupsInFolderTitle), formatted(texts::kNoBackupsInFolderText, {folder}));
    return false;
  }
  if (lookedBefore) {
    // Nothing changes, and the person should know that nothing was missed.
    Alert::show(window(), toQt(texts::kFolderAlreadyListedTitle), formatted(texts::kFolderAlreadyListedText, {folder}),
                {Alert::okText()}, {}, QMessageBox::Information);
    return true;
  }
  // The library's own entry for the folder, last in its list, is stored instead of the path as
  // given, so that the settings match what addedFolders offers for removal.
  rememberFolder(library_.folders().back());
  updateRemoveFolderMenu();
  if (added > 0) {
    backupsListChanged();
    sourceListModel_->reload();
    measureBackups();
    sourceList()->reloadData();
  }
  watchFolders();
  return true;
}

std::vector<std::filesystem::path> SMAppDelegate::rememberedFolders() const {
  std::vector<std::filesystem::path> folders;
  if (!environment_.settings) return folders;
  for (const QString& folder : environment_.settings->value(QString::fromLatin1(kBackupFoldersKey)).toStringList()) {
    folders.emplace_back(folder.toStdString());
  }
  return folders;
}

// Adds the folder to the stored list unless it is there already, and writes it to disk at once.
// applicationDidFinishLaunching adds these folders again at the next start, after the usual root.
void SMAppDelegate::rememberFolder(const std::filesystem::path& folder) {
  if (!environment_.settings) return;
  QStringList folders = environment_.settings->value(QString::fromLatin1(kBackupFoldersKey)).toStringList();
  if (folders.contains(pathText(folder))) return;
  folders << pathText(folder);
  environment_.settings->setValue(QString::fromLatin1(kBackupFoldersKey), folders);
  environment_.settings->sync();
}

// Quitting

void SMAppDelegate::requestQuit() {
  // If this is false, a question is on screen, and its callback ends the program when the person
  // agrees.
  if (confirmQuit()) terminate();
}

namespace {

QString quitQuestionTitle(std::size_t remaining) {
  return remaining == 1 ? toQt(texts::kQuitWhileExportingOne) : formatted(texts::kQuitWhileExporting, {remaining});
}

}  // namespace

// Keeps an open quit question true while exports finish behind it: its number is counted down, and
// at zero the question closes by itself and the program ends as the person had asked.
void SMAppDelegate::updateQuitQuestion() {
  if (!quitQuestion_ || !quitQuestion_->isVisible()) return;
  const std::size_t remaining = exports_->remaining();
  if (remaining != 0) {
    const QString title = quitQuestionTitle(remaining);
    quitQuestion_->setText(title);
    quitQuestion_->setWindowTitle(title);
    quitQuestion_->setAccessibleName(title);
    return;
  }
  // The person asked to quit and nothing is left that quitting would lose.
  QPointer<QMessageBox> question = quitQuestion_;
  // Let go of before it is closed, so that anything close() sets off finds no question open. The
  // local pointer is what closes it.
  quitQuestion_ = nullptr;
  question->close();
  // Ending the program can close the window, whose Close event asks confirmQuit once more; this
  // lets it pass.
  quitConfirmed_ = true;
  terminate();
}

// Answers at once and never waits for the person. True means the program may end now; false means
// a question is open, whose answer ends the program later if need be.
bool SMAppDelegate::confirmQuit() {
  std::size_t remaining = exports_->remaining();
  if (remaining == 0 || quitConfirmed_) return true;
  // A second attempt to quit does not stack another question on the first.
  if (quitQuestion_) return false;
  QString title = quitQuestionTitle(remaining);
  quitQuestion_ = Alert::show(
      window(), title, toQt(texts::kQuitWhileExportingText), {toQt(texts::kQuit), toQt(texts::kCancel)},
      [this](int button) {
        // Answered: the question no longer follows the count, even before it is deleted.
        quitQuestion_ = nullptr;
        if (button != 0) return;
        quitConfirmed_ = true;
        terminate();
      },
      QMessageBox::Question, 1);
  return false;
}

// The environment can bring its own way to end the program; without one Qt is asked to leave its
// event loop. The call may return, so callers must expect the code after it to run.
void SMAppDelegate::terminate() {
  if (environment_.terminate) environment_.terminate();
  else QCoreApplication::quit();
}

// Watches three objects: the window for attempts to close it, the source list for keys, and the
// list's viewport for clicks. The keys and clicks set selectedByKeys_, by which backupShown
// decides whether an encrypted backup opens its alert.
bool SMAppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.get() && event->type() == QEvent::Close && !confirmQuit()) {
    // The ignored event keeps the window open, and returning true keeps the window from handling
    // it after all. If the person agrees to quit, the question ends the program itself.
    event->ignore();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == sourceList()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      selectedByKeys_ = false;
      if (BackupModel* backup = selectedBackup(); presenter_->state(backup) == BackupPresenter::State::Encrypted) {
        showEncryptedAlert(backup);
        return true;
      }
    } else {
      // Noted before the list handles the key, so the flag is already right when the selection
      // changes and the backup is shown.
      selectedByKeys_ = true;
    }
  } else if (event->type() == QEvent::MouseButtonPress && watched == sourceList()->viewport()) {
    selectedByKeys_ = false;
    // A click on the encrypted backup already selected opens its alert again.
    auto* press = static_cast<QMouseEvent*>(event);
    // The press arrives before the list has changed its selection, so this is still the former
    // one. Only a click on the row already selected passes the test below; a click on another
    // encrypted backup gets its alert through backupShown.
    BackupModel* backup = selectedBackup();
    if (press->button() == Qt::LeftButton && backup &&
        sourceList()->itemAtRow(sourceList()->rowAtPoint(press->position().toPoint())) == backup &&
        presenter_->state(backup) == BackupPresenter::State::Encrypted) {
      // Once the list has dealt with the press, and only if the backup is still selected.
      QTimer::singleShot(0, this, [this, backup] {
        if (selectedBackup() == backup) showEncryptedAlert(backup);
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

// Source list: answered from its model.

std::size_t SMAppDelegate::sourceListNumberOfChildrenOfItem(SourceListView&, SourceListItem item) {
  // A null item stands for the list's root, whose children are the devices. Devices alone have
  // children of their own; backups and the rows for all backups have none.
  if (item && !sourceListModel_->deviceAt(item)) return 0;
  return static_cast<std::size_t>(sourceListModel_->rowCount(sourceListModel_->indexOf(item)));
}

SourceListItem SMAppDelegate::sourceListChildOfItem(SourceListView&, std::size_t index, SourceListItem item) {
  if (item && !sourceListModel_->deviceAt(item)) return nullptr;
  // The item handed to the view is the internal pointer of the model's index, which indexOf turns
  // back into an index when the view asks about that item.
  return sourceListModel_->index(static_cast<int>(index), 0, sourceListModel_->indexOf(item)).internalPointer();
}

QString SMAppDelegate::sourceListObjectValueForItem(SourceListView&, SourceListItem item) {
  return sourceListModel_->indexOf(item).data(Qt::DisplayRole).toString();
}

// The names come from the model, and a text typed into a row is dropped.
void SMAppDelegate::sourceListSetObjectValueForItem(SourceListView&, const QString&, SourceListItem) {}

bool SMAppDelegate::sourceListIsItemExpandable(SourceListView&, SourceListItem item) {
  return sourceListModel_->deviceAt(item) != nullptr;
}

bool SMAppDelegate::sourceListItemHasBadge(SourceListView&, SourceListItem) {
  return false;
}

long SMAppDelegate::sourceListBadgeValueForItem(SourceListView&, SourceListItem) {
  return 0;
}

bool SMAppDelegate::sourceListItemHasIcon(SourceListView&, SourceListItem item) {
  return !sourceListModel_->indexOf(item).data(Qt::DecorationRole).isNull();
}

QIcon SMAppDelegate::sourceListIconForItem(SourceListView&, SourceListItem item) {
  return qvariant_cast<QIcon>(sourceListModel_->indexOf(item).data(Qt::DecorationRole));
}

QString SMAppDelegate::sourceListToolTipForItem(SourceListView&, SourceListItem item) {
  return sourceListModel_->indexOf(item).data(Qt::ToolTipRole).toString();
}

std::optional<bool> SMAppDelegate::sourceListItemIsProcessing(KLVSourceList&, SourceListItem item) {
  // The row for all backups spins while its library is merged, a backup's row while that backup is
  // busy.
  if (const AllBackupsRow* row = sourceListModel_->allBackupsAt(item)) return sourceListModel_->merging(&row->device());
  return sourceListModel_->busy(sourceListModel_->backupAt(item));
}

// Tied to the busy state, so that the icon on the right comes and goes with the spinner.
std::optional<bool> SMAppDelegate::sourceListItemHasRightSideIcon(KLVSourceList& view, SourceListItem item) {
  return sourceListItemIsProcessing(view, item);
}

bool SMAppDelegate::sourceListIsGroupAlwaysExpanded(SourceListView&, SourceListItem) {
  return true;
}

std::unique_ptr<QMenu> SMAppDelegate::sourceListMenuForEvent(SourceListView&, const QMouseEvent& event,
                                                             SourceListItem item) {
  // A device's header has no menu, and neither does a press that is not the one for context menus.
  if (sourceListModel_->deviceAt(item)) return nullptr;
  if (!SourceListView::isContextMenuPress(event)) return nullptr;
  if (const AllBackupsRow* row = sourceListModel_->allBackupsAt(item)) {
    // The library's own menu: exported, it gives each photo once.
    sourceList()->selectRowIndexes({sourceList()->rowForItem(item)}, false);
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("allBackupsMenu"));
    const DeviceLibrary* merged = deviceLibraries_->library(&row->device());
    if (merged && !merged->photos().empty()) {
      connect(menu->addAction(toQt(texts::kExportAll)), &QAction::triggered, this,
              &SMAppDelegate::exportAllPhotosFromSelectedBackup);
    } else {
      // Not merged yet and merged without photos are worded differently; either way the entry only
      // informs.
      menu->addAction(toQt(merged ? texts::kNoPhotos : texts::kLoading))->setEnabled(false);
    }
    return menu;
  }
  BackupModel* backup = sourceListModel_->backupAt(item);
  if (!backup) return nullptr;

  // The entry that opens the folder acts on the selected backup, so the row under the pointer is
  // selected first. This must also come before pendingMenuItem_ is set below, since a change of
  // selection clears it.
  sourceList()->selectRowIndexes({sourceList()->rowForItem(item)}, false);

  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("backupMenu"));
  if (presenter_->state(backup) == BackupPresenter::State::Encrypted && backup->delegate().canUnlock()) {
    connect(menu->addAction(toQt(texts::kUnlock)), &QAction::triggered, this,
            [this, backup] { askForPasswordOfBackup(backup); });
  } else if (const auto* photos = readyPhotos(backup)) {
    if (!photos->empty()) {
      connect(menu->addAction(toQt(texts::kExportAll)), &QAction::triggered, this,
              [this, backup] { exportAllPhotosOf(backup); });
    } else {
      menu->addAction(toQt(texts::kNoPhotos))->setEnabled(false);
    }
  } else {
    QAction* loading = menu->addAction(toQt(texts::kLoading));
    loading->setEnabled(false);
    // Remembered so that updateMenuItem can turn this entry into the export command if the load
    // ends while the menu is still open.
    pendingMenuItem_ = loading;
  }
  menu->addSeparator();
  connect(menu->addAction(toQt(texts::kRevealInFinder)), &QAction::triggered, this,
          &SMAppDelegate::revealSelectedInFinder);
  return menu;
}

// Starts what the new row needs. A backup's photos arrive only when its load ends, and until then
// the grid may keep those of the row before; updateExportCommands compares the two, so no command
// acts on the wrong photos.
void SMAppDelegate::sourceListSelectionDidChange(const SourceListNotification&) {
  // A menu entry still waiting for a load belonged to the row selected before.
  pendingMenuItem_ = nullptr;
  leaveViewer();
  if (BackupModel* backup = selectedBackup(); backup && !BackupPresenter::folderAvailable(backup->path())) {
    // Nothing of it can be read: it says so instead of loading, and is looked for until it returns.
    checkBackupFolders();
    showPanel(BackupPresenter::panelFor(BackupPresenter::State::Unavailable));
    return;
  }
  if (BackupModel* backup = selectedBackup()) {
    // The load ends in finishedLoading, which fills the grid. The row is redrawn right away so
    // that it can show its backup's present state.
    backup->prepareContent();
    sourceList()->reloadItem(backup);
  } else if (const BackupLibrary::Device* device = selectedDeviceLibrary()) {
    showDeviceLibrary(*device);
  } else if (browser()->backup() || shownLibrary_) {
    // A device's header, or nothing: no backup's photos stay on screen for the menus to act on.
    browser()->setBackup(nullptr);
    shownLibrary_ = nullptr;
    filterBar_->setOffersOnlyInOlderBackups(false);
    showPanel({toQt(texts::kSelectABackup), true, false});
    presenter_->refreshCentreText();
  }
  updateExportCommands();
}

// The key does nothing here: added folders leave the list through the menu that
// updateRemoveFolderMenu fills.
void SMAppDelegate::sourceListDeleteKeyPressedOnRows(const SourceListNotification&) {}

// Settles the "loading" entry of a context menu once the selected backup has loaded. A backup
// without photos says so, one that can be read offers the export, and a locked one leaves the
// entry disabled as it was.
void SMAppDelegate::updateMenuItem() {
  if (!pendingMenuItem_) return;
  BackupModel* backup = selectedBackup();
  const auto* photos = readyPhotos(backup);
  if (!photos || photos->empty()) {
    pendingMenuItem_->setText(toQt(texts::kNoPhotos));
    pendingMenuItem_->setEnabled(false);
  } else if (!backup->encrypted() || backup->unlocked()) {
    pendingMenuItem_->setText(toQt(texts::kExportAll));
    // Drops the connection of an earlier call, so that a backup loaded twice while the menu is
    // open is not exported twice by one click.
    disconnect(pendingMenuItem_, &QAction::triggered, this, nullptr);
    connect(pendingMenuItem_, &QAction::triggered, this, [this, backup] { exportAllPhotosOf(backup); });
    pendingMenuItem_->setEnabled(true);
  }
}

void SMAppDelegate::showAbout() {
  AboutDialog::openOver(window());
}

// Tells two failures apart: the page is not there, or it is there but nothing opens it. When its
// location is unknown, the message gives the page's bare name.
void SMAppDelegate::showHelp() {
  const std::optional<std::filesystem::path> page = HelpBook::location();
  std::error_code error;
  if (!page || !std::filesystem::is_regular_file(*page, error)) {
    Alert::show(window(), toQt(texts::kHelpMissingTitle),
                formatted(texts::kHelpMissingText, {page ? *page : std::filesystem::path(HelpBook::kPageName)}));
  } else if (!Workspace::openFile(*page)) {
    Alert::show(window(), toQt(texts::kNoHelpViewerTitle), formatted(texts::kNoHelpViewerText, {*page}));
  }
}

void SMAppDelegate::revealSelectedInFinder() {
  BackupModel* backup = selectedBackup();
  if (backup && !Workspace::openFolder(backup->path())) {
    Alert::show(window(), toQt(texts::kNoFileManagerTitle), formatted(texts::kNoFileManagerText, {backup->path()}));
  }
}

}  // namespace fotolode::ui
