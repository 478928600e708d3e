#include "ui/SMAppDelegate.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QTimer>

#include "catalogue/LoadingNotifications.h"
#include "catalogue/UserTexts.h"
#include "items/ExportBatch.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/TextCase.h"
#include "ui/PhotoMimeData.h"
#include "ui/ProductRenameMigration.h"
#include "ui/WindowTexts.h"
#include "ui/platform/Alert.h"
#include "ui/platform/ExportPanel.h"
#include "ui/platform/PasswordDialog.h"
#include "ui/platform/Workspace.h"
#include "ui_MainWindow.h"

// The resources are in a static library: nothing would pull them in otherwise.
static void loadResources() {
  Q_INIT_RESOURCE(Fotolode);
}

namespace fotolode::ui {
using texts::formatted;
using texts::toQt;

namespace {

constexpr float kMinimumZoom = 0.1f;
constexpr int kInitialSourceListWidth = 220;

QString pathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

SMAppDelegate::SMAppDelegate(Environment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      ui_(std::make_unique<Ui::MainWindow>()),
      window_(std::make_unique<QMainWindow>()) {
  loadResources();
  ui_->setupUi(window_.get());
  sourceList()->setDelegate(this);
  sourceList()->setDataSource(this);
  browser()->setDelegate(this);
  window_->installEventFilter(this);
  awakeFromNib();
}

SMAppDelegate::~SMAppDelegate() {
  // Photos on the clipboard point into the backups, which go with this controller.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    if (qobject_cast<const PhotoMimeData*>(clipboard->mimeData())) clipboard->clear();
  }
  if (zoomAnimation_) zoomAnimation_->stopAnimation();
  // In this order: no export reports back, no load reaches the window, and the window (with the
  // grid's thumbnail workers) goes before the backups it shows.
  exportOperationQueue_->setChangeCallback({});
  exportOperationQueue_.reset();
  observers_.clear();
  window_.reset();
}

std::filesystem::path SMAppDelegate::backupRootBelow(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "MobileSync" / "Backup";
}

SMAppDelegate::Environment SMAppDelegate::defaultEnvironment(QSettings& settings) {
  return Environment{std::filesystem::path(QDir::homePath().toStdString()), &settings, {}};
}

QMainWindow* SMAppDelegate::window() const {
  return window_.get();
}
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
QAction* SMAppDelegate::action(const char* objectName) const {
  return window_->findChild<QAction*>(QString::fromLatin1(objectName));
}

void SMAppDelegate::awakeFromNib() {
  // The embossed look of a raised label: a light copy of the text one pixel below it.
  auto* emboss = new QGraphicsDropShadowEffect(centreText());  // owned by the label
  emboss->setBlurRadius(0);
  emboss->setOffset(0, 1);
  emboss->setColor(QColor(255, 255, 255, 160));
  centreText()->setGraphicsEffect(emboss);

  setZoomLevel(kInitialZoomLevel);
  exportOperationQueue_ = std::make_unique<OperationQueue>();
  zoomSlider()->setRange(static_cast<int>(std::lround(kMinimumZoom * kSliderSteps)),
                         static_cast<int>(std::lround(maxZoom() * kSliderSteps)));

  // The slider and the grid follow zoomLevel; moving either changes it. An update carrying the
  // value already held goes no further.
  auto follow = [this] {
    int position = static_cast<int>(std::lround(zoomLevel_ * kSliderSteps));
    if (zoomSlider()->value() != position) {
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
  connect(browser(), &ImageBrowserView::cellWasDoubleClicked, this,
          [this](std::size_t index) { imageBrowserCellWasDoubleClickedAtIndex(browser(), index); });

  // Divider 0 is the source list's width.
  sourceList()->setMinimumWidth(static_cast<int>(splitViewConstrainMinCoordinateOfSubviewAt(0, 0)));
  sourceList()->setMaximumWidth(static_cast<int>(splitViewConstrainMaxCoordinateOfSubviewAt(0, 0)));
  splitView()->setStretchFactor(0, 0);
  splitView()->setStretchFactor(1, 1);
  splitView()->setSizes({kInitialSourceListWidth, window_->width() - kInitialSourceListWidth});

  QSizePolicy keepRoom = exportSpinner()->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  exportSpinner()->setSizePolicy(keepRoom);
  exportSpinner()->hide();
  unlockSpinner()->hide();
  browser()->hide();
  textView()->show();
  QFont message = text()->font();
  message.setPointSizeF(message.pointSizeF() * 1.6);
  message.setBold(true);
  text()->setFont(message);
  text()->setForegroundRole(QPalette::PlaceholderText);

  action("actionAddBackupFolder")->setShortcut(QKeySequence::Open);
  connect(action("actionAddBackupFolder"), &QAction::triggered, this, &SMAppDelegate::addBackupFolder);
  connect(action("actionExportSelected"), &QAction::triggered, this,
          &SMAppDelegate::exportSelectedPhotosFromSelectedBackup);
  connect(action("actionExportAll"), &QAction::triggered, this, &SMAppDelegate::exportAllPhotosFromSelectedBackup);
  connect(action("actionQuit"), &QAction::triggered, this, &SMAppDelegate::requestQuit);
  connect(action("actionSelectAll"), &QAction::triggered, browser(), &QAbstractItemView::selectAll);
  // The keys zoom as a pinch does, with its limits.
  action("actionZoomIn")->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(action("actionZoomIn"), &QAction::triggered, this,
          [this] { browser()->magnifyWithEvent(KLVImageBrowserView::kZoomStep); });
  connect(action("actionZoomOut"), &QAction::triggered, this,
          [this] { browser()->magnifyWithEvent(-KLVImageBrowserView::kZoomStep); });
  action("actionCopy")->setShortcut(QKeySequence::Copy);
  connect(action("actionCopy"), &QAction::triggered, this, [this] {
    imageBrowserWriteItemsAtIndexesToPasteboard(browser(), browser()->selectionIndexes(),
                                                *QGuiApplication::clipboard());
  });
  for (QAction* needsSelection : {action("actionExportSelected"), action("actionCopy")}) {
    needsSelection->setEnabled(hasSelection());
    connect(this, &SMAppDelegate::hasSelectionChanged, needsSelection,
            [this, needsSelection] { needsSelection->setEnabled(hasSelection()); });
  }

  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) applicationShouldHandleReopen(window_->isVisible());
  });
}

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

void SMAppDelegate::applicationDidFinishLaunching() {
  if (upgradeToFotolode()) return;

  library_.addFolder(backupRootBelow(environment_.home));
  for (const auto& folder : rememberedFolders()) library_.addFolder(folder);
  sourceList()->reloadData();
  if (library_.empty()) showNoBackupsAlert();

  NotificationCenter& center = NotificationCenter::defaultCenter();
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

  // The count is read again on the main thread, so the texts come in order and the last one
  // reflects the queue as it is.
  exportOperationQueue_->setChangeCallback([this](std::size_t) {
    QMetaObject::invokeMethod(
        this, [this] { exportOperationsChanged(); }, Qt::QueuedConnection);
  });
  connect(browser(), &ImageBrowserView::selectionIndexesChanged, this, [this] {
    emit hasSelectionChanged();
    updateCentreText();
  });
  connect(browser(), &ImageBrowserView::zoomValueChanged, this, [this] { setZoomLevel(browser()->zoomValue()); });
}

void SMAppDelegate::showNoBackupsAlert() {
  QStringList looked;
  for (const auto& folder : library_.folders()) looked << pathText(folder);
  QString informative = toQt(user_texts::kNoBackupsText) + QLatin1Char(' ') +
                        formatted(texts::kLookedIn, {looked.join(QStringLiteral(", ")).toStdString()});
  Alert::show(window(), toQt(user_texts::kNoBackupsTitle), informative,
              {QString::fromLatin1(Alert::kOk), toQt(texts::kChooseFolder)}, [this](int button) {
                if (button != 1) {
                  QTimer::singleShot(0, this, [this] { terminate(); });
                  return;
                }
                ExportPanel::openFolderPanel(window(), toQt(texts::kChooseFolder), QStringLiteral("Choose"),
                                             [this](std::optional<std::filesystem::path> folder) {
                                               if (!folder || !addBackupFolderAt(*folder) || library_.empty()) {
                                                 showNoBackupsAlert();
                                               }
                                             });
              });
}

void SMAppDelegate::didStartLoading(const void* sender) {
  text()->setText(toQt(texts::kLoading));
  // The loading thread raises `processing` only after this notification, and nothing redraws
  // the row when it does: the row is drawn again now, and counts as processing until it finishes.
  loading_.insert(sender);
  sourceList()->reloadItem(const_cast<void*>(sender));
}

void SMAppDelegate::finishedLoading(const void* sender) {
  loading_.erase(sender);
  BackupModel* backup = selectedBackup();
  if (!backup || backup != sender) return;

  browser()->setBackup(backup);
  // Busy again only for a backup whose password is still being tried (showEncrypted).
  showUnlockBusy(false);
  const auto& photos = backup->imageItems();
  LoadOutcome outcome = backup->loadOutcome();
  bool unreadable = outcome.status == LoadStatus::CatalogueMissing || outcome.status == LoadStatus::CatalogueDamaged;
  if (photos.empty() && unreadable) {
    // A catalogue that cannot be read must not pass for a backup without photos.
    showPanel(toQt(texts::kCatalogueUnreadable));
    Alert::show(window(), toQt(texts::kCatalogueUnreadableTitle), QString::fromStdString(outcome.describe()));
  } else if (photos.empty() && outcome.status == LoadStatus::Encrypted) {
    showEncrypted(backup);
  } else if (photos.empty()) {
    showPanel(toQt(user_texts::kNoPhotosFound));
  } else if (backup->encrypted() && !backup->unlocked()) {
    showEncrypted(backup);
  } else {
    text()->setText(toQt(texts::kLoading));
    showBrowser();
  }
  updateCentreText();
  updateMenuItem();
  sourceList()->reloadItem(backup);
}

void SMAppDelegate::showEncrypted(BackupModel* backup) {
  if (unlocking(backup)) {
    // Selected again while its password is being tried: the answer is on its way.
    showPanel(toQt(texts::kUnlocking));
    showUnlockBusy(true);
    return;
  }
  showPanel(toQt(user_texts::kBackupIsEncrypted));
  // Only layouts that keep their keys in a keybag can be unlocked; for the others "Ok" is all.
  QStringList buttons{toQt(Alert::kOk)};
  if (backup->delegate().canUnlock()) buttons << toQt(texts::kUnlock);
  Alert::show(window(), toQt(user_texts::kEncryptedTitle), toQt(user_texts::kEncryptedText), buttons,
              [this, backup](int button) {
                if (button == 1) askForPasswordOfBackup(backup);
              });
}

void SMAppDelegate::askForPasswordOfBackup(BackupModel* backup, const QString& problem) {
  if (!backup || unlocking(backup) || backup->unlocked()) return;
  PasswordDialog::Texts dialogTexts{toQt(texts::kPasswordTitle), toQt(texts::kPasswordPrompt),
                                    toQt(texts::kPasswordFieldName), toQt(texts::kUnlockButton), toQt(texts::kCancel)};
  PasswordDialog::ask(window(), dialogTexts, problem, [this, backup](std::optional<SecureBytes> password) {
    if (!password || unlocking(backup)) return;
    auto task = std::make_unique<BackupUnlockTask>(*backup, std::move(*password));
    connect(task.get(), &BackupUnlockTask::finished, this, &SMAppDelegate::unlockFinished);
    unlockTasks_.emplace(backup, std::move(task));
    if (selectedBackup() == backup) {
      showPanel(toQt(texts::kUnlocking));
      showUnlockBusy(true);
    }
    sourceList()->reloadItem(backup);
  });
}

void SMAppDelegate::unlockFinished(const UnlockOutcome& outcome) {
  BackupModel* backup = outcome.backup;
  auto found = unlockTasks_.find(backup);
  if (found == unlockTasks_.end()) return;
  // Its thread is ending; it is joined once this signal has been handled.
  found->second.release()->deleteLater();
  unlockTasks_.erase(found);
  const bool selected = selectedBackup() == backup;
  if (selected) showUnlockBusy(false);
  sourceList()->reloadItem(backup);

  if (!outcome.failure) {
    // As for any other load: the finish handler shows the photos, now decrypted.
    if (selected) text()->setText(toQt(texts::kLoading));
    backup->prepareContent();
    sourceList()->reloadItem(backup);
    return;
  }
  if (selected) text()->setText(toQt(user_texts::kBackupIsEncrypted));
  switch (outcome.failure->kind) {
    case UnlockFailure::Kind::WrongPassword:
      // Only asked again while the person still looks at this backup.
      if (selected) askForPasswordOfBackup(backup, toQt(texts::kWrongPassword));
      break;
    case UnlockFailure::Kind::DamagedKeybag:
    case UnlockFailure::Kind::NotEncrypted:
      Alert::show(window(), toQt(texts::kCannotUnlockTitle), QString::fromStdString(outcome.failure->reason));
      break;
  }
}

void SMAppDelegate::showUnlockBusy(bool busy) {
  unlockSpinner()->setVisible(busy);
}

void SMAppDelegate::showPanel(const QString& message) {
  text()->setText(message);
  browser()->hide();
  textView()->show();
}

void SMAppDelegate::showBrowser() {
  textView()->hide();
  browser()->show();
}

const std::vector<std::unique_ptr<ImageItem>>* SMAppDelegate::readyPhotos(BackupModel* backup) const {
  if (!backup || !backup->contentReady()) return nullptr;
  return &backup->imageItems();
}

void SMAppDelegate::exportOperationsChanged() {
  std::size_t remaining = exportOperationQueue_->operationCount();
  if (remaining == 0) {
    exportSpinner()->hide();
    updateCentreText();
  } else {
    exportSpinner()->show();
    setCentreText(formatted(user_texts::kExportingRemaining, {remaining}));
  }
  emit exportOperationCountChanged();
}

void SMAppDelegate::updateCentreText() {
  const auto* photos = readyPhotos(selectedBackup());
  long total = photos ? static_cast<long>(photos->size()) : 0;
  long selected = static_cast<long>(browser()->selectionIndexes().size());
  QString line;
  if (total == 0) line = toQt(texts::kNoPhotos);
  else if (total == 1)
    line = selected == 0 ? toQt(texts::kOnePhoto) : formatted(texts::kSelectedOfOnePhoto, {selected});
  else if (selected == 0) line = formatted(texts::kPhotos, {total});
  else line = formatted(texts::kSelectedOfPhotos, {selected, total});
  setCentreText(line);
}

void SMAppDelegate::setCentreText(const QString& line) {
  centreText()->setText(line);
  emit centreTextChanged(line);
}

BackupModel* SMAppDelegate::selectedBackup() const {
  SourceListItem item = sourceList()->itemAtRow(sourceList()->selectedRow());
  if (!item || library_.deviceAt(item)) return nullptr;
  return static_cast<BackupModel*>(item);
}

bool SMAppDelegate::hasSelection() const {
  return !browser()->selectionIndexes().empty();
}

std::size_t SMAppDelegate::exportOperationCount() const {
  return exportOperationQueue_->operationCount();
}

void SMAppDelegate::setZoomLevel(float zoomLevel) {
  if (zoomLevel == zoomLevel_) return;
  zoomLevel_ = zoomLevel;
  emit zoomLevelChanged();
}

void SMAppDelegate::imageBrowserCellWasDoubleClickedAtIndex(KLVImageBrowserView*, std::size_t) {
  if (zoomAnimation_) {
    zoomAnimation_->stopAnimation();
    zoomAnimation_.reset();
  }
  const double zoom = zoomLevel_;
  const double target = zoom >= maxZoom() ? static_cast<double>(kInitialZoomLevel) : maxZoom();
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

double SMAppDelegate::splitViewConstrainMaxCoordinateOfSubviewAt(double, int dividerIndex) {
  return dividerIndex == 0 ? 300.0 : 5000.0;
}

// Export commands

void SMAppDelegate::exportSelectedPhotosFromSelectedBackup() {
  BackupModel* backup = selectedBackup();
  ExportPanel::open(window(), [this, backup](std::optional<std::filesystem::path> destination) {
    if (!destination) return;
    const auto* photos = readyPhotos(backup);
    if (!photos) return;
    // While another backup loads, the grid still shows the one before it: indexes past the
    // selected backup's photos name nothing of it.
    std::vector<const ImageItem*> items;
    for (std::size_t index : browser()->selectionIndexes()) {
      if (index < photos->size()) items.push_back((*photos)[index].get());
    }
    if (!items.empty()) imageBrowserExportItemsToDestination(browser(), items, *destination);
  });
}

void SMAppDelegate::exportAllPhotosFromSelectedBackup() {
  BackupModel* backup = selectedBackup();
  ExportPanel::open(window(), [this, backup](std::optional<std::filesystem::path> destination) {
    if (!destination) return;
    const auto* photos = readyPhotos(backup);
    if (!photos || photos->empty()) return;
    std::vector<const ImageItem*> items;
    for (const auto& photo : *photos) items.push_back(photo.get());
    imageBrowserExportItemsToDestination(browser(), items, *destination);
  });
}

std::vector<std::string> SMAppDelegate::imageBrowserExportItemsToDestination(KLVImageBrowserView*,
                                                                             const std::vector<const ImageItem*>& items,
                                                                             const std::filesystem::path& destination) {
  // A backup is only ever read: an export into a folder of its own would write into it. Asked once
  // per backup, not per photo: the check resolves the destination and each of its parents.
  std::vector<const BackupModel*> backups;
  for (const ImageItem* item : items) {
    const auto* backup = dynamic_cast<const BackupModel*>(&item->delegate());
    if (!backup || std::find(backups.begin(), backups.end(), backup) != backups.end()) continue;
    backups.push_back(backup);
    if (ExportDestination::refusal(destination, backup->path())) {
      Alert::show(window(), toQt(texts::kInsideBackupTitle), formatted(texts::kInsideBackupText, {backup->path()}));
      return {};
    }
  }
  auto batch = ExportBatch::create(items, destination);
  return batch->addTo(*exportOperationQueue_, [this](const ExportBatch& finished) {
    std::size_t failures = finished.failureCount();
    if (failures == 0) return;
    std::string reason;
    for (const auto& result : finished.results()) {
      if (!result) {
        reason = result.error().description;
        break;
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, failures, total = finished.size(), where = finished.destination(), reason] {
          reportFailedExport(failures, total, where, reason);
        },
        Qt::QueuedConnection);
  });
}

std::size_t SMAppDelegate::imageBrowserWriteItemsAtIndexesToPasteboard(KLVImageBrowserView*,
                                                                       const std::vector<std::size_t>& indexes,
                                                                       QClipboard& pasteboard) {
  if (exportOperationQueue_->operationCount() != 0) return 0;
  std::vector<const ImageItem*> items;
  if (const auto* photos = readyPhotos(selectedBackup())) {
    std::vector<std::size_t> ordered = indexes;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    // While another backup loads, the grid's selection may reach past the selected backup's photos.
    for (std::size_t index : ordered) {
      if (index < photos->size()) items.push_back((*photos)[index].get());
    }
  }
  pasteboard.clear();
  if (items.empty()) return 0;
  const std::size_t count = items.size();
  // Owned by the clipboard from here on; it reads nothing until someone pastes.
  pasteboard.setMimeData(new PhotoMimeData(std::move(items), browser()->temporaryPhotoFiles()));
  return count;
}

void SMAppDelegate::reportFailedExport(std::size_t failures, std::size_t total,
                                       const std::filesystem::path& destination, const std::string& firstReason) {
  Alert::show(window(), toQt(texts::kExportFailedTitle),
              formatted(texts::kExportFailedText, {failures, total, destination, firstReason}));
}

// Backup folders

void SMAppDelegate::addBackupFolder() {
  ExportPanel::openFolderPanel(window(), QStringLiteral("Add Backup Folder"), QStringLiteral("Add"),
                               [this](std::optional<std::filesystem::path> folder) {
                                 if (folder) addBackupFolderAt(*folder);
                               });
}

bool SMAppDelegate::addBackupFolderAt(const std::filesystem::path& folder) {
  std::size_t before = library_.folders().size();
  std::size_t added = library_.addFolder(folder);
  bool lookedBefore = library_.folders().size() == before;
  if (added == 0 && !lookedBefore) {
    Alert::show(window(), toQt(texts::kNoBackupsInFolderTitle), formatted(texts::kNoBackupsInFolderText, {folder}));
    return false;
  }
  rememberFolder(library_.folders().back());
  if (added > 0) sourceList()->reloadData();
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
  if (confirmQuit()) terminate();
}

bool SMAppDelegate::confirmQuit() {
  std::size_t remaining = exportOperationQueue_->operationCount();
  if (remaining == 0 || quitConfirmed_) return true;
  if (quitQuestion_) return false;
  QString title =
      remaining == 1 ? toQt(texts::kQuitWhileExportingOne) : formatted(texts::kQuitWhileExporting, {remaining});
  quitQuestion_ = Alert::show(
      window(), title, toQt(texts::kQuitWhileExportingText), {toQt(texts::kQuit), toQt(texts::kCancel)},
      [this](int button) {
        if (button != 0) return;
        quitConfirmed_ = true;
        terminate();
      },
      QMessageBox::Question, 1);
  return false;
}

void SMAppDelegate::terminate() {
  if (environment_.terminate) environment_.terminate();
  else QCoreApplication::quit();
}

bool SMAppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.get() && event->type() == QEvent::Close && !confirmQuit()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Source list

std::size_t SMAppDelegate::sourceListNumberOfChildrenOfItem(SourceListView&, SourceListItem item) {
  if (!item) return library_.devices().size();
  if (const auto* device = library_.deviceAt(item)) return device->backups.size();
  return 0;
}

SourceListItem SMAppDelegate::sourceListChildOfItem(SourceListView&, std::size_t index, SourceListItem item) {
  if (!item) return library_.devices().at(index).get();
  if (const auto* device = library_.deviceAt(item)) return device->backups.at(index);
  return nullptr;
}

QString SMAppDelegate::sourceListObjectValueForItem(SourceListView&, SourceListItem item) {
  if (const auto* device = library_.deviceAt(item)) {
    return QString::fromStdString(upperCased(device->name.value_or(std::string(user_texts::kUnnamedDevice))));
  }
  return QString::fromStdString(static_cast<BackupModel*>(item)->name());
}

void SMAppDelegate::sourceListSetObjectValueForItem(SourceListView&, const QString&, SourceListItem) {}

bool SMAppDelegate::sourceListIsItemExpandable(SourceListView&, SourceListItem item) {
  return library_.deviceAt(item) != nullptr;
}

bool SMAppDelegate::sourceListItemHasBadge(SourceListView&, SourceListItem) {
  return false;
}

long SMAppDelegate::sourceListBadgeValueForItem(SourceListView&, SourceListItem) {
  return 0;
}

bool SMAppDelegate::sourceListItemHasIcon(SourceListView&, SourceListItem item) {
  return !library_.deviceAt(item);
}

QIcon SMAppDelegate::sourceListIconForItem(SourceListView&, SourceListItem) {
  static const QIcon icon(QStringLiteral(":/") +
                          QString::fromLatin1(BackupModel::kIconResource.data(),
                                              static_cast<qsizetype>(BackupModel::kIconResource.size())));
  return icon;
}

std::optional<bool> SMAppDelegate::sourceListItemIsProcessing(KLVSourceList&, SourceListItem item) {
  if (!item || library_.deviceAt(item)) return false;
  auto* backup = static_cast<BackupModel*>(item);
  return backup->processing() || loading_.count(item) != 0 || unlocking(backup);
}

std::optional<bool> SMAppDelegate::sourceListItemHasRightSideIcon(KLVSourceList& view, SourceListItem item) {
  return sourceListItemIsProcessing(view, item);
}

bool SMAppDelegate::sourceListIsGroupAlwaysExpanded(SourceListView&, SourceListItem) {
  return true;
}

std::unique_ptr<QMenu> SMAppDelegate::sourceListMenuForEvent(SourceListView&, const QMouseEvent& event,
                                                             SourceListItem item) {
  if (library_.deviceAt(item)) return nullptr;
  if (!SourceListView::isContextMenuPress(event)) return nullptr;
  if (!item) return nullptr;

  auto* backup = static_cast<BackupModel*>(item);
  sourceList()->selectRowIndexes({sourceList()->rowForItem(item)}, false);

  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("backupMenu"));
  if (const auto* photos = readyPhotos(backup)) {
    if (!photos->empty()) {
      QAction* exportAll = menu->addAction(toQt(texts::kExportAll));
      exportAll->setData(QVariant::fromValue(static_cast<void*>(backup)));
      connect(exportAll, &QAction::triggered, this, &SMAppDelegate::exportAllPhotosFromSelectedBackup);
    } else {
      menu->addAction(toQt(texts::kNoPhotos))->setEnabled(false);
    }
  } else {
    QAction* loading = menu->addAction(toQt(texts::kLoading));
    loading->setEnabled(false);
    pendingMenuItem_ = loading;
  }
  menu->addSeparator();
  connect(menu->addAction(toQt(texts::kRevealInFinder)), &QAction::triggered, this,
          &SMAppDelegate::revealSelectedInFinder);
  return menu;
}

void SMAppDelegate::sourceListSelectionDidChange(const SourceListNotification&) {
  pendingMenuItem_ = nullptr;
  if (BackupModel* backup = selectedBackup()) {
    backup->prepareContent();
    sourceList()->reloadItem(backup);
  }
}

void SMAppDelegate::sourceListDeleteKeyPressedOnRows(const SourceListNotification&) {}

void SMAppDelegate::updateMenuItem() {
  if (!pendingMenuItem_) return;
  BackupModel* backup = selectedBackup();
  const auto* photos = readyPhotos(backup);
  if (!photos || photos->empty()) {
    pendingMenuItem_->setText(toQt(texts::kNoPhotos));
    pendingMenuItem_->setEnabled(false);
  } else if (!backup->encrypted() || backup->unlocked()) {
    pendingMenuItem_->setText(toQt(texts::kExportAll));
    pendingMenuItem_->setData(QVariant::fromValue(static_cast<void*>(backup)));
    disconnect(pendingMenuItem_, &QAction::triggered, this, nullptr);
    connect(pendingMenuItem_, &QAction::triggered, this, &SMAppDelegate::exportAllPhotosFromSelectedBackup);
    pendingMenuItem_->setEnabled(true);
  }
}

void SMAppDelegate::revealSelectedInFinder() {
  if (BackupModel* backup = selectedBackup()) Workspace::openFolder(backup->path());
}

}  // namespace fotolode::ui
