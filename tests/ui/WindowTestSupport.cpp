/*
 * Gives the window tests their common ground: backups written to disk or built in memory, a launch
 * against private settings, and helpers that wait, click and look for open alerts and panels. A
 * test fills its folder or passes a callback, launches, then clicks rows and lets loading finish.
 * Since the window answers through the event loop, the helpers that act on it mostly turn that
 * loop before they return.
 */
#include "WindowTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QTest>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "catalogue/BackupController.h"
#include "catalogue/DecoderKind.h"
#include "platform/NotificationCenter.h"

namespace fotolode::ui::testing {

// The condition is tried before the clock, so one that already holds succeeds even with no time
// allowed. The steady clock keeps the limit right if the system time is changed.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents() returns at once when nothing is queued, so this short sleep keeps the wait
    // from using a whole processor and leaves time to the worker threads.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::filesystem::path writeCameraRollBackup(const std::filesystem::path& root, const std::string& folder,
                                            const std::string& deviceName, TimePoint date, int photos, bool encrypted) {
  fixtures::BackupFixture backup(root / folder);
  backup.info(fixtures::infoPlist(deviceName, "6.1.3", date));
  fixtures::MbdbWriter mbdb;
  for (int i = 1; i <= photos; ++i) {
    char name[64];
    // Numbers are padded to four digits: the first photo is IMG_0001.JPG. Tests rely on the count
    // starting at 1.
    std::snprintf(name, sizeof name, "Media/DCIM/100APPLE/IMG_%04d.JPG", i);
    Bytes photo = fixtures::sampleJpeg(16, 12, static_cast<std::uint32_t>(i));
    // The recorded size and the content file come from the same bytes and the same name, so the
    // catalogue and the stored file agree.
    mbdb.record(fixtures::fileRecord("CameraRollDomain", name, photo.size(), date));
    fixtures::writeContentFile(backup, "CameraRollDomain", name, photo);
  }
  // Written after the loop, once every photo has its record; with no photos it is a catalogue
  // without entries.
  fixtures::writeMbdb(backup, mbdb);
  fixtures::writeManifestPlist(backup, PropertyList(encrypted));
  // The info.plist's time is the backup's date; writing the rest must not move it.
  fixtures::setModificationTime(backup.path() / "Info.plist", date);
  return backup.path();
}

std::vector<QMessageBox*> openAlerts(QWidget* window) {
  std::vector<QMessageBox*> alerts;
  // Closed alerts can remain children of the window for a while, so only the visible ones are
  // gathered.
  for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
    if (box->isVisible()) alerts.push_back(box);
  }
  return alerts;
}

QStringList buttonTexts(QMessageBox* alert) {
  QStringList texts;
  for (QAbstractButton* button : alert->buttons()) texts << button->text();
  return texts;
}

bool pressButton(QMessageBox* alert, const QString& text) {
  for (QAbstractButton* button : alert->buttons()) {
    if (button->text() == text) {
      // Returns straight after the click and one turn of the event loop, because the click may
      // close the alert. Where no button has exactly this text, nothing is pressed and false is
      // returned.
      button->click();
      QCoreApplication::processEvents();
      return true;
    }
  }
  return false;
}

QFileDialog* openPanel(QWidget* window, const char* objectName) {
  for (QFileDialog* panel : window->findChildren<QFileDialog*>(QString::fromLatin1(objectName))) {
    if (panel->isVisible()) return panel;
  }
  return nullptr;
}

// Settings go to a file in the test's own home folder, so the tests neither read nor change those
// of the person running them. This needs home to be constructed before settings.
AWindow::AWindow()
    : settings(std::make_unique<QSettings>(QString::fromStdString((home.path() / "settings.ini").string()),
                                           QSettings::IniFormat)) {}

AWindow::~AWindow() {
  Workspace::setOpener({});
  // The controller holds a plain pointer to the settings, so it is destroyed here, while the
  // settings still exist.
  controller.reset();
}

void AWindow::launch(const std::function<void(SMAppDelegate&)>& before) {
  // The third entry only counts requests to quit, so the test process keeps running.
  controller = std::make_unique<SMAppDelegate>(
      SMAppDelegate::Environment{home.path(), settings.get(), [this] { ++terminations; }, home.path() / "digests"});
  // Runs before launching is finished, so backups added here are already in the library when the
  // window first fills its list.
  if (before) before(*controller);
  controller->window()->show();
  controller->applicationDidFinishLaunching();
  QCoreApplication::processEvents();
}

AWindow::HeldBackup AWindow::addTestBackup(SMAppDelegate& delegate, const std::string& deviceName, int photos,
                                           bool encrypted) {
  // The fixture keeps the folder, so the path stays valid for the backup after this function has
  // returned.
  extraFolders.push_back(std::make_unique<fixtures::TemporaryFolder>());
  std::filesystem::path folder = extraFolders.back()->path();
  std::vector<fixtures::TestDecoder::Photo> list;
  for (int i = 0; i < photos; ++i) {
    list.push_back({"Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG",
                    fixtures::sampleJpeg(16, 12, static_cast<std::uint32_t>(i)), std::nullopt});
  }
  auto decoder = std::make_unique<fixtures::TestDecoder>(folder, std::move(list), encrypted);
  // Plain pointers to the decoder and the model are kept before ownership moves on: the decoder to
  // the backup, then to its device, the catalogue and the library. They are for use while the
  // library holds the backup.
  fixtures::TestDecoder* held = decoder.get();
  auto backup =
      std::make_unique<BackupModel>(folder, std::move(decoder), DecoderKind::iOS5, NotificationCenter::defaultCenter());
  BackupModel* model = backup.get();
  auto device = std::make_unique<DeviceModel>(deviceName);
  device->addBackup(std::move(backup));
  std::vector<std::unique_ptr<DeviceModel>> devices;
  devices.push_back(std::move(device));
  // Points at a folder that does not exist, so the devices set below are all this catalogue has to
  // offer.
  auto catalogue = std::make_unique<BackupController>(folder / "no-such-root");
  catalogue->setDevices(std::move(devices));
  delegate.library().addController(std::move(catalogue));
  return {model, held};
}

int AWindow::rowOf(const void* item) const {
  return controller->sourceList()->rowForItem(const_cast<void*>(item));
}

void AWindow::clickRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  KLVSourceList* list = controller->sourceList();
  // A negative row stands for the empty area: the click lands in the middle, 5 pixels above the
  // lower edge, which is free as long as the rows do not reach that far.
  QPoint at =
      row >= 0 ? list->rectOfRow(row).center() : QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5);
  QTest::mouseClick(list->viewport(), button, modifiers, at);
}

void AWindow::selectBackup(const BackupModel* backup) {
  clickRow(rowOf(backup));
}

void AWindow::finishLoading(BackupModel& backup) {
  backup.waitForLoad();
  // waitForLoad() waits for the loading itself, but the window hears of it through events, and
  // handling one can queue another; hence several turns.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The order matters: the selection comes first, and then the load that belongs to it is waited
// for.
void AWindow::selectAndLoad(BackupModel* backup) {
  selectBackup(backup);
  finishLoading(*backup);
}

}  // namespace fotolode::ui::testing
