/*
 * Exports photos from a launched window into a temporary folder and checks the files written, the
 * count shown in the centre text and the alerts. An export request first opens a panel, and
 * operations join the window's export queue only once the panel is confirmed. Tests that need a
 * queue standing still fill it with operations blocked on a gate, which must be opened before the
 * test ends. File checks come after the queue has drained and the events it left behind have been
 * processed.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "WindowTestSupport.h"
#include "catalogue/UserTexts.h"
#include "platform/OperationQueue.h"
#include "ui/WindowTexts.h"
#include "ui/platform/ExportPanel.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::toQt;

using fixtures::namesIn;

// An operation that holds the export queue until the test lets it go.
class Gate {
 public:
  // The flag changes under the lock, so a waiter cannot check it and then miss the notification.
  // Notifying after the unlock spares the woken threads a wait for the mutex.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // The predicate makes spurious wake-ups harmless and lets a worker that arrives after the
  // opening pass straight through.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by the mutex. It never returns to false, so a gate serves for one opening only.
  bool open_ = false;
};

class AnExport : public AWindow {
 protected:
  // Row 0 is the device heading, so the only backup is at row 1. The cast is unchecked and relies
  // on that layout.
  void launchWith(int photos) {
    writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), photos);
    launch();
    backup = static_cast<BackupModel*>(window().sourceList()->itemAtRow(1));
    selectAndLoad(backup);
  }
  // Confirms the open export panel, showing `shown` and highlighting `highlighted` in it, if any.
  void confirmPanel(const std::filesystem::path& shown, const std::string& highlighted = {}) {
    // A fatal assertion here leaves only this helper, and the calling test goes on without a
    // confirmed panel.
    QFileDialog* panel = openPanel(window().window(), "exportPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Export");
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->isModal());
    panel->setDirectory(QString::fromStdString(shown.string()));
    if (!highlighted.empty()) panel->selectFile(QString::fromStdString(highlighted));
    // QFileDialog declares accept() protected, while in QDialog it is public. The call is virtual,
    // so the file dialog's own handling still runs.
    static_cast<QDialog*>(panel)->accept();
  }
  // Waiting covers the work on the queue; the events processed afterwards deliver what it posted
  // to the window. In the other order the text and alerts could be out of date.
  void waitForExports() {
    window().exportOperationQueue().waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
  }

  fixtures::TemporaryFolder destination;
  BackupModel* backup = nullptr;
};

TEST_F(AnExport, OfTheSelectionWritesThosePhotosAndReturnsAtOnce) {
  launchWith(6);
  // Indexes count from zero, so 1 and 4 are the second and fifth photos, IMG_0002 and IMG_0005.
  window().browser()->setSelectionIndexes({1, 4});
  window().exportSelectedPhotosFromSelectedBackup();
  // With the panel open but not confirmed, nothing has been queued yet.
  EXPECT_EQ(window().exportOperationCount(), 0u);
  confirmPanel(destination.path());
  waitForExports();
  EXPECT_EQ(namesIn(destination.path()), (std::vector<std::string>{"IMG_0002.JPG", "IMG_0005.JPG"}));
  EXPECT_EQ(window().centreText()->text(), "2 of 6 Photos Selected");
}

struct DestinationCase {
  const char* name;
  std::string highlighted;
  std::string expectedFolder;
};

class APanelDestination : public AnExport, public ::testing::WithParamInterface<DestinationCase> {};

// The photos go into the folder the person chose, never into its parent.
TEST_P(APanelDestination, IsTheChosenFolder) {
  std::filesystem::create_directories(destination.path() / "chosen");
  launchWith(2);
  window().exportAllPhotosFromSelectedBackup();
  confirmPanel(destination.path(), GetParam().highlighted);
  waitForExports();
  std::filesystem::path expected = destination.path() / GetParam().expectedFolder;
  // With nothing highlighted the photos land beside the "chosen" folder, so the listing has two
  // photos and that folder, three names. Inside "chosen" there are just the two photos.
  EXPECT_EQ(namesIn(expected).size(), GetParam().expectedFolder.empty() ? 3u : 2u);
  EXPECT_TRUE(std::filesystem::exists(expected / "IMG_0001.JPG"));
}

INSTANTIATE_TEST_SUITE_P(Panel, APanelDestination,
                         ::testing::Values(DestinationCase{"Highlighted", "chosen", "chosen"},
                                           DestinationCase{"NoneHighlighted", "", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnExport, CountsDownThePhotosRemainingThenShowsTheCountAgain) {
  launchWith(250);
  std::vector<long> remaining;
  bool spinnerSeen = false;
  const QString prefix = QStringLiteral("Exporting: ");
  QObject::connect(&window(), &SMAppDelegate::centreTextChanged, [&](const QString& line) {
    if (!line.startsWith(prefix)) return;
    // Takes the number between the prefix and the next space: "Exporting: 254 Photos Remaining"
    // gives 254.
    remaining.push_back(line.mid(prefix.size()).section(' ', 0, 0).toLong());
    spinnerSeen = spinnerSeen || window().exportSpinner()->isVisible();
  });
  // Every worker held, so the photos wait in the queue where the count can be seen.
  Gate gate;
  const long workers = OperationQueue::defaultWidth();
  // The held operations count as remaining too. With 4 workers, for example, the text starts at
  // 254 for 250 photos.
  for (long i = 0; i < workers; ++i) window().exportOperationQueue().addOperation([&] { gate.wait(); });
  window().exportAllPhotosFromSelectedBackup();
  confirmPanel(destination.path());
  QCoreApplication::processEvents();
  EXPECT_EQ(window().centreText()->text(), QString("Exporting: %1 Photos Remaining").arg(250 + workers));
  gate.open();
  // An empty queue is not enough, since the centre text may still show the last remaining count
  // until the window has updated it.
  ASSERT_TRUE(waitUntil(
      [&] { return window().exportOperationCount() == 0 && !window().centreText()->text().startsWith(prefix); },
      20000));
  ASSERT_GT(remaining.size(), 1u);
  EXPECT_EQ(remaining.front(), 250 + workers);
  // Sorted when read backwards means the count never rose. Equal neighbours are allowed.
  EXPECT_TRUE(std::is_sorted(remaining.rbegin(), remaining.rend()));
  EXPECT_TRUE(spinnerSeen);
  EXPECT_FALSE(window().exportSpinner()->isVisible());
  EXPECT_EQ(window().centreText()->text(), "250 Photos");
  EXPECT_EQ(namesIn(destination.path()).size(), 250u);
}

TEST_F(AnExport, ShowsTheRemainingCountWhileAnExportIsHeld) {
  launchWith(3);
  Gate gate;
  window().exportOperationQueue().addOperation([&] { gate.wait(); });
  window().exportAllPhotosFromSelectedBackup();
  confirmPanel(destination.path());
  // Three photos and the held operation make 4. Where other workers are free, the photos can
  // finish around the gate and leave only the held operation, so 1 is accepted as well.
  ASSERT_TRUE(waitUntil([&] {
    return window().centreText()->text() == "Exporting: 4 Photos Remaining" ||
           window().centreText()->text() == "Exporting: 1 Photos Remaining";
  }));
  gate.open();
  waitForExports();
  EXPECT_EQ(window().centreText()->text(), "3 Photos");
}

TEST_F(AnExport, WithNothingSelectedQueuesNothing) {
  launchWith(3);
  // The panel opens even with an empty selection, and confirming it adds no operations.
  window().exportSelectedPhotosFromSelectedBackup();
  confirmPanel(destination.path());
  EXPECT_EQ(window().exportOperationCount(), 0u);
  waitForExports();
  EXPECT_TRUE(namesIn(destination.path()).empty());
}

TEST_F(AnExport, CancelledDoesNothing) {
  launchWith(3);
  window().exportAllPhotosFromSelectedBackup();
  openPanel(window().window(), "exportPanel")->reject();
  waitForExports();
  EXPECT_TRUE(namesIn(destination.path()).empty());
}

// While the next backup loads, the grid still shows the one before with its selection; only
// indexes within the selected backup's photos are exported.
TEST_F(AnExport, SkipsIndexesBeyondTheSelectedBackup) {
  HeldBackup large{}, small{};
  launch([&](SMAppDelegate& delegate) {
    large = addTestBackup(delegate, "Large", 12);
    small = addTestBackup(delegate, "Small", 2);
  });
  selectAndLoad(small.backup);
  // The large backup is loaded last so that the grid shows it. Of the indexes 1, 10 and 11 chosen
  // there, only 1 exists among the small backup's two photos.
  selectAndLoad(large.backup);
  window().browser()->setSelectionIndexes({1, 10, 11});
  selectBackup(small.backup);  // its finish handler has not run yet
  ASSERT_EQ(window().browser()->backup(), large.backup);
  window().exportSelectedPhotosFromSelectedBackup();
  confirmPanel(destination.path());
  waitForExports();
  EXPECT_EQ(namesIn(destination.path()), std::vector<std::string>{"IMG_1001.JPG"});
  finishLoading(*small.backup);
}

TEST_F(AnExport, NeverWritesIntoTheBackup) {
  launchWith(2);
  auto before = namesIn(backup->path());
  window().exportAllPhotosFromSelectedBackup();
  confirmPanel(backup->path());
  waitForExports();
  EXPECT_EQ(namesIn(backup->path()), before);
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kInsideBackupTitle));
}

TEST_F(AnExport, ThatFailsSaysSo) {
  launchWith(2);
  // A file where the folder should be: nothing can be written there, whoever runs the test.
  std::filesystem::path notAFolder = destination.path() / "file";
  fixtures::BackupFixture(destination.path()).file("file", std::string_view("x"));
  std::vector<const ImageItem*> items;
  for (const auto& item : backup->imageItems()) items.push_back(item.get());
  // The names come back for both items although neither can be written, so a failure shows up only
  // later, as an alert.
  auto names = window().imageBrowserExportItemsToDestination(window().browser(), items, notAFolder);
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}));
  waitForExports();
  ASSERT_TRUE(waitUntil([&] { return !openAlerts(window().window()).empty(); }));
  EXPECT_EQ(openAlerts(window().window())[0]->text(), toQt(texts::kExportFailedTitle));
}

TEST_F(AnExport, StillQueuedMakesQuittingAskFirst) {
  launchWith(1);
  Gate gate;
  // Gates stand in for photos, as the quit question counts queued operations. Held, they keep the
  // number at 3 through both questions.
  for (int i = 0; i < 3; ++i) window().exportOperationQueue().addOperation([&] { gate.wait(); });
  window().requestQuit();
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), "3 photos are still being exported");
  QStringList buttons = buttonTexts(alerts[0]);
  // The order of dialog buttons depends on the platform, so they are sorted before the comparison.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Cancel", "Quit"}));
  pressButton(alerts[0], "Cancel");
  EXPECT_EQ(terminations, 0);

  // Closing the window asks too.
  EXPECT_FALSE(window().window()->close());
  alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  pressButton(alerts[0], "Quit");
  EXPECT_EQ(terminations, 1);
  // Workers are still blocked on the local gate, which must be opened and the queue drained before
  // it is destroyed.
  gate.open();
  waitForExports();
}

TEST_F(AnExport, OfTheSelectionComesWithControlE) {
  launchWith(2);
  window().browser()->setSelectionIndexes({0});
  QCoreApplication::processEvents();
  QTest::keyClick(window().window(), Qt::Key_E, Qt::ControlModifier);
  QFileDialog* panel = openPanel(window().window(), "exportPanel");
  ASSERT_NE(panel, nullptr);
  panel->reject();
}

}  // namespace
}  // namespace fotolode::ui::testing
