/*
 * Launches the application's window over folders of made-up backups and checks the source list,
 * the alerts, the menus and the settings. Tests write their backups before launch(), act through
 * the controls or the controller's methods, and read the rows back as titles. Where something must
 * be remembered, controller.reset() ends the first run and a second launch() has just the settings
 * to go by. A root without backups raises an alert at launch, so tests about other matters often
 * put one backup there first. The first window's size is also worked out directly, without a
 * window.
 */
#include <cstdlib>

#include <unistd.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyle>
#include <QTest>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "SampleBackups.h"
#include "ScopedVariable.h"
#include "WindowTestSupport.h"
#include "catalogue/UserTexts.h"
#include "ui/WindowTexts.h"
#include "ui/platform/SourceListModel.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::toQt;

// Walks the rows as the list shows them, headings and backups alike, and asks the model for each
// one's display text. Comparing the result therefore checks order and grouping together.
QStringList rowTitles(KLVSourceList* list) {
  QStringList titles;
  for (int row = 0; row < list->numberOfRows(); ++row) {
    titles << list->model()->data(list->sourceModel().indexForItem(list->itemAtRow(row))).toString();
  }
  return titles;
}

class ALaunch : public AWindow {};

TEST_F(ALaunch, SetsUpTheWindowBeforeAnythingLoads) {
  launch();
  EXPECT_EQ(window().zoomLevel(), 0.3f);
  // A slider holds whole numbers, so a zoom level is multiplied by kSliderSteps to become a
  // position; the maximum is the largest zoom in those steps.
  EXPECT_EQ(window().zoomSlider()->maximum(), static_cast<int>(SMAppDelegate::kMaxZoom * SMAppDelegate::kSliderSteps));
  EXPECT_EQ(window().browser()->zoomValue(), 0.3f);
  EXPECT_EQ(window().exportOperationCount(), 0u);
  EXPECT_FALSE(window().exportSpinner()->isVisible());
}

// A run killed by a signal it cannot catch leaves its copies for other programs behind.
TEST_F(ALaunch, RemovesTheCopiesThatAKilledRunLeftBehind) {
  fixtures::TemporaryFolder temporary;
  // The folder's name carries the id of a process that has already ended, so the copies in it
  // belong to no running program.
  const std::string left = "fotolode-files-" + std::to_string(fixtures::endedProcessId()) + "-Ab12Cd";
  fixtures::BackupFixture(temporary.path() / left / "fotolode-a1b2c3").file("IMG_0001.JPG", std::string_view("x"));
  {
    // TMPDIR needs to point at the prepared folder only while launch() runs, as the cleaning
    // happens there. The check afterwards uses the full path.
    fixtures::ScopedVariable tmpdir("TMPDIR", temporary.path().string());
    launch();
  }
  EXPECT_FALSE(std::filesystem::exists(temporary.path() / left));
}

TEST_F(ALaunch, ListsTheDevicesOfEveryLayoutNewestFirstWithTheirBackupsUnderThem) {
  samples::writeSampleBackupRoot(root());
  launch();
  // Devices stand in the order of their newest backup, from 2023 down to 2009. Only the Office
  // iPad has two backups, so it alone gets an All Backups row, above them.
  EXPECT_EQ(rowTitles(window().sourceList()),
            (QStringList{"BEN'S IPHONE", "August 4, 2023", "OFFICE IPAD", "All Backups", "May 2, 2013", "March 1, 2013",
                         "ANNA'S IPHONE", "September 20, 2011", "OLD IPHONE", "June 1, 2010", "FIRST IPHONE",
                         "January 15, 2009"}));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  // Launching selects nothing, which is why the centre text speaks of no photos although there are
  // backups.
  EXPECT_EQ(window().selectedBackup(), nullptr);
  EXPECT_EQ(window().centreText()->text(), toQt(texts::kNoPhotos));
}

TEST_F(ALaunch, WithoutBackupsSaysWhereItLookedAndQuitsAfterOk) {
  launch();
  EXPECT_EQ(window().sourceList()->numberOfRows(), 0);
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(user_texts::kNoBackupsTitle));
  EXPECT_TRUE(alerts[0]->informativeText().startsWith(toQt(user_texts::kNoBackupsText)));
  EXPECT_TRUE(alerts[0]->informativeText().contains(QString::fromStdString(root().string())));
  EXPECT_EQ(buttonTexts(alerts[0]), (QStringList{"OK", toQt(texts::kChooseFolder)}));

  ASSERT_TRUE(pressButton(alerts[0], "OK"));
  // The end may be asked for only after the press has returned, so the count is waited for.
  EXPECT_TRUE(waitUntil([&] { return terminations == 1; }));
}

TEST_F(ALaunch, LetsThePersonChooseAFolderInsteadOfQuitting) {
  fixtures::TemporaryFolder elsewhere;
  writeCameraRollBackup(elsewhere.path(), "copied", "Desk iPhone", utcDate(2014, 3, 3), 2);
  launch();
  // at() throws when no alert is open, which GoogleTest reports as a failure; an unchecked index
  // would be undefined.
  ASSERT_TRUE(pressButton(openAlerts(window().window()).at(0), toQt(texts::kChooseFolder)));
  QFileDialog* panel = openPanel(window().window(), "folderPanel");
  ASSERT_NE(panel, nullptr);
  panel->setDirectory(QString::fromStdString(elsewhere.path().string()));
  // QFileDialog makes accept() protected, so it is called through QDialog, where it is public. The
  // call is virtual and still runs the file dialog's own version.
  static_cast<QDialog*>(panel)->accept();
  QCoreApplication::processEvents();

  EXPECT_EQ(rowTitles(window().sourceList()), (QStringList{"DESK IPHONE", "March 3, 2014"}));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  // One more turn of the event loop gives a quit still in the queue its chance to show before the
  // count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(terminations, 0);
}

TEST_F(ALaunch, AsksAgainWhenTheChosenFolderHoldsNoBackup) {
  fixtures::TemporaryFolder empty;
  launch();
  ASSERT_TRUE(pressButton(openAlerts(window().window()).at(0), toQt(texts::kChooseFolder)));
  QFileDialog* panel = openPanel(window().window(), "folderPanel");
  ASSERT_NE(panel, nullptr);
  panel->setDirectory(QString::fromStdString(empty.path().string()));
  static_cast<QDialog*>(panel)->accept();
  QCoreApplication::processEvents();
  auto alerts = openAlerts(window().window());
  ASSERT_FALSE(alerts.empty());
  // The latest alert is the last in the list, so this one is about the folder just chosen.
  EXPECT_EQ(alerts.back()->text(), toQt(user_texts::kNoBackupsTitle));
}

TEST_F(ALaunch, GroupsAnAddedFolderWithTheRootByDeviceNameAndRemembersIt) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  fixtures::TemporaryFolder elsewhere;
  writeCameraRollBackup(elsewhere.path(), "b", "Office iPad", utcDate(2013, 6, 9), 1);
  writeCameraRollBackup(elsewhere.path(), "c", "Kitchen iPad", utcDate(2012, 1, 1), 1);
  launch();
  ASSERT_TRUE(window().addBackupFolderAt(elsewhere.path()));
  // The iPad's two backups, from two folders, are one device's: its All Backups row comes first.
  QStringList expected{"OFFICE IPAD", "All Backups", "June 9, 2013", "May 2, 2013", "KITCHEN IPAD", "January 1, 2012"};
  EXPECT_EQ(rowTitles(window().sourceList()), expected);

  // The old controller must go before the next launch, so that the added folder can come back only
  // from the settings.
  controller.reset();
  launch();
  EXPECT_EQ(rowTitles(window().sourceList()), expected);
}

TEST_F(ALaunch, ListsABackupCopiedInOnRefreshAndKeepsTheOneShowing) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 2);
  launch();
  // This pointer is compared again after the refresh, so a refresh must keep the model of a backup
  // that is still there. A new model for the same folder would fail the test.
  BackupModel* showing = window().library().devices()[0]->backups[0];
  selectAndLoad(showing);
  const int photos = window().browser()->model()->rowCount();
  writeCameraRollBackup(root(), "b", "Kitchen iPad", utcDate(2014, 1, 1), 1);
  QAction* refresh = window().action("actionRefresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
  refresh->trigger();
  // The newcomer is newer and goes on top, which moves the showing backup from row 1 to row 3. The
  // selection has to follow the backup, not the row number.
  EXPECT_EQ(rowTitles(window().sourceList()),
            (QStringList{"KITCHEN IPAD", "January 1, 2014", "OFFICE IPAD", "May 2, 2013"}));
  EXPECT_EQ(window().selectedBackup(), showing);
  EXPECT_EQ(window().browser()->model()->rowCount(), photos);
}

TEST_F(ALaunch, ListsByItselfABackupCopiedInWhileItRuns) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  // Checked first, so that a failure tells a folder that is not watched from a change that went
  // unnoticed.
  EXPECT_TRUE(window().watchedFolders().contains(QString::fromStdString(root().string())));
  writeCameraRollBackup(root(), "b", "Kitchen iPad", utcDate(2014, 1, 1), 1);
  const QStringList expected{"KITCHEN IPAD", "January 1, 2014", "OFFICE IPAD", "May 2, 2013"};
  // No refresh is triggered here. The change is noticed while the event loop runs, and a timeout
  // prints the rows that were there instead.
  EXPECT_TRUE(waitUntil([&] { return rowTitles(window().sourceList()) == expected; }))
      << rowTitles(window().sourceList()).join(QStringLiteral(", ")).toStdString();
}

TEST_F(ALaunch, RemovesAnAddedFolderWithItsBackupsAndForgetsIt) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  fixtures::TemporaryFolder elsewhere;
  writeCameraRollBackup(elsewhere.path(), "c", "Kitchen iPad", utcDate(2012, 1, 1), 1);
  launch();
  auto* menu = window().window()->findChild<QMenu*>(QStringLiteral("menuRemoveBackupFolder"));
  ASSERT_NE(menu, nullptr);
  // Only added folders can be removed. With just the root listed the menu is empty, and so
  // disabled.
  EXPECT_FALSE(menu->menuAction()->isEnabled());
  ASSERT_TRUE(window().addBackupFolderAt(elsewhere.path()));
  // Device 1 is the Kitchen iPad, whose 2012 backup is older than the Office iPad's. It is
  // selected so that the removal also has a selection to clear.
  selectBackup(window().library().devices()[1]->backups[0]);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QString::fromStdString(elsewhere.path().string()));
  EXPECT_TRUE(menu->menuAction()->isEnabled());

  menu->actions()[0]->trigger();
  // folders() counts the root as well, so one folder left means that the added one is gone.
  EXPECT_TRUE(waitUntil([&] { return window().library().folders().size() == 1; }));
  EXPECT_EQ(rowTitles(window().sourceList()), (QStringList{"OFFICE IPAD", "May 2, 2013"}));
  EXPECT_EQ(window().selectedBackup(), nullptr);
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_FALSE(menu->menuAction()->isEnabled());
  // The root is refused even when asked for directly, not only left out of the menu.
  EXPECT_FALSE(window().removeBackupFolderAt(root()));

  controller.reset();
  launch();
  EXPECT_EQ(rowTitles(window().sourceList()), (QStringList{"OFFICE IPAD", "May 2, 2013"}));
}

TEST_F(ALaunch, OpensAWindowThatFitsTheScreen) {
  launch();
  // The available geometry leaves out what the desktop keeps for itself, such as panels, so it can
  // be smaller than the screen.
  const QSize available = window().window()->screen()->availableGeometry().size();
  EXPECT_LE(window().window()->width(), available.width());
  EXPECT_LE(window().window()->height(), available.height());
}

struct FirstWindowCase {
  const char* name;
  QSize available;
  QSize expected;
};

class AFirstWindow : public ::testing::TestWithParam<FirstWindowCase> {};

// The layout asks for 1024×680 and allows 640×400; the window manager's frame is 2 wide and 26 high.
TEST_P(AFirstWindow, FitsTheScreenWithTheWindowManagersFrameAroundIt) {
  // Each side is the smaller of the wanted size and the room left inside the frame, but not less
  // than the minimum. At 720×450 the room is 718×424 and both sides shrink; at 1280×700 only the
  // height does, to 674. At 600×380 the room is 598×354, so the minimum of 640×400 wins.
  EXPECT_EQ(SMAppDelegate::firstWindowSize(QSize(1024, 680), QSize(640, 400), GetParam().available, QSize(2, 26)),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AFirstWindow,
    ::testing::Values(FirstWindowCase{"RoomEnough", QSize(1280, 770), QSize(1024, 680)},
                      // 1440×900 at a scale factor of 2: the title bar would push the bottom bar off the screen.
                      FirstWindowCase{"ScaledTwice", QSize(720, 450), QSize(718, 424)},
                      FirstWindowCase{"JustTooShort", QSize(1280, 700), QSize(1024, 674)},
                      FirstWindowCase{"SmallerThanTheLayoutAllows", QSize(600, 380), QSize(640, 400)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ALaunch, RemembersTheWindowsSizeTheDividerAndTheZoom) {
  launch();
  window().window()->resize(700, 450);
  QCoreApplication::processEvents();
  window().splitView()->setSizes({260, 440});
  // Read back instead of taking 260 and 440 as given: those add up to the full 700, and the
  // splitter has to find room for its handle too.
  const QList<int> divided = window().splitView()->sizes();
  // Three steps above the minimum, so that the zoom differs from the 0.3 of a first launch unless
  // that is where three steps lead.
  window().zoomSlider()->setValue(window().zoomSlider()->minimum() + 3);
  const float zoomed = window().zoomLevel();

  controller.reset();
  launch();
  EXPECT_EQ(window().window()->size(), QSize(700, 450));
  EXPECT_EQ(window().splitView()->sizes(), divided);
  // Compared with a float's tolerance, since the zoom goes through the settings and back.
  EXPECT_FLOAT_EQ(window().zoomLevel(), zoomed);
}

TEST_F(ALaunch, TakesAFolderThatIsItselfABackup) {
  fixtures::TemporaryFolder elsewhere;
  // The returned path is the backup's own folder, not the one that contains it, and it is this
  // path that gets added.
  auto backup = writeCameraRollBackup(elsewhere.path(), "one", "Travel iPhone", utcDate(2015, 7, 7), 1);
  launch();
  // The root is empty, so the alert about missing backups is up. It is closed here because its OK
  // button would quit.
  for (auto* alert : openAlerts(window().window())) alert->close();
  ASSERT_TRUE(window().addBackupFolderAt(backup));
  EXPECT_EQ(rowTitles(window().sourceList()), (QStringList{"TRAVEL IPHONE", "July 7, 2015"}));
}

TEST_F(ALaunch, RefusesAndForgetsAFolderWithoutBackups) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  fixtures::TemporaryFolder empty;
  launch();
  EXPECT_FALSE(window().addBackupFolderAt(empty.path()));
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kNoBackupsInFolderTitle));
  // A refused folder must not reach the settings, or each later launch would look into it again.
  EXPECT_TRUE(settings->value(SMAppDelegate::kBackupFoldersKey).toStringList().isEmpty());
}

TEST_F(ALaunch, SaysSoWhenAFolderAddedIsAlreadyListed) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  const QStringList rows = rowTitles(window().sourceList());
  // True although nothing is added, because the folder's backups are listed after all; a folder
  // without backups gives false. The alert tells the person why no row appeared.
  EXPECT_TRUE(window().addBackupFolderAt(root()));
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kFolderAlreadyListedTitle));
  EXPECT_TRUE(alerts[0]->informativeText().contains(QString::fromStdString(root().string())));
  EXPECT_EQ(rowTitles(window().sourceList()), rows);
  // The root is not an added folder and must not be stored as one.
  EXPECT_TRUE(settings->value(SMAppDelegate::kBackupFoldersKey).toStringList().isEmpty());
}

TEST_F(ALaunch, KeepsDividerZeroBetween200And300) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  QSplitter* split = window().splitView();
  // Drags divider 0 the way a person does, by its handle.
  auto drag = [&](int x) {
    // QSplitter's handle 0 is always hidden, and handle 1 stands between the first two panes. It
    // is what the layout's limits call divider 0.
    QSplitterHandle* handle = split->handle(1);
    QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // x counts from the splitter's left edge, but mouse events take the handle's own coordinates,
    // so the point is mapped. The release maps it again, because the handle has moved by then and
    // the old result would point elsewhere.
    QTest::mouseMove(handle, handle->mapFrom(split, QPoint(x, handle->y() + grip.y())));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(split, QPoint(x, handle->y() + grip.y())));
    QCoreApplication::processEvents();
    return split->sizes().at(0);
  };
  EXPECT_EQ(drag(50), 200);
  // Between the limits the pane ends near the pointer, not exactly at it, as the handle is held by
  // its middle; hence the tolerance of 3. Beyond the limits, at 50 and 700, the result is exactly
  // 200 and 300.
  EXPECT_NEAR(drag(250), 250, 3);
  EXPECT_EQ(drag(700), 300);
  // The window has two panes and so no divider 1 to drag, and its limits are asked for directly.
  // For a proposed 10 they are 200 and 5000, so the upper limit of 300 is divider 0's own.
  EXPECT_EQ(SMAppDelegate::splitViewConstrainMinCoordinateOfSubviewAt(10, 1), 200.0);
  EXPECT_EQ(SMAppDelegate::splitViewConstrainMaxCoordinateOfSubviewAt(10, 1), 5000.0);
}

TEST_F(ALaunch, NamesItsControlsForScreenReadersAndLeavesLabelsTheirText) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  // A screen reader hears what a person would call each control; the outlets keep their names
  // as object names.
  EXPECT_EQ(window().window()->accessibleName(), "Fotolode");
  EXPECT_EQ(window().sourceList()->accessibleName(), "Devices and backups");
  EXPECT_EQ(window().browser()->accessibleName(), "Photos");
  EXPECT_EQ(window().zoomSlider()->accessibleName(), "Zoom");
  EXPECT_EQ(window().exportSpinner()->accessibleName(), "Exporting");
  EXPECT_EQ(window().textView()->accessibleName(), "Message");
  EXPECT_EQ(window().sourceList()->objectName(), "sourceList");
  EXPECT_EQ(window().browser()->objectName(), "browser");
  EXPECT_EQ(window().zoomSlider()->objectName(), "zoomSlider");
  // Without an accessible name, Qt gives screen readers the label's own text. A name would take
  // the place of that text, so the purpose of each label goes into its description.
  for (QLabel* label : {window().text(), window().centreText()}) {
    EXPECT_TRUE(label->accessibleName().isEmpty());
    EXPECT_FALSE(label->accessibleDescription().isEmpty());
  }
}

TEST_F(ALaunch, BringsTheClosedWindowBackOnReopen) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  window().window()->hide();
  // The argument says that no window is visible. The same window is shown again, without another
  // launch.
  EXPECT_TRUE(window().applicationShouldHandleReopen(false));
  EXPECT_TRUE(window().window()->isVisible());
}

TEST_F(ALaunch, QuitsOnControlQWhenNothingIsExporting) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  launch();
  QTest::keyClick(window().window(), Qt::Key_Q, Qt::ControlModifier);
  // Counted at once, without waiting: with no export running, nothing is asked before the end.
  EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace fotolode::ui::testing
