/*
 * Runs exports through the whole window: the panel and its options, the progress, the closing
 * message, the question on quitting and the state of the export commands. A request comes from the
 * panel, a drop or a direct exportRequest, and photos are read on the export queue's workers while
 * the test waits for the window to follow. To look at states that would pass too quickly, photo
 * sources or queued operations block until the test lets them go. They must be let go before
 * waitForExports, and sources and items made by a test must outlive its export.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QToolButton>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "HeldRecords.h"
#include "WindowTestSupport.h"
#include "items/ExportWriter.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"
#include "ui/ExportController.h"
#include "ui/ExportProgress.h"
#include "ui/ExportSettings.h"
#include "ui/WindowTexts.h"
#include "ui/platform/ExportPanel.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::HeldRecordSource;
using fixtures::namesIn;
using fixtures::utcDate;
using texts::toQt;

// Holds whatever waits on it until the test lets go.
class Gate {
 public:
  // The flag is set under the lock, so a thread between its check of open_ and its sleep cannot
  // miss the change. The gate has no way to close again: a later wait returns at once.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // The arrival is counted before the thread blocks, so a test that sees the count knows the
  // thread has reached the gate.
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Counts the arrivals so far. The number does not go down when the gate opens, so it is not the
  // number of threads still blocked.
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// Held photos of which one is held at its first read until the test lets it go.
class HeldAtOneSource final : public PhotoSource {
 public:
  // The gate is borrowed, so it must be declared before the source and outlive it.
  HeldAtOneSource(std::string held, Gate& gate) : held_(std::move(held)), gate_(gate) {}
  MediaContent open(const MediaRecord& record) const override {
    // Blocks the worker that reads this photo before any of its bytes are handed over; photos of
    // other names pass straight through.
    if (record.name == held_) gate_.wait();
    return bytes_.open(record);
  }

 private:
  std::string held_;
  Gate& gate_;
  fixtures::HeldRecordSource bytes_;
};

// Every file and folder beneath `root`, relative to it, sorted.
std::vector<std::string> allNamesIn(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.push_back(entry.path().lexically_relative(root).generic_string());
  // A directory iterator gives its entries in no particular order, so they are sorted to be
  // comparable with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Photos whose reads each wait for a turn that the test gives, one at a time.
class TurnstileSource final : public PhotoSource {
 public:
  // A turn given while no reader waits is kept in the count, so turns may be handed out ahead of
  // the reads.
  void letOneThrough() {
    {
      std::lock_guard lock(mutex_);
      ++turns_;
    }
    changed_.notify_all();
  }
  MediaContent open(const MediaRecord& record) const override {
    {
      // The check and the decrement happen under one lock, so each turn lets a single read through
      // even though notify_all wakes every waiter. The block ends before the bytes are opened, so
      // the lock is not held while reading.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return turns_ > 0; });
      --turns_;
    }
    return bytes_.open(record);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Mutable, as are the mutex and the condition, because open is const and yet uses up a turn.
  mutable int turns_ = 0;
  fixtures::HeldRecordSource bytes_;
};

// The window with one backup of camera roll photos and a folder to export into, with helpers to
// open the panel, answer it and wait for the end.
class AWindowExport : public AWindow {
 protected:
  void launchWith(int photos) {
    writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), photos);
    launch();
    // The cast is unchecked, so this relies on the single backup standing at row 1 of the source
    // list.
    backup = static_cast<BackupModel*>(window().sourceList()->itemAtRow(1));
    selectAndLoad(backup);
  }
  QFileDialog* panel() { return openPanel(window().window(), "exportPanel"); }
  QCheckBox* box(const char* name) {
    // Gives null when the panel is not open or has no box of that name.
    QFileDialog* open = panel();
    return open ? open->findChild<QCheckBox*>(QString::fromLatin1(name)) : nullptr;
  }
  void confirm(const std::filesystem::path& shown) {
    QFileDialog* open = panel();
    // A failed assertion in a helper leaves the helper alone; the test that called it goes on.
    ASSERT_NE(open, nullptr);
    open->setDirectory(QString::fromStdString(shown.string()));
    // QFileDialog declares accept as protected, while it is public in QDialog. Being virtual, the
    // call still runs QFileDialog's own version.
    static_cast<QDialog*>(open)->accept();
  }
  void waitForExports() {
    // This blocks the test's thread, so a gate or turnstile still holding a photo would keep it
    // here for good. The window clears its progress after the queue has emptied, which the second
    // wait covers.
    window().exportOperationQueue().waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(waitUntil([&] { return window().exports().progress().total == 0; }));
  }
  // Every worker held, so what is queued after waits where it can be seen.
  void holdWorkers(Gate& gate) {
    // One blocking operation for each worker. The wait below ends when all have reached the gate,
    // and from then on no worker is free. The operations keep a reference to the gate, so the test
    // must open it and drain the queue before the gate goes.
    const unsigned workers = OperationQueue::defaultWidth();
    for (unsigned i = 0; i < workers; ++i) window().exportOperationQueue().addOperation([&gate] { gate.wait(); });
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == static_cast<int>(workers); }));
  }

  fixtures::TemporaryFolder destination;
  // Borrowed from the running program and set by launchWith. After the controller is reset and
  // launched again, the backup has to be fetched anew.
  BackupModel* backup = nullptr;
};

TEST_F(AWindowExport, RemembersThePanelsOptionsAndEveryExportTakesThem) {
  launchWith(2);
  window().exportAllPhotosFromSelectedBackup();
  // The options are off before anyone has chosen, so a box found checked after the second launch
  // was remembered.
  for (const char* name : {ExportPanel::kEditedBox, ExportPanel::kCompatibleBox, ExportPanel::kByMonthBox,
                           ExportPanel::kSkipExistingBox}) {
    ASSERT_NE(box(name), nullptr) << name;
    EXPECT_FALSE(box(name)->isChecked()) << name;
  }
  box(ExportPanel::kByMonthBox)->setChecked(true);
  box(ExportPanel::kSkipExistingBox)->setChecked(true);
  confirm(destination.path());
  waitForExports();
  // Sorted by the month the photos were taken.
  EXPECT_EQ(allNamesIn(destination.path()),
            (std::vector<std::string>{"2013", "2013/05", "2013/05/IMG_0001.JPG", "2013/05/IMG_0002.JPG"}));

  // Edited and compatible keep their defaults, as their boxes were left alone.
  ExportOptions expected;
  expected.folders = ExportFolders::Month;
  expected.skipExisting = true;
  EXPECT_EQ(window().exportOptions(), expected);

  // The next run opens the panel as it was left, in the folder last exported into.
  controller.reset();
  launch();
  // Asked before a backup is selected, when the command is disabled; the panel checked below is
  // that of the second request.
  window().exportAllPhotosFromSelectedBackup();
  EXPECT_EQ(window().action("actionExportAll")->isEnabled(), false);
  selectAndLoad(static_cast<BackupModel*>(window().sourceList()->itemAtRow(1)));
  window().exportAllPhotosFromSelectedBackup();
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(box(ExportPanel::kByMonthBox)->isChecked());
  EXPECT_TRUE(box(ExportPanel::kSkipExistingBox)->isChecked());
  EXPECT_FALSE(box(ExportPanel::kEditedBox)->isChecked());
  EXPECT_EQ(std::filesystem::path(panel()->directory().absolutePath().toStdString()), destination.path());
  // Accepted without setting a directory, unlike confirm, so the photos go to the remembered
  // folder.
  static_cast<QDialog*>(panel())->accept();
  // Afterwards there are still four names, two folders and two photos; a copy under another name
  // would make it more.
  waitForExports();
  // Skipped, as they are there already, rather than written again.
  EXPECT_EQ(allNamesIn(destination.path()).size(), 4u);

  // A drop onto a folder takes the same options.
  fixtures::TemporaryFolder dropped;
  std::vector<const ImageItem*> items{window().browser()->backup()->imageItems()[0].get()};
  // The drop names its folder itself and opens no panel, so sorting by month can come here from
  // the remembered options alone.
  window().imageBrowserExportItemsToDestination(window().browser(), items, dropped.path());
  waitForExports();
  EXPECT_EQ(allNamesIn(dropped.path()), (std::vector<std::string>{"2013", "2013/05", "2013/05/IMG_0001.JPG"}));
}

TEST_F(AWindowExport, OpensThePanelInPicturesTheFirstTime) {
  // Made before the launch in the test's own home, with no folder remembered yet.
  std::filesystem::create_directories(home.path() / "Pictures");
  launchWith(1);
  window().exportAllPhotosFromSelectedBackup();
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(std::filesystem::path(panel()->directory().absolutePath().toStdString()), home.path() / "Pictures");
  panel()->reject();
}

// Stopped while a photo is being read: the photos written stay whole, the one held and the rest
// are not written, nothing staged is left, and the message says how many were written.
TEST_F(AWindowExport, CancelledKeepsOnlyWholePhotosAndSaysHowManyWereWritten) {
  // Just gives a window to work with; the photos exported below come from the test's own source
  // and not from this backup.
  launchWith(1);
  Gate held;
  HeldAtOneSource source("IMG_3.JPG", held);
  std::vector<MediaRecord> records;
  // The number is in both the name and the bytes, so a written file can be checked against its own
  // name later.
  for (int i = 0; i < 8; ++i)
    records.push_back(fixtures::heldRecord("IMG_" + std::to_string(i) + ".JPG", "photo " + std::to_string(i)));
  std::vector<std::unique_ptr<ImageItem>> photos;
  std::vector<const ImageItem*> items;
  // photos owns the items while the request borrows them, so the test waits for the exports before
  // these locals go.
  for (const MediaRecord& record : records) {
    photos.push_back(std::make_unique<ImageItem>(record, source));
    items.push_back(photos.back().get());
  }
  window().exports().exportRequest(ExportRequest{items, destination.path(), {}});
  // Waits until the held photo has really been reached; cancelling earlier could stop the export
  // before it was being read.
  ASSERT_TRUE(waitUntil([&] { return held.waiting() == 1 && window().exportProgress()->isVisible(); }));
  QToolButton* cancel = window().exportProgress()->cancelButton();
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_TRUE(cancel->isVisible());
  // Cancelled before the gate opens. The other way round, IMG_3 could be finished and written
  // before the cancel arrived.
  cancel->click();
  held.open();
  ASSERT_TRUE(waitUntil([&] { return window().exportMessage() != nullptr; }));
  waitForExports();

  // How many of the other photos got through depends on the number of workers and their timing, so
  // no fixed count is expected. The folder's contents are taken as they are and the message must
  // agree with them.
  const std::vector<std::string> written = namesIn(destination.path());
  EXPECT_EQ(std::count(written.begin(), written.end(), "IMG_3.JPG"), 0);
  for (const std::string& name : written) {
    EXPECT_FALSE(ExportWriter::isTemporaryName(name)) << name;
    // The four characters of "IMG_" and the four of ".JPG" are cut away: "IMG_5.JPG" has 9, so one
    // character from position 4 is taken, "5", and the bytes must be "photo 5".
    const std::string number = name.substr(4, name.size() - 8);
    EXPECT_EQ(ReadOnlyFile::readAll(destination.path() / name)->bytes, toBytes("photo " + number)) << name;
  }
  EXPECT_EQ(window().exportMessage()->text(), "Export Cancelled");
  EXPECT_EQ(window().exportMessage()->informativeText(),
            QString("%1 of 8 photos were written to %2 before the export was cancelled.")
                .arg(written.size())
                .arg(QString::fromStdString(destination.path().string())));
  EXPECT_FALSE(window().exportProgress()->isVisible());
}

TEST_F(AWindowExport, ShowsItsProgressWhileHeld) {
  launchWith(4);
  Gate gate;
  // Held before the export is asked for, so its photos queue up behind the blocked operations and
  // the progress stands still at 0 of 4.
  holdWorkers(gate);
  window().exportAllPhotosFromSelectedBackup();
  confirm(destination.path());
  ASSERT_TRUE(waitUntil([&] { return window().exportProgress()->isVisible(); }));
  EXPECT_EQ(window().exportProgress()->bar()->maximum(), 4);
  EXPECT_EQ(window().exportProgress()->bar()->value(), 0);
  // The count of the photos remaining stays beside it.
  EXPECT_TRUE(window().centreText()->text().startsWith("Exporting: "));
  // Opened before waiting, since the queue cannot empty while its workers are held.
  gate.open();
  waitForExports();
  EXPECT_FALSE(window().exportProgress()->isVisible());
}

// One message at the end says where the photos went, and opens that folder on request.
TEST_F(AWindowExport, EndsWithOneMessageThatOpensTheFolder) {
  // Inside the test's home folder, so the message names it by the short form "Pictures/Anna" while
  // the address opened must have the full path.
  std::filesystem::path pictures = home.path() / "Pictures" / "Anna";
  std::filesystem::create_directories(pictures);
  launchWith(3);
  std::vector<QUrl> opened;
  // Takes the place of the desktop's opener: the address is recorded, and true reports it as
  // opened. The list is captured by reference, so it must be alive when the button is pressed.
  Workspace::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  window().exportAllPhotosFromSelectedBackup();
  confirm(pictures);
  ASSERT_TRUE(waitUntil([&] { return window().exportMessage() != nullptr; }));
  QMessageBox* message = window().exportMessage();
  EXPECT_EQ(message->text(), "Exported 3 photos to Pictures/Anna");
  EXPECT_EQ(openAlerts(window().window()).size(), 1u);
  ASSERT_TRUE(pressButton(message, "Open Folder"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(pictures.string())));
}

// The question asked on quitting follows the photos as they are written, one at a time here,
// and once none is left the program quits as it was asked to.
TEST_F(AWindowExport, QuitQuestionCountsDownAndQuitsOnceNothingIsLeft) {
  launchWith(1);
  // No turn has been given yet, so the four photos are all unfinished when quitting is asked for
  // and the first text is certain.
  TurnstileSource source;
  std::vector<MediaRecord> records;
  for (int i = 0; i < 4; ++i) records.push_back(fixtures::heldRecord("IMG_" + std::to_string(i) + ".JPG", "photo"));
  std::vector<std::unique_ptr<ImageItem>> photos;
  std::vector<const ImageItem*> items;
  for (const MediaRecord& record : records) {
    photos.push_back(std::make_unique<ImageItem>(record, source));
    items.push_back(photos.back().get());
  }
  window().exports().exportRequest(ExportRequest{items, destination.path(), {}});
  window().requestQuit();
  ASSERT_NE(window().quitQuestion(), nullptr);
  EXPECT_EQ(window().quitQuestion()->text(), "4 photos are still being exported");
  // One turn finishes one photo, and the next turn is given only when the text has followed.
  // Without that wait, several photos could finish between two looks and a text would be missed.
  for (const char* next :
       {"3 photos are still being exported", "2 photos are still being exported", "1 photo is still being exported"}) {
    source.letOneThrough();
    ASSERT_TRUE(waitUntil([&] { return window().quitQuestion() && window().quitQuestion()->text() == next; })) << next;
    // As long as a photo remains, the program must not quit, though it was asked to.
    EXPECT_EQ(terminations, 0);
  }
  // The fourth and last turn. Nobody answers the question: it goes by itself and the program
  // terminates once.
  source.letOneThrough();
  ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
  EXPECT_EQ(window().quitQuestion(), nullptr);
  waitForExports();
  EXPECT_EQ(namesIn(destination.path()).size(), 4u);
}

// Answered "Cancel", the question is gone: the photos finish and the program stays.
TEST_F(AWindowExport, QuitQuestionAnsweredCancelLeavesTheProgramRunningOnceTheExportEnds) {
  launchWith(1);
  TurnstileSource source;
  std::vector<MediaRecord> records{fixtures::heldRecord("IMG_0.JPG", "photo"),
                                   fixtures::heldRecord("IMG_1.JPG", "photo")};
  std::vector<std::unique_ptr<ImageItem>> photos;
  std::vector<const ImageItem*> items;
  for (const MediaRecord& record : records) {
    photos.push_back(std::make_unique<ImageItem>(record, source));
    items.push_back(photos.back().get());
  }
  window().exports().exportRequest(ExportRequest{items, destination.path(), {}});
  window().requestQuit();
  ASSERT_NE(window().quitQuestion(), nullptr);
  QMessageBox* question = window().quitQuestion();
  // Found by its text, as the person would find it. Clicking it withdraws the request to quit but
  // not the export.
  for (QAbstractButton* button : question->buttons()) {
    if (button->text() == "Cancel") button->click();
  }
  // Both turns can be given at once, as the turnstile counts them and the text between them is not
  // looked at.
  source.letOneThrough();
  source.letOneThrough();
  ASSERT_TRUE(waitUntil([&] { return window().exportMessage() != nullptr; }));
  waitForExports();
  // Checked after the export has ended, the moment at which a request to quit still standing would
  // have been carried out.
  EXPECT_EQ(terminations, 0);
}

struct OrderCase {
  const char* name;
  // The items asked for, which may repeat an index or name one beyond the last item.
  std::vector<std::size_t> indexes;
  // The grid's order of the item indexes it shows.
  std::vector<std::size_t> shown;
  std::string expected;
};

// Tests the ordering function alone, with no window launched.
class AnExportsOrder : public ::testing::TestWithParam<OrderCase> {};

// The photos go out in the grid's order, each once; those a filter hides follow in item order.
TEST_P(AnExportsOrder, IsTheGridsOrder) {
  HeldRecordSource source;
  std::vector<MediaRecord> records;
  for (const char* name : {"a", "b", "c", "d", "e"}) records.push_back(fixtures::heldRecord(name, "bytes"));
  std::vector<std::unique_ptr<ImageItem>> photos;
  for (const MediaRecord& record : records) photos.push_back(std::make_unique<ImageItem>(record, source));
  std::string order;
  // The names are single letters, so joining them spells the order. For the indexes 3, 0, 4 and a
  // grid showing 4, 2, 0, 1, 3, the grid is walked and 2 and 1 are passed over: "ead".
  for (const ImageItem* item : SMAppDelegate::itemsInGridOrder(photos, GetParam().indexes, GetParam().shown))
    order += item->fileName();
  EXPECT_EQ(order, GetParam().expected);
}

// In HiddenByAFilterLast the grid shows 3 and 1, giving "db", and the hidden 0, 2 and 4 follow as
// "ace". In EachOnceAndNothingBeyond the grid shows nothing, so item order applies: the second 2
// is dropped, and so is 9, as there are five items.
INSTANTIATE_TEST_SUITE_P(Table, AnExportsOrder,
                         ::testing::Values(OrderCase{"AsTheItems", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, "abcde"},
                                           OrderCase{"AsTheGridSortedThem", {0, 1, 2, 3, 4}, {4, 2, 0, 1, 3}, "ecabd"},
                                           OrderCase{"ASelectionInTheGridsOrder", {3, 0, 4}, {4, 2, 0, 1, 3}, "ead"},
                                           OrderCase{"HiddenByAFilterLast", {0, 1, 2, 3, 4}, {3, 1}, "dbace"},
                                           OrderCase{"EachOnceAndNothingBeyond", {2, 2, 9, 1}, {}, "bc"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Whether the whole folder is moved away or one file removed, and whether the message must then
// end with the folder as the reason.
struct GoneCase {
  const char* name;
  bool wholeFolderGone;
  bool reasonIsTheFolder;
};

// AWindowExport takes no parameters of its own, so WithParamInterface adds them to the same
// fixture.
class ABackupThatWentAway : public AWindowExport, public ::testing::WithParamInterface<GoneCase> {};

// A backup whose folder is gone (a drive taken away) is not blamed for the photos; one lost
// file of a backup still there is the backup's.
TEST_P(ABackupThatWentAway, IsNamedAsTheReason) {
  launchWith(2);
  const std::filesystem::path folder = backup->path();
  const std::filesystem::path away = folder.parent_path() / "away";
  if (GetParam().wholeFolderGone) {
    std::filesystem::rename(folder, away);
  } else {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // The length of the name picks out a stored photo file. The loop stops at the first one, so
      // the other photo can still be exported and the folder stays in place.
      if (entry.is_regular_file() && entry.path().filename().string().size() == 40) {
        std::filesystem::remove(entry.path());
        break;
      }
    }
  }
  window().exportAllPhotosFromSelectedBackup();
  confirm(destination.path());
  ASSERT_TRUE(waitUntil([&] { return window().exportMessage() != nullptr; }));
  // Put back only once the message is there, so the export has met the folder as missing from
  // start to end.
  if (GetParam().wholeFolderGone) std::filesystem::rename(away, folder);
  const QString text = window().exportMessage()->informativeText();
  EXPECT_EQ(window().exportMessage()->text(), toQt(texts::kExportFailedTitle));
  EXPECT_EQ(text.endsWith(toQt(texts::kBackupFolderGone)), GetParam().reasonIsTheFolder) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ABackupThatWentAway,
                         ::testing::Values(GoneCase{"WholeFolder", true, true}, GoneCase{"OneFile", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// One thing done last in the window, and whether each of the two export commands must be enabled
// after it.
struct CommandsCase {
  const char* name;
  // What the person did last: "nothing", "device" (the header of a device), "empty" (a backup
  // without photos), "backup" (one with photos), "selection" (and chose a photo).
  const char* did;
  bool exportAll;
  bool exportSelected;
};

class TheExportCommands : public AWindowExport, public ::testing::WithParamInterface<CommandsCase> {};

TEST_P(TheExportCommands, AreEnabledOnlyWhereThereIsSomethingToExport) {
  // Filled in by the function given to launch, which captures them by reference, so their backups
  // are there to be selected afterwards.
  HeldBackup empty{}, photos{};
  launch([&](SMAppDelegate& delegate) {
    empty = addTestBackup(delegate, "Empty", 0);
    photos = addTestBackup(delegate, "Full", 3);
  });
  const std::string did = GetParam().did;
  // The cases "empty" and "device" pass through the full backup first. The commands have been
  // enabled by then, so the test shows them being switched off again and not just left off.
  if (did != "nothing") selectAndLoad(photos.backup);
  if (did == "selection") window().browser()->setSelectionIndexes({1});
  if (did == "empty") selectAndLoad(empty.backup);
  if (did == "device") {
    // The header is found through the device that holds the full backup, so it does not matter in
    // which order the library lists its devices.
    for (const auto& device : window().library().devices()) {
      if (std::find(device->backups.begin(), device->backups.end(), photos.backup) != device->backups.end())
        clickRow(rowOf(device.get()));
    }
  }
  // Lets events still queued be handled before the commands are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(window().action("actionExportAll")->isEnabled(), GetParam().exportAll);
  EXPECT_EQ(window().action("actionExportSelected")->isEnabled(), GetParam().exportSelected);
  if (did == "device") {
    // The photos of the backup before are no longer on screen.
    EXPECT_EQ(window().browser()->backup(), nullptr);
    EXPECT_FALSE(window().browser()->isVisible());
    EXPECT_TRUE(window().textView()->isVisible());
  }
}

// Exporting everything needs a selected backup with photos; exporting the selection needs a chosen
// photo as well, so just the last case enables both.
INSTANTIATE_TEST_SUITE_P(Table, TheExportCommands,
                         ::testing::Values(CommandsCase{"NoBackupSelected", "nothing", false, false},
                                           CommandsCase{"ADevicesHeader", "device", false, false},
                                           CommandsCase{"ABackupWithoutPhotos", "empty", false, false},
                                           CommandsCase{"ABackupWithNothingSelected", "backup", true, false},
                                           CommandsCase{"ABackupWithASelection", "selection", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode::ui::testing
