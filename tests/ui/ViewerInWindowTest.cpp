/*
 * Exercises the photo viewer as part of the whole window: opening it from the grid by key or menu,
 * stepping through photos, and returning with the selection moved along. It also covers the photo
 * menu's commands to copy, export and show a file. Each test starts with one loaded backup of four
 * photos. Where a command would run a menu or reach the desktop, a replacement function is
 * installed in its place and records or decides what happens.
 */
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "BackupFixture.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "ui/PhotoMimeData.h"
#include "ui/WindowTexts.h"
#include "ui/viewer/FileManagerItems.h"
#include "ui/viewer/PhotoCanvas.h"
#include "ui/viewer/PhotoViewer.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::toQt;

// Holds a launched window with its backup selected and loaded, so a test can go straight to the
// grid. The fatal checks in SetUp() keep a test from running without them.
class TheViewerInTheWindow : public AWindow {
 protected:
  void SetUp() override {
    writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 4);
    launch();
    // The cast cannot check what the row holds, so this rests on the only backup written standing
    // on row 1.
    backup = static_cast<BackupModel*>(window().sourceList()->itemAtRow(1));
    ASSERT_NE(backup, nullptr);
    selectAndLoad(backup);
    ASSERT_TRUE(window().browser()->isVisible());
  }
  void TearDown() override {
    // Both hooks are static and outlast the window. They are cleared so that the next test does
    // not call a function whose captured variables are gone; the Workspace opener is cleared by
    // the base class.
    KLVImageBrowserView::setMenuRunner({});
    FileManagerItems::setShower({});
  }
  // The viewer takes the grid's place, so it counts as shown only when the grid is hidden.
  bool viewerShown() const { return controller->viewer()->isVisible() && !controller->browser()->isVisible(); }
  // The photo menu of a right-click on that cell, its actions read before it is run.
  QStringList menuTitlesAt(std::size_t index, const QString& trigger = {}) {
    QStringList titles;
    // Stands in for running the menu, which would wait for a person. The titles are all collected
    // before an action is triggered, so the list is not affected by what the action does.
    KLVImageBrowserView::setMenuRunner([&](QMenu& menu, QPoint) {
      for (QAction* action : menu.actions()) titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
      for (QAction* action : menu.actions()) {
        if (!trigger.isEmpty() && action->text() == trigger) action->trigger();
      }
    });
    KLVImageBrowserView* grid = window().browser();
    // The item's index is turned into its place in the grid first, since the grid may show the
    // items in another order.
    QRect cell = grid->visualRect(grid->modelIndexOfItem(index));
    // The rectangle is in the viewport's coordinates, so the event goes to the viewport, with the
    // same point also given in screen coordinates for placing the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    // Lets whatever the triggered action queued, such as a panel or an alert, come about before
    // the caller looks for it.
    QCoreApplication::processEvents();
    return titles;
  }

  BackupModel* backup = nullptr;
};

class TheViewerOpenedByAKey : public TheViewerInTheWindow, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(TheViewerOpenedByAKey, ShowsTheSelectedPhotoAndEscapeReturnsToIt) {
  // Steps follow the grid's order, whatever the item indexes.
  const std::vector<std::size_t> order = window().browser()->shownItemIndexes();
  ASSERT_EQ(order.size(), 4u);
  // Starts from the second photo shown, so the step to the right has a neighbour to go to and the
  // photo returned to differs from the one first selected.
  window().browser()->setSelectionIndexes({order[1]});
  QTest::keyClick(window().browser(), GetParam());
  ASSERT_TRUE(viewerShown());
  EXPECT_EQ(controller->viewer()->currentItemIndex(), order[1]);
  QTest::keyClick(controller->viewer(), Qt::Key_Right);
  EXPECT_EQ(controller->viewer()->currentItemIndex(), order[2]);
  QTest::keyClick(controller->viewer(), Qt::Key_Escape);
  EXPECT_FALSE(controller->viewer()->isVisible());
  EXPECT_TRUE(window().browser()->isVisible());
  // The selection has moved with the viewer to the third photo, not back to the one it was opened
  // from.
  EXPECT_EQ(window().browser()->selectionIndexes(), std::vector<std::size_t>{order[2]});
  // The keyboard's position has to move too, or the next arrow key in the grid would set out from
  // the old photo.
  EXPECT_EQ(window().browser()->currentIndex(), window().browser()->modelIndexOfItem(order[2]));
  // The bottom bar stays while the viewer shows, and after.
  EXPECT_TRUE(window().centreText()->isVisible());
}

// Qt tells the main Return key from the keypad's Enter, so both are tried.
INSTANTIATE_TEST_SUITE_P(Keys, TheViewerOpenedByAKey, ::testing::Values(Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter));

TEST_F(TheViewerInTheWindow, HidesTheGridsFilterBarWhileItShowsAndBringsItBackAfter) {
  QWidget* filters = window().window()->findChild<QWidget*>(QStringLiteral("filterBarRoom"));
  ASSERT_NE(filters, nullptr);
  // Must hold first: if the bar were hidden from the start, finding it hidden later would prove
  // nothing.
  ASSERT_TRUE(filters->isVisible());
  window().browser()->setSelectionIndexes({window().browser()->shownItemIndexes().front()});
  QTest::keyClick(window().browser(), Qt::Key_Return);
  ASSERT_TRUE(viewerShown());
  EXPECT_FALSE(filters->isVisible());
  QTest::keyClick(controller->viewer(), Qt::Key_Escape);
  EXPECT_TRUE(filters->isVisible());
}

TEST_F(TheViewerInTheWindow, MakesThePhotoShownTheOneCopied) {
  // With two photos selected, a copy that still used the grid's old selection would yield two
  // items instead of one.
  window().browser()->setSelectionIndexes({0, 1});
  QTest::keyClick(window().browser(), Qt::Key_Return);
  ASSERT_TRUE(viewerShown());
  ASSERT_TRUE(controller->viewer()->currentItemIndex());
  const std::vector<std::size_t> order = window().browser()->shownItemIndexes();
  // Which of the selected photos the viewer opens on is asked, not assumed. The next one is then
  // taken from the grid's order, and the check below makes sure that there is one.
  auto at = std::find(order.begin(), order.end(), *controller->viewer()->currentItemIndex());
  ASSERT_TRUE(at != order.end() && at + 1 != order.end());
  const std::size_t next = *(at + 1);
  QTest::keyClick(controller->viewer(), Qt::Key_Right);
  // The grid's selection may follow the viewer with a delay, and Copy depends on it, so it is
  // waited for.
  ASSERT_TRUE(waitUntil([&] { return window().browser()->selectionIndexes() == std::vector<std::size_t>{next}; }));
  // Emptied so that an earlier test's photos cannot be taken for this copy.
  QGuiApplication::clipboard()->clear();
  window().action("actionCopy")->trigger();
  auto* copied = qobject_cast<const PhotoMimeData*>(QGuiApplication::clipboard()->mimeData());
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->items().size(), 1u);
  // Items count from 0 and file names from 1, so item 2 is IMG_0003.JPG. The fixed zeros hold
  // while the numbers have one digit.
  EXPECT_EQ(copied->items().front()->fileName(), "IMG_000" + std::to_string(next + 1) + ".JPG");
  // The clipboard outlasts the window, so the photos are taken off it before the window goes.
  QGuiApplication::clipboard()->clear();
}

TEST_F(TheViewerInTheWindow, OpensNothingWithoutASelection) {
  window().browser()->clearSelection();
  QTest::keyClick(window().browser(), Qt::Key_Space);
  EXPECT_FALSE(viewerShown());
}

TEST_F(TheViewerInTheWindow, KeepsTheDoubleClickAZoomToggle) {
  QWidget* cells = window().browser()->viewport();
  const QPoint at = window().browser()->visualRect(window().browser()->modelIndexOfItem(0)).center();
  QTest::mouseClick(cells, Qt::LeftButton, {}, at);
  QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
  QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
  EXPECT_FALSE(viewerShown());
  // The double click was not simply ignored: it started the grid's zoom.
  ASSERT_NE(window().zoomAnimation(), nullptr);
}

TEST_F(TheViewerInTheWindow, OffersTheFourCommandsOnAPhoto) {
  EXPECT_EQ(menuTitlesAt(1), (QStringList{toQt(texts::kOpenItem), "---", toQt(texts::kExportItems),
                                          toQt(texts::kCopyItems), "---", toQt(texts::kRevealInFinder)}));
  // The photo clicked became the selection.
  EXPECT_EQ(window().browser()->selectionIndexes(), std::vector<std::size_t>{1});
}

TEST_F(TheViewerInTheWindow, KeepsASelectionThatHoldsThePhotoClicked) {
  // The click lands on photo 1, inside the selection, so all three stay selected. On a photo
  // outside it, the click would select that photo alone.
  window().browser()->setSelectionIndexes({0, 1, 2});
  menuTitlesAt(1);
  EXPECT_EQ(window().browser()->selectionIndexes(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(TheViewerInTheWindow, OpensFromTheMenu) {
  menuTitlesAt(3, toQt(texts::kOpenItem));
  ASSERT_TRUE(viewerShown());
  EXPECT_EQ(controller->viewer()->currentItemIndex(), 3u);
}

TEST_F(TheViewerInTheWindow, CopiesTheSelectionFromTheMenu) {
  window().browser()->setSelectionIndexes({0, 2});
  QGuiApplication::clipboard()->clear();
  // Photo 2 belongs to the selection, so the command applies to both photos and not just to the
  // one clicked.
  menuTitlesAt(2, toQt(texts::kCopyItems));
  auto* copied = qobject_cast<const PhotoMimeData*>(QGuiApplication::clipboard()->mimeData());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->items().size(), 2u);
  QGuiApplication::clipboard()->clear();
}

TEST_F(TheViewerInTheWindow, ExportsTheSelectionFromTheMenu) {
  menuTitlesAt(2, toQt(texts::kExportItems));
  QFileDialog* panel = openPanel(window().window(), "exportPanel");
  ASSERT_NE(panel, nullptr);
  // Closed without choosing a folder, so nothing is exported.
  panel->reject();
}

TEST_F(TheViewerInTheWindow, ShowsThePhotosFileInTheFileManager) {
  std::vector<QUrl> shown;
  // Answers true at once, as a file manager that showed the file would, so neither the folder nor
  // an alert should follow.
  FileManagerItems::setShower([&](const QUrl& file, std::function<void(bool)> answered) {
    shown.push_back(file);
    answered(true);
  });
  menuTitlesAt(1, toQt(texts::kRevealInFinder));
  ASSERT_EQ(shown.size(), 1u);
  const std::filesystem::path file = shown.front().toLocalFile().toStdString();
  // The file handed over is the stored one inside the backup's own folder, not an exported copy.
  EXPECT_EQ(file.parent_path(), backup->path());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_TRUE(openAlerts(window().window()).empty());
}

TEST_F(TheViewerInTheWindow, OpensThePhotosFolderWhereNoFileManagerAnswersTheBus) {
  // Answering false makes the window fall back to opening the folder, which the opener below
  // records.
  FileManagerItems::setShower([](const QUrl&, std::function<void(bool)> answered) { answered(false); });
  std::vector<QUrl> opened;
  Workspace::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  menuTitlesAt(1, toQt(texts::kRevealInFinder));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened.front().toLocalFile().toStdString()), backup->path());
}

// Both ways fail here, first the file manager and then the opener, which leaves only the alert.
TEST_F(TheViewerInTheWindow, SaysSoWhenNothingCanShowTheFile) {
  FileManagerItems::setShower([](const QUrl&, std::function<void(bool)> answered) { answered(false); });
  Workspace::setOpener([](const QUrl&) { return false; });
  menuTitlesAt(1, toQt(texts::kRevealInFinder));
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front()->text(), toQt(texts::kNoFileManagerTitle));
}

TEST_F(TheViewerInTheWindow, IsLeftWhenAnotherBackupIsChosen) {
  window().browser()->setSelectionIndexes({0});
  QTest::keyClick(window().browser(), Qt::Key_Space);
  ASSERT_TRUE(viewerShown());
  // Clicks another row of the list while the viewer is open; the viewer must not go on showing a
  // photo of the backup that was left.
  clickRow(0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(controller->viewer()->isVisible());
}

}  // namespace
}  // namespace fotolode::ui::testing
