/*
 * Checks how photos leave the grid, by drag and by copy. The fixture opens a window on a
 * twelve-photo backup and sends mouse events to the grid. A drag runner set by the test takes the
 * place of a real drag and looks into the QDrag it is handed. Copies call the window's pasteboard
 * method or go through the Copy action. Both ways end in a PhotoMimeData, and the decoder's read
 * counter shows when photo bytes are really fetched. Drops on a folder run through the window's
 * export queue, so those tests wait for the queue before looking at the disk.
 */
#include <future>

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>

#include "BackupFixture.h"
#include "FolderSnapshot.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"
#include "platform/ReadOnlyFile.h"
#include "ui/DragImage.h"
#include "ui/FolderDropTarget.h"
#include "ui/PhotoMimeData.h"
#include "ui/TemporaryPhotoFiles.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::namesIn;

// Holds the export queue's one worker per core until let go.
class HeldQueue {
 public:
  // gate_ is declared before opened_, so the promise exists when its future is taken here. The
  // future is shared because several operations wait on it.
  explicit HeldQueue(OperationQueue& queue) : queue_(queue), opened_(gate_.get_future().share()) {
    // Each operation captures its own copy of the shared future, so it waits without reaching back
    // into this object.
    for (long i = 0; i < OperationQueue::defaultWidth(); ++i)
      queue_.addOperation([opened = opened_] { opened.wait(); });
  }
  // Lets the workers go even when a test leaves its scope early, so that no operation stays
  // blocked on the gate.
  ~HeldQueue() { release(); }
  void release() {
    // A promise can be set once: a second set_value() would throw, and from the destructor that
    // would end the process. The flag lets an explicit release() be followed by the destructor.
    if (released_) return;
    released_ = true;
    gate_.set_value();
    // On return the queue is idle, so a copy tried next is not refused because of these
    // operations.
    queue_.waitUntilAllOperationsAreFinished();
  }

 private:
  OperationQueue& queue_;
  std::promise<void> gate_;
  std::shared_future<void> opened_;
  bool released_ = false;
};

// The grid of a loaded backup of test photos, its thumbnails all made, so that what the test does
// next is all that reads the backup.
class APhotoGrid : public AWindow {
 protected:
  // Row n holds the photo IMG_(1000 + n).JPG, so row 5 is IMG_1005.JPG and row 11 is the last. The
  // thumbnails are settled last, which gives the read counts in the tests a steady starting point.
  void SetUp() override {
    launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "iPhone", 12); });
    selectAndLoad(held.backup);
    ASSERT_EQ(browser()->backup(), held.backup);
    settleThumbnails();
  }
  // The runner is static and outlives the fixture. The tests' runners capture their own locals by
  // reference, so one left set would refer to variables that are gone.
  void TearDown() override { KLVImageBrowserView::setDragRunner({}); }

  KLVImageBrowserView* browser() { return window().browser(); }
  // An item view gets its mouse events on the viewport, and visualRect() answers in viewport
  // coordinates, so events and points both belong to this widget.
  QWidget* grid() { return browser()->viewport(); }
  // Turning the event loop can lead to new thumbnail requests, so turning it and waiting for the
  // provider alternate.
  void settleThumbnails() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      browser()->thumbnailProvider().waitForDone();
    }
  }
  QPoint centreOf(int row) { return browser()->visualRect(browser()->model()->index(row, 0)).center(); }
  // A point 2 to the right of and 20 below the corner of the last cell: a corner at (300, 200)
  // gives (302, 220). The check fails the test if a change of layout puts a photo there.
  QPoint emptySpace() {
    QPoint below = browser()->visualRect(browser()->model()->index(11, 0)).bottomRight() + QPoint(2, 20);
    EXPECT_FALSE(browser()->indexOfItemAtPoint(below).has_value());
    return below;
  }
  void press(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(grid(), Qt::LeftButton, modifiers, at);
  }
  // A movement with the button held, as a drag sends it.
  void dragTo(QPoint at) {
    // A move names no button as its cause and lists the left one as held. sendEvent() returns
    // after the event is handled, so a drag it starts has been through the runner by then.
    QMouseEvent move(QEvent::MouseMove, at, grid()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid(), &move);
  }
  void release(QPoint at) { QTest::mouseRelease(grid(), Qt::LeftButton, {}, at); }
  std::vector<std::string> fileNamesOf(const std::vector<const ImageItem*>& items) {
    std::vector<std::string> names;
    for (const ImageItem* item : items) names.push_back(item->fileName());
    return names;
  }
  const ImageItem& photo(std::size_t index) { return *held.backup->imageItems().at(index); }

  HeldBackup held{};
  fixtures::TemporaryFolder destination;
};

// The drag shows the first photo's thumbnail with the number of photos dragged in a badge.
TEST_F(APhotoGrid, DragShowsTheFirstThumbnailWithTheNumberOfPhotos) {
  QImage shown;
  // The image is taken while the runner has the drag, since it is compared only after the gesture
  // is over.
  KLVImageBrowserView::setDragRunner([&](QDrag& drag) { shown = drag.pixmap().toImage(); });
  // Row 1 is the lowest selected row but neither the first listed nor the one pressed, so its
  // thumbnail in the drag shows that index order decides.
  browser()->setSelectionIndexes({5, 1, 3});
  press(centreOf(3));
  dragTo(centreOf(3) + QPoint(4, 0));
  release(centreOf(3) + QPoint(4, 0));
  ASSERT_FALSE(shown.isNull());
  const QImage first = browser()->model()->index(1, 0).data(ImageItemListModel::ThumbnailRole).value<QImage>();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(shown, DragImage::compose(first, {}, 3, browser()->devicePixelRatioF()).toImage());
  // pixelColor() counts device pixels while the badge's place is given in logical ones. At a ratio
  // of 2, the 10 down from the top becomes 20.
  const qreal ratio = shown.devicePixelRatio();
  EXPECT_EQ(shown.pixelColor(static_cast<int>((DragImage::kEdge - 4) * ratio), static_cast<int>(10 * ratio)).rgb(),
            QGuiApplication::palette().color(QPalette::Highlight).rgb());
}

// Where the press lands decides the gesture: off the photos it begins a rubber band, which must
// last through the moves and end with the release.
TEST_F(APhotoGrid, PressOnEmptySpaceSelectsByRubberBandAndDragsNoFiles) {
  int drags = 0;
  KLVImageBrowserView::setDragRunner([&](QDrag&) { ++drags; });
  QPoint start = emptySpace();
  press(start);
  EXPECT_TRUE(browser()->dragSelectInProgress());
  // From below the last row up across the grid's first cells.
  dragTo(centreOf(0) - QPoint(4, 4));
  dragTo(centreOf(0) - QPoint(6, 6));
  EXPECT_TRUE(browser()->dragSelectInProgress());
  release(centreOf(0) - QPoint(6, 6));
  EXPECT_FALSE(browser()->dragSelectInProgress());
  EXPECT_EQ(drags, 0);
  // The band ends just up and left of the first cell's centre, so it covers part of at least that
  // photo.
  EXPECT_FALSE(browser()->selectionIndexes().empty());
}

TEST_F(APhotoGrid, DragFromAPhotoCarriesTheWholeSelectionInIndexOrder) {
  browser()->setSelectionIndexes({7, 2, 5});
  std::vector<std::string> carried;
  QStringList offered;
  int drags = 0;
  KLVImageBrowserView::setDragRunner([&](QDrag& drag) {
    ++drags;
    const auto* data = qobject_cast<const PhotoMimeData*>(drag.mimeData());
    // A failed ASSERT leaves only this lambda. The test goes on with carried empty, so the
    // comparisons below fail as well.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->source(), browser());
    carried = fileNamesOf(data->items());
    offered = data->formats();
  });
  press(centreOf(5));
  EXPECT_FALSE(browser()->dragSelectInProgress());
  // The very first movement starts it: no distance to cover first.
  dragTo(centreOf(5) + QPoint(1, 0));
  dragTo(centreOf(5) + QPoint(9, 0));
  release(centreOf(5) + QPoint(9, 0));
  // The second movement and the release belong to the drag already made and must not start
  // another.
  EXPECT_EQ(drags, 1);
  const std::vector<std::string> expected{"IMG_1002.JPG", "IMG_1005.JPG", "IMG_1007.JPG"};
  EXPECT_EQ(carried, expected);
  EXPECT_EQ(fileNamesOf(browser()->itemsInCurrentPromiseDragOperation()), expected);
  // Comparing lists fixes the order of the formats as well as their names.
  EXPECT_EQ(offered, (QStringList{"text/uri-list", "x-special/gnome-copied-files", "image/jpeg"}));
  // The selection is what was dragged; the press on a selected photo did not narrow it.
  EXPECT_EQ(browser()->selectionIndexes(), (std::vector<std::size_t>{2, 5, 7}));
}

// Drags and the clipboard carry what the grid's model makes of the rows.
TEST_F(APhotoGrid, ModelTurnsRowsIntoThePhotosInAscendingOrder) {
  QAbstractItemModel* model = browser()->model();
  // Row 2 is given twice and after row 7: the result is 2, 7, sorted and without the repeat. The
  // caller owns what mimeData() returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> data(model->mimeData({model->index(7, 0), model->index(2, 0), model->index(2, 0)}));
  const auto* photos = qobject_cast<const PhotoMimeData*>(data.get());
  ASSERT_NE(photos, nullptr);
  EXPECT_EQ(fileNamesOf(photos->items()), (std::vector<std::string>{"IMG_1002.JPG", "IMG_1007.JPG"}));
  EXPECT_EQ(photos->source(), browser());
  // With no photo to carry the answer is null, not an empty PhotoMimeData. Rows 12 and 40 both lie
  // past the last row, 11, so they leave nothing either.
  EXPECT_EQ(std::unique_ptr<QMimeData>(model->mimeData({})), nullptr);
  EXPECT_EQ(std::unique_ptr<QMimeData>(browser()->mimeDataForRows({12, 40})), nullptr);
}

TEST_F(APhotoGrid, DragReadsNoPhotoUntilTheDropSideAsks) {
  browser()->setSelectionIndexes({0, 1});
  int readsWhenStarted = -1;
  int readsBefore = held.decoder->reads();
  QList<QUrl> urls;
  KLVImageBrowserView::setDragRunner([&](QDrag& drag) {
    readsWhenStarted = held.decoder->reads();
    urls = drag.mimeData()->urls();
    drag.mimeData()->urls();
  });
  press(centreOf(0));
  dragTo(centreOf(0) + QPoint(3, 3));
  EXPECT_EQ(readsWhenStarted, readsBefore);
  // Once per photo, though the URIs were asked for twice.
  EXPECT_EQ(held.decoder->reads(), readsBefore + 2);
  ASSERT_EQ(urls.size(), 2);
  EXPECT_TRUE(urls[0].toLocalFile().endsWith("/IMG_1000.JPG"));
  // The expected bytes are fetched after the counts are checked, so that a read made for them
  // cannot disturb the counts.
  EXPECT_EQ(ReadOnlyFile::readAll(urls[1].toLocalFile().toStdString())->bytes, *photo(1).imageRepresentation());
}

struct DropCase {
  const char* name;
  std::vector<std::string> alreadyThere;
  // The whole folder after the drop, names already there included, in the order namesIn() gives.
  std::vector<std::string> expected;
};

// APhotoGrid is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ADropOnAFolder : public APhotoGrid, public ::testing::WithParamInterface<DropCase> {};

// A folder of ours that takes drops: the photos go through the export, so a taken name is
// numbered and nothing is overwritten.
TEST_P(ADropOnAFolder, WritesExactlyTheDraggedPhotos) {
  for (const std::string& name : GetParam().alreadyThere) {
    fixtures::BackupFixture(destination.path()).file(name, std::string_view("someone else's"));
  }
  browser()->setSelectionIndexes({3, 1});
  QWidget folderView;
  new FolderDropTarget(&folderView, [&](QPoint) { return std::optional(destination.path()); });
  bool entered = false;
  bool dropped = false;
  KLVImageBrowserView::setDragRunner([&](QDrag& drag) {
    // No real drag loop runs here, so enter and drop are sent by hand in Qt's order, both with the
    // data of the drag itself.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&folderView, &enter);
    entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&folderView, &drop);
    dropped = drop.isAccepted();
  });
  press(centreOf(1));
  dragTo(centreOf(1) + QPoint(4, 0));
  EXPECT_TRUE(entered);
  EXPECT_TRUE(dropped);
  // Accepting the drop does not mean the files are written: the export does that on its queue.
  window().exportOperationQueue().waitUntilAllOperationsAreFinished();
  EXPECT_EQ(namesIn(destination.path()), GetParam().expected);
  std::vector<std::string> written = GetParam().expected;
  // Without the names already there, the two exported ones remain, in photo order. With
  // IMG_1001.JPG taken, these are "IMG_1001 1.JPG" for photo 1 and IMG_1003.JPG for photo 3.
  for (const std::string& name : GetParam().alreadyThere) std::erase(written, name);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(ReadOnlyFile::readAll(destination.path() / written[0])->bytes, *photo(1).imageRepresentation());
  EXPECT_EQ(ReadOnlyFile::readAll(destination.path() / written[1])->bytes, *photo(3).imageRepresentation());
  for (const std::string& name : GetParam().alreadyThere) {
    EXPECT_EQ(ReadOnlyFile::readAll(destination.path() / name)->bytes, toBytes("someone else's"));
  }
}

// "IMG_1001 1.JPG" comes before "IMG_1001.JPG" because a space sorts before a full stop.
INSTANTIATE_TEST_SUITE_P(
    Table, ADropOnAFolder,
    ::testing::Values(DropCase{"EmptyFolder", {}, {"IMG_1001.JPG", "IMG_1003.JPG"}},
                      DropCase{"NameTaken", {"IMG_1001.JPG"}, {"IMG_1001 1.JPG", "IMG_1001.JPG", "IMG_1003.JPG"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(APhotoGrid, FolderTargetLeavesOtherDragsAlone) {
  QWidget folderView;
  new FolderDropTarget(&folderView, [&](QPoint) { return std::optional(destination.path()); });
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
  // Starts the event as refused, so that an accepted one afterwards could only be the target's
  // doing.
  enter.ignore();
  QCoreApplication::sendEvent(&folderView, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// Copy

TEST_F(APhotoGrid, CopyPutsTheSelectionOnTheClipboardAndReadsNothingYet) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("before"));
  int readsBefore = held.decoder->reads();
  // The result is the number of photos written. The indexes are given as 4, 0 to show that the
  // data is put in index order.
  EXPECT_EQ(window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {4, 0}, *clipboard), 2u);
  const auto* data = qobject_cast<const PhotoMimeData*>(clipboard->mimeData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fileNamesOf(data->items()), (std::vector<std::string>{"IMG_1000.JPG", "IMG_1004.JPG"}));
  // What it held before is gone.
  EXPECT_FALSE(clipboard->mimeData()->hasFormat(QStringLiteral("text/plain")));
  EXPECT_EQ(held.decoder->reads(), readsBefore);
  // A picture format can hold one picture, so it carries the first photo alone: one read for two
  // photos copied.
  QByteArray image = clipboard->mimeData()->data(QStringLiteral("image/jpeg"));
  EXPECT_EQ(held.decoder->reads(), readsBefore + 1);
  Bytes expected = *photo(0).imageRepresentation();
  EXPECT_EQ(image, QByteArray(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size())));
}

TEST_F(APhotoGrid, CopyIsRefusedWhileAnExportRuns) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("before"));
  {
    HeldQueue exporting(window().exportOperationQueue());
    // A refusal returns 0 and leaves the clipboard untouched, unlike a copy that finds no photo,
    // which clears it.
    EXPECT_EQ(window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {0, 1}, *clipboard), 0u);
    EXPECT_EQ(clipboard->text(), "before");
  }
  EXPECT_EQ(window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {0, 1}, *clipboard), 2u);
  EXPECT_NE(qobject_cast<const PhotoMimeData*>(clipboard->mimeData()), nullptr);
}

TEST_F(APhotoGrid, CopySkipsIndexesBeyondThePhotos) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Of 11, 12 and 400 only 11 names a photo, so the count is 1.
  EXPECT_EQ(window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {11, 12, 400}, *clipboard), 1u);
  clipboard->setText(QStringLiteral("before"));
  EXPECT_EQ(window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {12}, *clipboard), 0u);
  // Cleared, and nothing written in place of what it held.
  const QMimeData* left = clipboard->mimeData();
  // An empty clipboard may be given as null or as data without formats; both will do.
  EXPECT_TRUE(!left || left->formats().isEmpty());
}

TEST_F(APhotoGrid, ControlCAndTheEditMenuCopyTheSelection) {
  QAction* copy = window().action("actionCopy");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabled());
  QMenu* edit = window().window()->findChild<QMenu*>(QStringLiteral("menuEdit"));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->actions().contains(copy));
  EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));

  browser()->setSelectionIndexes({6});
  // Gives the action a turn of the event loop to follow the new selection.
  QCoreApplication::processEvents();
  EXPECT_TRUE(copy->isEnabled());
  browser()->setFocus();
  QTest::keyClick(window().window(), Qt::Key_C, Qt::ControlModifier);
  const auto* data = qobject_cast<const PhotoMimeData*>(QGuiApplication::clipboard()->mimeData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fileNamesOf(data->items()), std::vector<std::string>{"IMG_1006.JPG"});
}

// The clipboard may be read after the window and its backups are gone: it must not point into them.
TEST_F(APhotoGrid, ClipboardIsClearedWhenTheWindowGoes) {
  window().imageBrowserWriteItemsAtIndexesToPasteboard(browser(), {0}, *QGuiApplication::clipboard());
  std::filesystem::path folder;
  // Asking for the URLs has the copy written, so there is a temporary folder whose removal can be
  // checked.
  QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
  ASSERT_EQ(urls.size(), 1);
  // Copied out now, since window() cannot be used once the controller is gone.
  folder = *window().temporaryPhotoFiles()->folder();
  controller.reset();
  EXPECT_EQ(qobject_cast<const PhotoMimeData*>(QGuiApplication::clipboard()->mimeData()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace fotolode::ui::testing
