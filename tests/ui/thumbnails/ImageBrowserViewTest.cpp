/*
 * Drives a real thumbnail view over test backups and checks what it holds, selects, measures,
 * requests and draws. The fixture shows a 500 by 400 view and keeps two backups; a test sets a
 * backup, then reads model roles, geometry or pixels. Thumbnails are decoded by the provider's
 * workers, so checks on them come after settle, which alternates between the event loop and the
 * workers. The request-order test also closes the decoder's gate before it sets the backup.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "PhotoBackup.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {
namespace {

using testing::PhotoBackup;

// Runs the event loop until every queued thumbnail has been decoded and shown.
void settle(ImageBrowserView& view) {
  // Handling events can queue new requests, and waitForDone blocks this thread, so results posted
  // by workers are seen only at the next processEvents; the call after the loop takes in those of
  // the last round.
  for (int round = 0; round < 3; ++round) {
    QApplication::processEvents();
    view.thumbnailProvider().waitForDone();
  }
  QApplication::processEvents();
}

ThumbnailState stateOf(const ImageBrowserView& view, int row) {
  return static_cast<ThumbnailState>(view.model()->index(row, 0).data(ImageItemListModel::ThumbnailStateRole).toInt());
}

std::vector<int> rowsOnScreen(const ImageBrowserView& view) {
  std::vector<int> rows;
  for (int row = 0; row < view.model()->rowCount(); ++row) {
    // Cells cut off by the viewport's edge count as well. Rows come out ascending, which lets
    // callers take front and back as the ends of the screen.
    if (view.visualRect(view.model()->index(row, 0)).intersects(view.viewport()->rect())) rows.push_back(row);
  }
  return rows;
}

class AnImageBrowserView : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(500, 400);
    // At zoom 0.3 a cell is about 110 pixels wide, so four fit in a row and 40 photos need ten
    // rows, about three of which are on screen.
    view_.setZoomValue(0.3f);
    view_.show();
  }

  // Photo 7 has damaged bytes and photo 8 has none. The view is declared last, so it is destroyed
  // before the backups it may still show.
  PhotoBackup photos_{40, {7}, {8}};
  PhotoBackup other_{3, {}, {}, "/backups/other"};
  ImageBrowserView view_;
};

TEST_F(AnImageBrowserView, ShowsTheBackupsPhotosInTheirOrder) {
  view_.setBackup(photos_.backup.get());
  EXPECT_EQ(view_.backup(), photos_.backup.get());
  ASSERT_EQ(view_.model()->rowCount(), 40);
  const QModelIndex third = view_.model()->index(2, 0);
  EXPECT_EQ(third.data(Qt::DisplayRole).toString().toStdString(), "IMG_0002.JPG");
  EXPECT_EQ(third.data(Qt::AccessibleTextRole).toString().toStdString(), "IMG_0002.JPG");
  // The tooltip leads with the name a person knows the photo by.
  EXPECT_EQ(third.data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0).toStdString(), "IMG_0002.JPG");

  view_.setBackup(other_.backup.get());
  EXPECT_EQ(view_.model()->rowCount(), 3);
  EXPECT_EQ(view_.model()->index(0, 0).data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0).toStdString(),
            other_.items()[0]->fileName());

  view_.setBackup(nullptr);
  EXPECT_EQ(view_.backup(), nullptr);
  EXPECT_EQ(view_.model()->rowCount(), 0);
  EXPECT_TRUE(view_.selectionIndexes().empty());
}

TEST_F(AnImageBrowserView, GivesTheSelectionBackAscendingAndWithinThePhotos) {
  view_.setBackup(photos_.backup.get());
  QSignalSpy changed(&view_, &ImageBrowserView::selectionIndexesChanged);
  // The input is unordered: 3 comes twice and is kept once, while 40 and 1000 lie past the last
  // index, 39, and are dropped.
  view_.setSelectionIndexes({12, 3, 4, 5, 3, 39, 40, 1000});
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{3, 4, 5, 12, 39}));
  EXPECT_GE(changed.count(), 1);

  changed.clear();
  view_.setBackup(other_.backup.get());
  EXPECT_TRUE(view_.selectionIndexes().empty());
  // Changing the backup clears the selection and reports it once; the spy was emptied first so
  // that earlier signals do not count.
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(AnImageBrowserView, FindsThePhotoUnderAPoint) {
  view_.setBackup(photos_.backup.get());
  const QRect fourth = view_.visualRect(view_.model()->index(3, 0));
  EXPECT_EQ(view_.indexOfItemAtPoint(fourth.center()), std::optional<std::size_t>(3));
  // Three cells of about 110 pixels fill only part of the first row, so the bottom right corner
  // lies over no photo.
  view_.setBackup(other_.backup.get());
  EXPECT_EQ(view_.indexOfItemAtPoint(QPoint(view_.viewport()->width() - 2, view_.viewport()->height() - 2)),
            std::nullopt);
}

TEST_F(AnImageBrowserView, ReportsADoubleClickedCell) {
  view_.setBackup(photos_.backup.get());
  QSignalSpy clicked(&view_, &ImageBrowserView::cellWasDoubleClicked);
  emit view_.doubleClicked(view_.model()->index(6, 0));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).value<std::size_t>(), 6u);
}

struct ZoomCase {
  float zoom;
  int cellEdge;
};

void PrintTo(const ZoomCase& c, std::ostream* out) {
  *out << "zoom " << c.zoom;
}

class AZoomedImageBrowserView : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(AZoomedImageBrowserView, SizesItsCellsByTheZoom) {
  PhotoBackup photos(10);
  ImageBrowserView view;
  view.resize(800, 600);
  view.show();
  view.setBackup(photos.backup.get());
  QSignalSpy changed(&view, &ImageBrowserView::zoomValueChanged);
  view.setZoomValue(GetParam().zoom);
  EXPECT_FLOAT_EQ(view.zoomValue(), GetParam().zoom);
  // The view starts at 0.5, and setting the value it already has emits nothing; 0.5 is exact in a
  // float, so == is reliable.
  EXPECT_EQ(changed.count(), view.zoomValue() == 0.5f ? 0 : 1);
  QApplication::processEvents();
  const QRect cell = view.visualRect(view.model()->index(0, 0));
  const QRect next = view.visualRect(view.model()->index(1, 0));
  // Thumbnails are made for the cell's square, a margin inside its edge.
  EXPECT_NEAR(view.thumbnailProvider().pixelEdge() * 1.0 / view.devicePixelRatioF(), GetParam().cellEdge - 12, 3);
  EXPECT_NEAR(cell.height(), GetParam().cellEdge + view.fontMetrics().height() + 6, 3);  // the name below
  EXPECT_NEAR(cell.width(), GetParam().cellEdge, 3);
  // A row's spare width is shared out between its cells, so the row fills the view.
  const int share = next.left() - cell.left();
  // The share is the distance between the left edges of two neighbours. From twice the cell width
  // on, another column would have fitted.
  EXPECT_GE(share, cell.width());
  EXPECT_LT(share, 2 * cell.width());
  const int columns = view.viewport()->width() / share;
  EXPECT_GT(columns * share, view.viewport()->width() - GetParam().cellEdge / 2);
}

// The edges follow 48 + 208 × zoom, rounded: 0.3 gives 110.4, so 110, and 1.15 gives 287.2, so
// 287.
INSTANTIATE_TEST_SUITE_P(Zooms, AZoomedImageBrowserView,
                         ::testing::Values(ZoomCase{0.1f, 69}, ZoomCase{0.3f, 110}, ZoomCase{0.5f, 152},
                                           ZoomCase{1.0f, 256}, ZoomCase{1.15f, 287}),
                         [](const ::testing::TestParamInfo<ZoomCase>& row) {
                           // A test name may not contain a dot, so the zoom is written in
                           // hundredths; 1.15f is stored slightly below 1.15 and rounding still
                           // gives Zoom115.
                           return "Zoom" + std::to_string(static_cast<int>(std::lround(row.param.zoom * 100)));
                         });

TEST_F(AnImageBrowserView, AsksForTheCellsOnScreenFirstThenByDistance) {
  // With one worker the log shows the order of requests; more would interleave. The gate has to
  // close before the backup is set, or the first reads could slip through.
  view_.thumbnailProvider().setMaxWorkers(1);
  photos_.decoder->holdReads();
  view_.setBackup(photos_.backup.get());
  QApplication::processEvents();
  // The one worker holds the first photo of the top screen; scrolling replaces the rest.
  photos_.decoder->waitUntilHeld();
  view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  const std::vector<int> onScreen = rowsOnScreen(view_);
  ASSERT_FALSE(onScreen.empty());
  // The checks below name the row before the screen, so the first row on screen must not be 0.
  ASSERT_GT(onScreen.front(), 0);
  photos_.decoder->releaseReads();
  settle(view_);

  std::vector<std::string> reads = photos_.decoder->readOrder();
  ASSERT_GE(reads.size(), onScreen.size() + 3);
  reads.erase(reads.begin());  // the photo the worker held
  auto uid = [&](int row) { return photos_.items()[static_cast<std::size_t>(row)]->imageUID(); };
  for (std::size_t i = 0; i < onScreen.size(); ++i) EXPECT_EQ(reads[i], uid(onScreen[i])) << "read " << i;
  // Rows off screen follow by distance, the later one first: with 16 to 27 on screen, the next
  // reads are 28, 15 and 29.
  EXPECT_EQ(reads[onScreen.size()], uid(onScreen.back() + 1));
  EXPECT_EQ(reads[onScreen.size() + 1], uid(onScreen.front() - 1));
  EXPECT_EQ(reads[onScreen.size() + 2], uid(onScreen.back() + 2));
}

TEST_F(AnImageBrowserView, EndsEveryCellWithAThumbnailOrABrokenTile) {
  // Eight columns of about 110 pixels put 40 photos in five rows, so each cell is on screen.
  view_.resize(900, 1200);
  view_.setBackup(photos_.backup.get());
  settle(view_);
  for (int row = 0; row < view_.model()->rowCount(); ++row) {
    const ThumbnailState expected = (row == 7 || row == 8) ? ThumbnailState::Broken : ThumbnailState::Ready;
    EXPECT_EQ(stateOf(view_, row), expected) << "row " << row;
  }
}

// What a person sees: the broken tile is drawn in its red ink, a photo's cell in the photo's colour.
TEST_F(AnImageBrowserView, DrawsTheBrokenTileWherePhotosDoNotDecode) {
  view_.setBackup(photos_.backup.get());
  settle(view_);
  const QImage shot = view_.viewport()->grab().toImage();
  auto countNear = [&](const QRect& rect, QColor colour) {
    int count = 0;
    const QRect pixels = rect.intersected(shot.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      for (int x = pixels.left(); x <= pixels.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
            std::abs(c.blue() - colour.blue()) < 30) {
          ++count;
        }
      }
    }
    return count;
  };
  const QColor ink(190, 60, 60);
  const QRect broken = view_.visualRect(view_.model()->index(7, 0));
  const QRect fine = view_.visualRect(view_.model()->index(3, 0));  // a green photo
  ASSERT_TRUE(view_.viewport()->rect().contains(broken));
  EXPECT_GT(countNear(broken, ink), 50);
  EXPECT_EQ(countNear(fine, ink), 0);
  // Photo 3 is expected in hue 3 × 37 = 111, a green; the tolerance of 30 per channel leaves room
  // for JPEG and scaling losses.
  EXPECT_GT(countNear(fine, QColor::fromHsv(3 * 37, 200, 220)), 500);
}

// A real Manifest.db backup in which one photo's content file is missing and one is damaged.
TEST(AnImageBrowserViewOnACurrentBackup, ShowsBrokenTilesForMissingAndDamagedContent) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.3"));
  auto row = [](std::string name, std::optional<Bytes> content) {
    fixtures::DatabaseRow r;
    r.relativePath = "Media/DCIM/100APPLE/" + name;
    // Read before the next line moves the content away; a photo without content still gets a size
    // of 5000 in the manifest.
    r.size = content ? content->size() : 5000;
    r.content = std::move(content);
    return r;
  };
  fixtures::writeManifestDatabase(
      backup.path(), {row("IMG_0001.JPG", fixtures::sampleJpeg(96, 64, 3)), row("IMG_0002.JPG", std::nullopt),
                      row("IMG_0003.PNG", toBytes("\x89PNG\r\n\x1a\n cut short")),
                      row("IMG_0004.PNG", fixtures::samplePng(50, 70, 4))});
  std::unique_ptr<BackupModel> model = BackupModel::create(backup.path());
  ASSERT_TRUE(model);
  // Missing or damaged content does not keep a photo off the list; it only shows once its
  // thumbnail is made.
  ASSERT_EQ(model->imageItems().size(), 4u);

  ImageBrowserView view;
  view.resize(800, 400);
  view.show();
  view.setBackup(model.get());
  settle(view);
  // By item, wherever the month headers put its row.
  auto stateOfItem = [&view](std::size_t item) { return stateOf(view, view.modelIndexOfItem(item).row()); };
  EXPECT_EQ(stateOfItem(0), ThumbnailState::Ready);
  EXPECT_EQ(stateOfItem(1), ThumbnailState::Broken);
  EXPECT_EQ(stateOfItem(2), ThumbnailState::Broken);
  EXPECT_EQ(stateOfItem(3), ThumbnailState::Ready);
}

}  // namespace
}  // namespace fotolode::ui
