/*
 * Builds backup folders on disk, opens the window over them and checks the row that merges the
 * backups of one device into a single library. The order is the same throughout: the folders are
 * written, launch() lets the window find them, a click on the row starts a merge off the main
 * thread, and the test waits before it reads the grid. shownDeviceLibrary() names the device once
 * its library is in the grid and is null while a single backup is shown. The grid, the counts, the
 * filter, export, drag, menu and viewer are then checked against that merged list. Smaller
 * fixtures cover reused names and encrypted backups.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "BackupFixture.h"
#include "DeviceBackups.h"
#include "EncryptedBackupWriter.h"
#include "SampleImages.h"
#include "WindowTestSupport.h"
#include "catalogue/DeviceLibrary.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"
#include "ui/BackupListModel.h"
#include "ui/DeviceLibraryPresenter.h"
#include "ui/FilterBar.h"
#include "ui/PhotoMimeData.h"
#include "ui/WindowTexts.h"
#include "ui/platform/PasswordDialog.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/viewer/FileManagerItems.h"
#include "ui/viewer/MetadataPane.h"
#include "ui/viewer/PhotoViewer.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::DeviceBackupPlan;
using fixtures::utcDate;

// A directory iterator promises no order, so the names are sorted and can be compared with a list
// written in alphabetical order. It looks at one level only: a subfolder would appear as a name of
// its own.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps the bytes as they were exported. A file that cannot be opened gives an empty
// string, so a missing export fails against the expected text rather than throwing.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two backups of an iPhone a year apart, the photo only the older one holds deleted from the phone
// since, and one backup of an iPad, in the window's backup root.
class TheAllBackupsRow : public AWindow {
 protected:
  // The two iPhone backups hold four shots between them, but IMG_0001.JPG has the same bytes in
  // both, so their library has 2 + 2 - 1 = 3 photos. The iPad uses that name too, with other
  // content, and must never add to the phone's count. Everything is written before launch(), so
  // that the window finds it as it starts.
  void SetUp() override {
    write("newer", "iPhone", utcDate(2024, 2, 1), {{"IMG_0001.JPG", "kept"}, {"IMG_0002.JPG", "new"}});
    write("older", "iPhone", utcDate(2023, 2, 1), {{"IMG_0001.JPG", "kept"}, {"IMG_0003.JPG", "deleted"}});
    write("ipad", "iPad", utcDate(2022, 2, 1), {{"IMG_0001.JPG", "an iPad's"}});
    launch();
  }

  // Two calls with the same device name are expected to end as two backups of one device. The
  // plan's encryption is left at its default here; the test with a password fills in its own plans
  // instead.
  void write(const std::string& folder, const std::string& device, TimePoint date,
             std::vector<fixtures::DeviceShot> shots) {
    DeviceBackupPlan plan;
    plan.deviceName = device;
    plan.date = date;
    plan.shots = std::move(shots);
    fixtures::writeDeviceBackup(root() / folder, plan);
  }

  BackupListModel& model() { return window().sourceListModel(); }
  // A reference must refer to something, so an unknown name records a failure and then falls back
  // to the first device, which needs a library that is not empty. Tests ask again at each use
  // instead of keeping the reference over a refreshBackups().
  const BackupLibrary::Device& deviceNamed(const std::string& name) {
    for (const auto& device : window().library().devices()) {
      if (device->name == name) return *device;
    }
    ADD_FAILURE() << "no device " << name;
    return *window().library().devices().front();
  }
  const BackupLibrary::Device& phone() { return deviceNamed("iPhone"); }
  // Searches the phone's backups alone, so "ipad" gives null just as an unknown folder does.
  BackupModel* backupIn(const std::string& folder) {
    for (BackupModel* backup : phone().backups) {
      if (backup->path().filename() == folder) return backup;
    }
    return nullptr;
  }
  // The source list knows its rows by untyped pointers, which is the only reason for the cast: the
  // row is compared and clicked, not written to. For a device of one backup this is null.
  void* allBackupsRow() { return const_cast<AllBackupsRow*>(model().allBackupsRowOf(phone())); }
  // Selects the phone's All Backups row and waits until the grid shows its library.
  void showAllBackups() {
    clickRow(rowOf(allBackupsRow()));
    // A failed ASSERT leaves this helper only; the calling test runs on, so its own checks must be
    // able to fail by themselves.
    ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &phone(); }));
  }
  // Goes through the indexes the grid shows, so a filter in force narrows the result. The names
  // come back sorted, and so say nothing about the order of the tiles.
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    const ImageItemListModel& shown = window().browser()->photoModel();
    for (std::size_t index : window().browser()->shownItemIndexes()) {
      names.push_back(shown.itemAtIndex(index)->fileName());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Rows and items are counted apart: a row may have no item, and such rows are passed over. The
  // first row of that name wins, and an unknown name gives an invalid index, which callers can
  // test with isValid().
  QModelIndex rowOfName(const std::string& name) {
    const ImageItemListModel& shown = window().browser()->photoModel();
    for (int row = 0; row < shown.rowCount(); ++row) {
      if (const ImageItem* item = shown.item(row); item && item->fileName() == name) return shown.index(row);
    }
    return {};
  }
  // Answers a panel that is already open, so the export has to be started before this is called.
  void exportTo(const std::filesystem::path& folder) {
    QFileDialog* panel = openPanel(window().window(), "exportPanel");
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(folder.string()));
    // QFileDialog makes accept() protected while QDialog has it public; the cast allows the call,
    // which still reaches the file dialog's own version.
    static_cast<QDialog*>(panel)->accept();
    // The files are written on the queue, so they can be read only after it has run dry. The
    // events processed afterwards deliver what the export has posted to the main thread.
    window().exportOperationQueue().waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
  }
};

TEST_F(TheAllBackupsRow, ComesFirstUnderADeviceOfTwoOrMoreBackupsOnly) {
  // The list is flat: with the device at row n, its All Backups row is n + 1 and its two backups
  // are n + 2 and n + 3.
  KLVSourceList* list = window().sourceList();
  const int phoneRow = rowOf(&phone());
  ASSERT_GE(phoneRow, 0);
  EXPECT_EQ(list->itemAtRow(phoneRow + 1), allBackupsRow());
  EXPECT_EQ(window().sourceListObjectValueForItem(*list, allBackupsRow()), texts::toQt(texts::kAllBackups));
  // Its backups follow it, as before.
  std::set<void*> following{list->itemAtRow(phoneRow + 2), list->itemAtRow(phoneRow + 3)};
  // Compared as sets, so the order of the two backups is left open, while one backup listed twice
  // would leave a set of one and fail.
  EXPECT_EQ(following, (std::set<void*>{phone().backups[0], phone().backups[1]}));
  // The iPad, of one backup, has its backup alone under it.
  const auto& ipad = deviceNamed("iPad");
  EXPECT_EQ(model().allBackupsRowOf(ipad), nullptr);
  EXPECT_EQ(list->itemAtRow(rowOf(&ipad) + 1), ipad.backups.front());
  // The row is no backup: selecting it selects none.
  clickRow(rowOf(allBackupsRow()));
  // Both are read straight after the click with no wait: the selection changes at once, whereas
  // shownDeviceLibrary() has to wait for the merge.
  EXPECT_EQ(window().selectedBackup(), nullptr);
  EXPECT_EQ(window().selectedDeviceLibrary(), &phone());
}

TEST_F(TheAllBackupsRow, MergesOnceWithItsSpinnerAndShowsEveryPhotoOnceWithTheCount) {
  // The spy is set up before the click so that it counts the first merge as well.
  QSignalSpy merged(&window().deviceLibraries(), &DeviceLibraryPresenter::merged);
  clickRow(rowOf(allBackupsRow()));
  // The merge runs off the main thread, and the row spins until it ends.
  EXPECT_EQ(window().sourceListItemIsProcessing(*window().sourceList(), allBackupsRow()), std::optional<bool>(true));
  // The spinner has to be read before this wait, since the wait runs the event loop through which
  // the end of the merge arrives.
  ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &phone(); }));
  EXPECT_EQ(window().sourceListItemIsProcessing(*window().sourceList(), allBackupsRow()), std::optional<bool>(false));
  EXPECT_EQ(merged.size(), 1);

  // A library belongs to no single backup, so the browser is visible and filled while its backup
  // is null.
  EXPECT_EQ(window().browser()->backup(), nullptr);
  EXPECT_FALSE(window().browser()->isHidden());
  EXPECT_TRUE(window().textView()->isHidden());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
  // Of the three photos only IMG_0003.JPG is absent from the newer backup, which makes the 1.
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("3 Photos, 1 Only in Older Backups"));
  // The newest copy speaks for the photo both backups hold.
  const ImageItem* kept = window().browser()->photoModel().item(rowOfName("IMG_0001.JPG").row());
  ASSERT_NE(kept, nullptr);
  const auto& newerItems = backupIn("newer")->imageItems();
  // Compares addresses, not names: the item in the grid must be the newer backup's own object.
  EXPECT_TRUE(std::any_of(newerItems.begin(), newerItems.end(), [&](const auto& item) { return item.get() == kept; }));
  // Choosing photos in the grid leaves the library's count as it is.
  window().browser()->setSelectionIndexes({0});
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("3 Photos, 1 Only in Older Backups"));

  // Another row and back: the library merged before is shown again, not merged again.
  selectAndLoad(deviceNamed("iPad").backups.front());
  EXPECT_EQ(window().shownDeviceLibrary(), nullptr);
  showAllBackups();
  // Still 1 although the row has now been selected twice.
  EXPECT_EQ(merged.size(), 1);
  EXPECT_EQ(shownNames().size(), 3u);
}

TEST_F(TheAllBackupsRow, OffersOnlyInOlderBackupsInTheFilterBarAndMarksThosePhotos) {
  // The button stays the same object throughout; only its visibility follows what the window
  // shows.
  QToolButton* older = window().filterBar()->onlyInOlderBackupsButton();
  EXPECT_TRUE(older->isHidden());
  showAllBackups();
  EXPECT_FALSE(older->isHidden());
  EXPECT_EQ(older->text(), QStringLiteral("Only in Older Backups"));

  // The mark: on the tile, in its tooltip and in what a screen reader says, on that photo alone.
  struct Expected {
    const char* name;
    bool marked;
  };
  for (const Expected& expected :
       {Expected{"IMG_0001.JPG", false}, Expected{"IMG_0002.JPG", false}, Expected{"IMG_0003.JPG", true}}) {
    SCOPED_TRACE(expected.name);
    const QModelIndex tile = rowOfName(expected.name);
    ASSERT_TRUE(tile.isValid());
    // The role holds several marks as bits of one number, so the one in question is masked out and
    // others may be set beside it.
    const int marks = tile.data(ImageItemListModel::MarksRole).toInt();
    EXPECT_EQ((marks & ImageItemListModel::OnlyInOlderBackups) != 0, expected.marked);
    EXPECT_EQ(tile.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Only in Older Backups")), expected.marked);
    EXPECT_EQ(tile.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("Only in Older Backups")),
              expected.marked);
  }

  // Each click turns the filter over: on leaves one photo, off brings back three. The third click,
  // further down, turns it on again so that selecting a backup has a filter to drop.
  older->click();
  EXPECT_TRUE(window().browser()->query().onlyInOlderBackups);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"IMG_0003.JPG"}));
  older->click();
  EXPECT_EQ(shownNames().size(), 3u);

  // A backup of its own has no older backups: the choice goes, and with it the filter.
  older->click();
  selectAndLoad(backupIn("older"));
  EXPECT_TRUE(older->isHidden());
  EXPECT_FALSE(window().browser()->query().onlyInOlderBackups);
  EXPECT_EQ(window().browser()->backup(), backupIn("older"));
  EXPECT_EQ(window().browser()->photoModel().itemCount(), 2u);
  // The same photo that carried the mark in the library has none here: the mark belongs to the
  // merged view, not to the photo.
  EXPECT_EQ(
      rowOfName("IMG_0003.JPG").data(ImageItemListModel::MarksRole).toInt() & ImageItemListModel::OnlyInOlderBackups,
      0);
}

TEST_F(TheAllBackupsRow, LeavesEachBackupLoadedSoSelectingOneAfterwardsReadsNothingAgain) {
  showAllBackups();
  BackupModel* newer = backupIn("newer");
  ASSERT_NE(newer, nullptr);
  for (const BackupModel* backup : phone().backups) EXPECT_TRUE(backup->contentReady());
  const DeviceLibrary* library = window().deviceLibraries().library(&phone());
  ASSERT_NE(library, nullptr);
  // Gathers the photos whose first backup is the newer one, IMG_0001.JPG and IMG_0002.JPG.
  // IMG_0003.JPG is left out, as only the older backup has it. The set is taken before the backup
  // is selected, to be compared with what the grid shows afterwards.
  std::set<const ImageItem*> merged;
  for (const auto& photo : library->photos()) {
    if (photo.backups.front() == newer) merged.insert(photo.item);
  }

  selectAndLoad(newer);
  ASSERT_EQ(window().browser()->backup(), newer);
  // The grid shows the very items the merge read: the backup's list was not built again.
  std::set<const ImageItem*> shown;
  for (std::size_t index = 0; index < window().browser()->photoModel().itemCount(); ++index) {
    shown.insert(window().browser()->photoModel().itemAtIndex(index));
  }
  EXPECT_EQ(shown, merged);
  // A single backup is counted without the part about older backups.
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("2 Photos"));
}

TEST_F(TheAllBackupsRow, ExportsEachPhotoOnceFromItsNewestCopy) {
  clickRow(rowOf(allBackupsRow()));
  // Nothing to export before the library is there.
  EXPECT_FALSE(window().action("actionExportAll")->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &phone(); }));
  EXPECT_TRUE(window().action("actionExportAll")->isEnabled());
  // The library is shown but no photo is selected yet, so only the export of everything is
  // offered.
  EXPECT_FALSE(window().action("actionExportSelected")->isEnabled());
  fixtures::TemporaryFolder all;
  // This call opens the panel and exportTo() accepts it; the two belong together in this order.
  window().exportAllPhotosFromSelectedBackup();
  exportTo(all.path());
  EXPECT_EQ(namesIn(all.path()), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
  EXPECT_EQ(contentOf(all.path() / "IMG_0001.JPG"), "kept");
  // Only the older backup holds this photo, so its bytes show that one export reads from more than
  // one backup folder.
  EXPECT_EQ(contentOf(all.path() / "IMG_0003.JPG"), "deleted");

  // The selection, by the grid's item indexes, into a folder of its own.
  fixtures::TemporaryFolder chosen;
  // These are indexes into the model's items, which setSelectionIndexes() takes as they are, and
  // not rows of the grid.
  const auto shown = window().browser()->shownItemIndexes();
  window().browser()->setSelectionIndexes(shown);
  EXPECT_TRUE(window().action("actionExportSelected")->isEnabled());
  window().exportSelectedPhotosFromSelectedBackup();
  exportTo(chosen.path());
  EXPECT_EQ(namesIn(chosen.path()), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));

  // A drag carries the same photos, each once, and so does Copy.
  std::unique_ptr<QMimeData> data(window().browser()->mimeDataForRows(shown));
  // The cast gives null for any other kind of mime data. No drag is started that would take the
  // data over, so the test owns it.
  auto* photos = qobject_cast<PhotoMimeData*>(data.get());
  ASSERT_NE(photos, nullptr);
  std::set<const ImageItem*> carried(photos->items().begin(), photos->items().end());
  EXPECT_EQ(carried.size(), 3u);
  window().action("actionCopy")->trigger();
  // The clipboard keeps ownership of its data, so this pointer is only borrowed and is not deleted
  // here.
  auto* copied = qobject_cast<const PhotoMimeData*>(QGuiApplication::clipboard()->mimeData());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::set<const ImageItem*>(copied->items().begin(), copied->items().end()), carried);
}

TEST_F(TheAllBackupsRow, MergesAgainWithABackupOfTheDeviceCopiedInSince) {
  showAllBackups();
  // Set up after the first merge, so a count of 1 below means a second merge and not the one just
  // shown.
  QSignalSpy merged(&window().deviceLibraries(), &DeviceLibraryPresenter::merged);
  write("oldest", "iPhone", utcDate(2022, 2, 1), {{"IMG_0004.JPG", "long gone"}});
  window().refreshBackups();
  ASSERT_EQ(phone().backups.size(), 3u);
  ASSERT_EQ(window().selectedDeviceLibrary(), &phone());
  // Waits for both conditions: the signal proves that a new merge took place, and the device that
  // its result has reached the grid.
  ASSERT_TRUE(waitUntil([&] { return merged.size() == 1 && window().shownDeviceLibrary() == &phone(); }));
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"}));
  // The newest backup holds neither IMG_0003.JPG nor IMG_0004.JPG, hence 2 of the 4.
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("4 Photos, 2 Only in Older Backups"));
}

TEST_F(TheAllBackupsRow, OffersToExportTheLibraryFromItsMenuOnceMerged) {
  showAllBackups();
  clickRow(rowOf(allBackupsRow()), Qt::RightButton);
  QMenu* menu = window().sourceList()->contextMenu();
  ASSERT_NE(menu, nullptr);
  // Exporting is the one thing this row offers; a further action would fail here.
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* exportAll = menu->actions().front();
  EXPECT_EQ(exportAll->text(), texts::toQt(texts::kExportAll));
  ASSERT_TRUE(exportAll->isEnabled());
  // The menu is closed first and its action triggered directly, so the action has to outlive the
  // closing of the menu.
  menu->close();
  fixtures::TemporaryFolder all;
  exportAll->trigger();
  exportTo(all.path());
  EXPECT_EQ(namesIn(all.path()), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
}

// A phone restored between its backups starts its names again: another photo under a name an
// older backup used, each with a tile of its own picture (the thumbnails are named per backup).
class TheAllBackupsRowOfARestoredPhone : public AWindow {};

TEST_F(TheAllBackupsRowOfARestoredPhone, ShowsEachPhotoOfAReusedNameWithItsOwnThumbnail) {
  // Shots carry their content as strings. The length is passed along because JPEG data may contain
  // zero bytes, at which a plain character pointer would end the string.
  auto jpeg = [](unsigned width, unsigned height, std::uint32_t seed) {
    const Bytes bytes = fixtures::sampleJpeg(width, height, seed);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // One name with two pictures: 64 by 32 in the newer backup and 32 by 64 in the older one. The
  // content differs, so the merge must keep both. Neither plan names a device, so both backups
  // fall under the same one.
  for (const auto& [folder, date, shot] : {std::tuple{"newer", utcDate(2024, 2, 1), jpeg(64, 32, 1)},
                                           std::tuple{"older", utcDate(2023, 2, 1), jpeg(32, 64, 2)}}) {
    DeviceBackupPlan plan;
    plan.date = date;
    plan.shots = {{"IMG_0001.JPG", shot}};
    fixtures::writeDeviceBackup(root() / folder, plan);
  }
  launch();
  const auto& device = *window().library().devices().front();
  clickRow(rowOf(window().sourceListModel().allBackupsRowOf(device)));
  ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &device; }));
  const ImageItemListModel& shown = window().browser()->photoModel();
  ASSERT_EQ(shown.itemCount(), 2u);
  std::vector<QModelIndex> tiles;
  // Rows without an item are passed over; what remains must be one tile for each of the two
  // photos.
  for (int row = 0; row < shown.rowCount(); ++row) {
    if (shown.item(row)) tiles.push_back(shown.index(row));
  }
  ASSERT_EQ(tiles.size(), 2u);
  // Thumbnails are made in the background and the role gives a null image until then, so the tiles
  // are asked again until both have one.
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(tiles.begin(), tiles.end(), [](const QModelIndex& tile) {
      return !tile.data(ImageItemListModel::ThumbnailRole).value<QImage>().isNull();
    });
  }));
  // Which tile comes first does not matter. 64 > 32 is true and 32 > 64 is false, so the two
  // answers differ; one thumbnail used for both tiles would give the same answer twice.
  const QImage first = tiles[0].data(ImageItemListModel::ThumbnailRole).value<QImage>();
  const QImage second = tiles[1].data(ImageItemListModel::ThumbnailRole).value<QImage>();
  // One is wide and the other tall, as their photos are.
  EXPECT_NE(first.width() > first.height(), second.width() > second.height());
}

// A phone's newer backup plain, its older one encrypted: the library holds the plain one's photos
// until the other is unlocked, and then the older one's too.
class TheAllBackupsRowOfAnEncryptedBackup : public AWindow {};

TEST_F(TheAllBackupsRowOfAnEncryptedBackup, MergesItAgainOnceItIsUnlocked) {
  // The plan below keeps only a pointer to this writer, so the writer must live until the older
  // backup has been written.
  const fixtures::EncryptedBackupWriter writer("a password", fixtures::KeybagScheme::Current);
  DeviceBackupPlan newer;
  newer.date = utcDate(2024, 2, 1);
  newer.shots = {{"IMG_0001.JPG", "kept"}, {"IMG_0002.JPG", "new"}};
  fixtures::writeDeviceBackup(root() / "newer", newer);
  DeviceBackupPlan older;
  older.date = utcDate(2023, 2, 1);
  older.shots = {{"IMG_0001.JPG", "kept"}, {"IMG_0003.JPG", "deleted"}};
  older.encryption = &writer;
  fixtures::writeDeviceBackup(root() / "older", older);
  launch();
  const auto& device = *window().library().devices().front();
  ASSERT_EQ(device.backups.size(), 2u);
  // Looks for the folder by name rather than relying on the order in which the library lists the
  // two.
  BackupModel* locked = device.backups[0]->path().filename() == "older" ? device.backups[0] : device.backups[1];
  void* row = const_cast<AllBackupsRow*>(window().sourceListModel().allBackupsRowOf(device));

  clickRow(rowOf(row));
  ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &device; }));
  // The locked backup adds nothing, not even to the second number: its IMG_0003.JPG is unknown
  // until it can be read.
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("2 Photos, 0 Only in Older Backups"));

  selectAndLoad(locked);
  // Alerts left open by selecting the locked backup are closed before the password is asked for.
  for (QMessageBox* alert : openAlerts(window().window())) alert->close();
  window().askForPasswordOfBackup(locked);
  PasswordDialog* dialog = nullptr;
  // findChildren() returns hidden dialogs too, so only a visible one is taken as the dialog to
  // answer.
  for (PasswordDialog* open : window().window()->findChildren<PasswordDialog*>()) {
    if (open->isVisible()) dialog = open;
  }
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->field(), QStringLiteral("a password"));
  dialog->unlockButton()->click();
  // The window hears of the unlock after the backup itself knows it.
  ASSERT_TRUE(waitUntil(
      [&] { return locked->unlocked() && !window().unlocking(locked) && window().browser()->backup() == locked; }));

  // The window now shows the unlocked backup, so the row has to be selected again. The library
  // merged before must not be reused here, as it lacks the older backup's photos.
  clickRow(rowOf(row));
  ASSERT_TRUE(waitUntil([&] { return window().shownDeviceLibrary() == &device; }));
  EXPECT_EQ(window().centreText()->text(), QStringLiteral("3 Photos, 1 Only in Older Backups"));
}

// Two encrypted backups of one phone, neither unlocked.
class TheAllBackupsRowOfLockedBackups : public AWindow {};

TEST_F(TheAllBackupsRowOfLockedBackups, SaysThatNoneCanBeRead) {
  writeCameraRollBackup(root(), "first", "Locked iPhone", utcDate(2013, 5, 2), 2, true);
  writeCameraRollBackup(root(), "second", "Locked iPhone", utcDate(2014, 5, 2), 2, true);
  launch();
  const auto& device = *window().library().devices().front();
  ASSERT_EQ(device.backups.size(), 2u);
  // The library will never be shown, so there is no shownDeviceLibrary() to wait for; the signal
  // is what tells that the merge has ended, even with nothing read.
  QSignalSpy merged(&window().deviceLibraries(), &DeviceLibraryPresenter::merged);
  clickRow(rowOf(window().sourceListModel().allBackupsRowOf(device)));
  // wait() notices only what is emitted while it runs. That is enough because the result comes
  // back through the event loop, after the click has returned.
  ASSERT_TRUE(merged.wait(30000));
  EXPECT_EQ(window().shownDeviceLibrary(), nullptr);
  // The text takes the place of the grid: one is visible and the other hidden.
  EXPECT_FALSE(window().textView()->isHidden());
  EXPECT_TRUE(window().browser()->isHidden());
  EXPECT_EQ(window().text()->text(), texts::toQt(texts::kDeviceBackupsUnreadable));
}

// The viewer over a device's library: its items come from several backups, each with its own folder.
TEST_F(TheAllBackupsRow, OpensItsItemsInTheViewerEachFromItsOwnBackup) {
  showAllBackups();
  const std::vector<std::size_t> order = window().browser()->shownItemIndexes();
  ASSERT_FALSE(order.empty());
  window().browser()->setSelectionIndexes({order.front()});
  QTest::keyClick(window().browser(), Qt::Key_Return);
  ASSERT_TRUE(window().viewer()->isVisible());
  // The viewer counts in the same item indexes as the grid, so the two can be compared directly.
  EXPECT_EQ(window().viewer()->currentItemIndex(), order.front());
  // The pane is filled after the viewer opens, so an empty value means not yet known.
  ASSERT_TRUE(waitUntil([&] { return !window().viewer()->pane().valueOf("nameInBackup").isEmpty(); }));
  EXPECT_TRUE(window().viewer()->pane().valueOf("nameInBackup").startsWith("Media/"));
  std::vector<QUrl> shown;
  // Replaces the call to the file manager with one that records the file and reports success. It
  // holds a reference to the local list, so it must be taken out again before the test ends.
  FileManagerItems::setShower([&](const QUrl& file, std::function<void(bool)> answered) {
    shown.push_back(file);
    answered(true);
  });
  window().showItemInFileManager(order.front());
  FileManagerItems::setShower({});
  ASSERT_EQ(shown.size(), 1u);
  const std::filesystem::path file = shown.front().toLocalFile().toStdString();
  bool inOneOfItsBackups = false;
  for (BackupModel* backup : phone().backups) {
    // For a file under newer/, the path relative to newer/ starts with a folder or file name,
    // while relative to its sibling older/ it starts with "..". An empty result means that no
    // relative path exists. One backup that contains the file is enough.
    const std::filesystem::path relative = file.lexically_relative(backup->path());
    inOneOfItsBackups = inOneOfItsBackups || (!relative.empty() && *relative.begin() != "..");
  }
  EXPECT_TRUE(inOneOfItsBackups) << file;
}

}  // namespace
}  // namespace fotolode::ui::testing
