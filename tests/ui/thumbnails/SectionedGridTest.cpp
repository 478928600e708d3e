/*
 * Checks how a photo grid grouped by month turns items into rows, rows into rectangles, and both
 * into what the widget shows and selects. Two numberings run through it: an item index is a
 * position in the backup, while a row counts headers and shown items from the top of the grid. The
 * tests of GridSections and SectionedGridLayout use hand-made sections and no widget. The rest
 * share a fixture whose view shows a five-item backup; they drive it with queries, clicks, keys
 * and scrolling and read most outcomes back as item indexes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "BackupFixture.h"
#include "RecordsDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/NotificationCenter.h"
#include "ui/thumbnails/GridSections.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/SectionedGridLayout.h"
#include "ui/thumbnails/ThumbnailDelegate.h"

namespace fotolode::ui {
namespace {

using fixtures::libraryRecord;
using fixtures::utcDate;

// Sections of 3, 0 and 5 items shown, from ten items of the backup.
GridSections threeSections() {
  // Item indexes in grid order, so a position in this list is not an item number. Items 5 and 6
  // are left out, as a filter would do.
  std::vector<std::size_t> shown{9, 8, 7, 0, 1, 2, 3, 4};
  // Each run gives a month, its first position in `shown` and its length: positions 0 to 2 are
  // May's, 3 to 7 June's. With a header before each run, rows 0 and 4 are headers, rows 1 to 3 and
  // 5 to 9 items.
  std::vector<TimelineSection> runs{{CalendarMonth{2023, 5}, 0, 3}, {CalendarMonth{2023, 6}, 3, 5}};
  return GridSections(shown, runs, 10);
}

TEST(GridSectionsOfMonths, LeadEachRunWithAHeaderRow) {
  const GridSections sections = threeSections();
  EXPECT_TRUE(sections.hasHeaders());
  EXPECT_EQ(sections.rowCount(), 10);
  EXPECT_TRUE(sections.isHeader(0));
  EXPECT_TRUE(sections.isHeader(4));
  EXPECT_FALSE(sections.isHeader(1));
  EXPECT_EQ(sections.itemAt(1), std::optional<std::size_t>(9));
  EXPECT_EQ(sections.itemAt(5), std::optional<std::size_t>(0));
  EXPECT_EQ(sections.itemAt(0), std::nullopt);
  // Row 10 is one past the last; a row out of range answers like a header, with no item.
  EXPECT_EQ(sections.itemAt(10), std::nullopt);
  // Item 4 is the fifth of June's five: header row 4, plus 1, plus 4 items before it.
  EXPECT_EQ(sections.rowOfItem(4), std::optional<int>(9));
  // Item 5 is not shown; item 99 is no item.
  EXPECT_EQ(sections.rowOfItem(5), std::nullopt);
  EXPECT_EQ(sections.rowOfItem(99), std::nullopt);
  // Sections count from 0, so June is section 1.
  EXPECT_EQ(sections.sectionOfRow(7), 1u);
}

TEST(GridSectionsOfUndatedItemsAlone, HaveNoHeader) {
  // A single run without a month gets no heading, so rows equal positions in the list and row 0 is
  // already item 2.
  const GridSections sections({2, 0, 1}, {{std::nullopt, 0, 3}}, 3);
  EXPECT_FALSE(sections.hasHeaders());
  EXPECT_EQ(sections.rowCount(), 3);
  EXPECT_EQ(sections.itemAt(0), std::optional<std::size_t>(2));
  EXPECT_EQ(GridSections().rowCount(), 0);
}

TEST(ASectionedGridLayout, PutsHeadersAcrossTheWidthAndEachMonthOnLinesOfItsOwn) {
  const GridSections sections = threeSections();
  SectionedGridLayout layout;
  // Three columns of 100 in 320 pixels: each column 106 wide, the cell centred in it.
  layout.layOut(sections, 320, QSize(100, 120), 30);
  EXPECT_EQ(layout.columns(), 3);
  // A header spans all 320 pixels, including the 2 that three columns of 106 leave over.
  EXPECT_EQ(layout.rectOfRow(0), QRect(0, 0, 320, 30));
  EXPECT_EQ(layout.rectOfRow(1), QRect(3, 30, 100, 120));
  // Third column: 2 * 106 for the columns before it, plus the margin of (106 - 100) / 2 = 3.
  EXPECT_EQ(layout.rectOfRow(3), QRect(215, 30, 100, 120));
  // June begins below May's one line.
  EXPECT_EQ(layout.rectOfRow(4), QRect(0, 150, 320, 30));
  // June's cells start at 150 + 30 = 180 and rows 5 to 7 fill the first line, so row 8 opens the
  // second at 180 + 120 = 300.
  EXPECT_EQ(layout.rectOfRow(8), QRect(3, 300, 100, 120));
  EXPECT_EQ(layout.contentHeight(), 30 + 120 + 30 + 240);
  EXPECT_EQ(layout.rowAt(QPoint(50, 10)), std::optional<int>(0));
  // x 120 lies in the second column and y 200 in June's first line, which starts with row 5: row
  // 6.
  EXPECT_EQ(layout.rowAt(QPoint(120, 200)), std::optional<int>(6));
  // Beside the last item of a short line there is no cell.
  EXPECT_EQ(layout.rowAt(QPoint(250, 350)), std::nullopt);
  // Both ends are inclusive and widen to whole lines: y 100 cuts May's line, which begins with row
  // 1, and y 200 cuts June's first line, which ends with row 7.
  EXPECT_EQ(layout.rowsBetween(100, 200), (std::optional<std::pair<int, int>>({1, 7})));
  EXPECT_EQ(layout.rowsBetween(1000, 2000), std::nullopt);
  // Up and down keep the column, across months.
  EXPECT_EQ(layout.rowOnLine(2, 1), std::optional<int>(6));
  // Row 7 is in the third column, but June's second line has two cells, so the step lands on the
  // last of them.
  EXPECT_EQ(layout.rowOnLine(7, 1), std::optional<int>(9));
  EXPECT_EQ(layout.rowOnLine(6, -1), std::optional<int>(2));
  // There is no line of items above May's; its header is not a place to step to.
  EXPECT_EQ(layout.rowOnLine(1, -1), std::nullopt);
  EXPECT_EQ(layout.rowOnLine(9, 1), std::nullopt);
}

// A backup whose library dates its items over three months in two zones, with one undated item.
class ASectionedGrid : public ::testing::Test {
 protected:
  // The position in `records` is the item index the tests use. The dates run in another order, so
  // an item index mistaken for a grid position shows up as a failure.
  void SetUp() override {
    std::vector<MediaRecord> records;
    records.push_back(libraryRecord("IMG_0005.JPG"));                                         // 0: undated
    records.push_back(libraryRecord("IMG_0004.JPG", utcDate(2023, 7, 2)));                    // 1
    records.push_back(libraryRecord("IMG_0001.JPG", utcDate(2023, 5, 1)));                    // 2
    records.push_back(libraryRecord("IMG_0003.MOV", utcDate(2023, 6, 9), MediaKind::Video));  // 3
    // 23:30 UTC on 31 May is 01:30 on 1 June in Berlin, so the month depends on the record's zone.
    records.push_back(libraryRecord("IMG_0002.JPG", utcDate(2023, 5, 31, 23, 30)));           // 4
    // Already June on the clocks of Berlin.
    records.back().timeZone = "Europe/Berlin";
    backup_ = std::make_unique<BackupModel>(
        "/backups/grid", std::make_unique<fixtures::RecordsDecoder>("/backups/grid", std::move(records)),
        DecoderKind::iOS5, center_);
    backup_->imageItems();
    view_.resize(600, 500);
    view_.show();
    view_.setBackup(backup_.get());
    // Lets the pending show, resize and layout events run before a test asks for cell rectangles
    // or clicks on them.
    QApplication::processEvents();
  }

  // Reads the display text of each model row from top to bottom, headers included.
  std::vector<QString> rowTexts() const {
    std::vector<QString> texts;
    for (int row = 0; row < view_.model()->rowCount(); ++row) {
      texts.push_back(view_.model()->index(row, 0).data(Qt::DisplayRole).toString());
    }
    return texts;
  }

  // Members are destroyed in reverse order: the view first, as it was given a raw pointer to the
  // backup, then the backup, then the center passed to its constructor.
  NotificationCenter center_;
  std::unique_ptr<BackupModel> backup_;
  ImageBrowserView view_;
};

TEST_F(ASectionedGrid, ShowsItemsByTheTimeTakenUnderTheirMonthsWithTheUndatedLast) {
  EXPECT_EQ(rowTexts(), (std::vector<QString>{"May 2023", "IMG_0001.JPG", "June 2023", "IMG_0002.JPG", "IMG_0003.MOV",
                                              "July 2023", "IMG_0004.JPG", "No Date", "IMG_0005.JPG"}));
  // May's item 2, June's 4 and 3, July's 1, and the undated 0 last; headers have no entry here.
  EXPECT_EQ(view_.shownItemIndexes(), (std::vector<std::size_t>{2, 4, 3, 1, 0}));
  // A screen reader reads a header as a heading, not as a photo.
  const QModelIndex header = view_.model()->index(2, 0);
  EXPECT_EQ(header.data(Qt::AccessibleTextRole).toString(), "June 2023");
  EXPECT_EQ(header.data(Qt::AccessibleDescriptionRole).toString(), "Month heading");
  EXPECT_FALSE(header.flags().testFlag(Qt::ItemIsSelectable));
}

TEST_F(ASectionedGrid, SpeaksInItemIndexesThroughAFilter) {
  view_.setSelectionIndexes({4, 3, 1});
  ItemQuery videos;
  videos.show = ItemQuery::Show::Videos;
  // Attached after the first selection, so it counts just the changes the filter causes.
  QSignalSpy changed(&view_, &ImageBrowserView::selectionIndexesChanged);
  view_.setQuery(videos);
  EXPECT_EQ(view_.shownItemIndexes(), (std::vector<std::size_t>{3}));
  // Only the shown part of the selection stays.
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{3}));
  EXPECT_GE(changed.count(), 1);
  // An item the filter leaves out can be neither selected nor revealed.
  view_.setSelectionIndexes({1, 3});
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{3}));
  view_.revealItemIndex(2);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{3}));

  view_.setQuery(ItemQuery{});
  view_.selectAll();
  // Every item and no header.
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // Revealing replaces the selection with the one item, makes it current and brings its cell into
  // the viewport.
  view_.revealItemIndex(1);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{1}));
  EXPECT_EQ(view_.currentIndex(), view_.modelIndexOfItem(1));
  const QRect cell = view_.visualRect(view_.modelIndexOfItem(1));
  EXPECT_TRUE(view_.viewport()->rect().contains(cell));
  EXPECT_EQ(view_.indexOfItemAtPoint(cell.center()), std::optional<std::size_t>(1));
  // On a header there is no item.
  EXPECT_EQ(view_.indexOfItemAtPoint(view_.visualRect(view_.model()->index(0, 0)).center()), std::nullopt);

  QSignalSpy clicked(&view_, &ImageBrowserView::cellWasDoubleClicked);
  // Emitted directly, so the check does not depend on mouse timing. The second one, on a header,
  // must not reach cellWasDoubleClicked.
  emit view_.doubleClicked(view_.modelIndexOfItem(4));
  emit view_.doubleClicked(view_.model()->index(0, 0));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).value<std::size_t>(), 4u);
}

// The counts the window shows follow the filter: every item unfiltered, only the shown ones else.
TEST_F(ASectionedGrid, CountsThePhotosAndVideosShown) {
  // The pointer is kept across setQuery, so the view has to refilter this same model rather than
  // install another.
  const auto* model = static_cast<const ImageItemListModel*>(view_.model());
  EXPECT_EQ(model->shownPhotoCount(), 4u);
  EXPECT_EQ(model->shownVideoCount(), 1u);
  ItemQuery videos;
  videos.show = ItemQuery::Show::Videos;
  view_.setQuery(videos);
  EXPECT_EQ(model->shownPhotoCount(), 0u);
  EXPECT_EQ(model->shownVideoCount(), 1u);
  ItemQuery photos;
  photos.show = ItemQuery::Show::Photos;
  view_.setQuery(photos);
  EXPECT_EQ(model->shownPhotoCount(), 4u);
  EXPECT_EQ(model->shownVideoCount(), 0u);
  view_.setQuery(ItemQuery{});
  EXPECT_EQ(model->shownPhotoCount(), 4u);
  EXPECT_EQ(model->shownVideoCount(), 1u);
}

TEST_F(ASectionedGrid, SelectsWithShiftAndAClickEveryItemBetweenInTheGridsOrder) {
  // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
  // view itself.
  auto click = [&](std::size_t item, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, modifiers,
                      view_.visualRect(view_.modelIndexOfItem(item)).center());
  };
  // From May's first photo to July's, over June's two and its header.
  click(2);
  click(1, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{1, 2, 3, 4}));
  click(0, Qt::ControlModifier);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // A click without modifiers replaces the whole selection.
  click(3);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{3}));
}

TEST_F(ASectionedGrid, StepsOverHeadersWithTheArrowKeys) {
  view_.setFocus();
  view_.revealItemIndex(2);
  // From row 1 the next row is June's header; the key goes on to row 3, item 4.
  QTest::keyClick(&view_, Qt::Key_Right);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{4}));
  // Item 4 is in the first column and June's two cells share a line, so one step down is July's
  // item 1.
  QTest::keyClick(&view_, Qt::Key_Down);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{1}));
  // End and Home go to the last and first items, not to the header row at the top.
  QTest::keyClick(&view_, Qt::Key_End);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{0}));
  QTest::keyClick(&view_, Qt::Key_Home);
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{2}));
}

TEST_F(ASectionedGrid, KeepsTheSelectionOnTheSameItemsWhenShownAgain) {
  view_.setSelectionIndexes({3, 0});
  view_.refreshBackup();
  // Indexes come back in ascending order, whatever order they were set in.
  EXPECT_EQ(view_.selectionIndexes(), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(view_.model()->rowCount(), 9);
}

TEST_F(ASectionedGrid, KeepsTheMonthAtTheTopReadableWhileScrolling) {
  view_.setZoomValue(1.0f);
  view_.resize(300, 400);
  QApplication::processEvents();
  // Without a scroll range the scroll bar would clamp the value set below to 0 and no header would
  // need to be held at the top.
  ASSERT_GT(view_.verticalScrollBar()->maximum(), 0);
  // Scrolled into June, June's header is painted at the top of the screen.
  const int juneItems = view_.gridLayout().rectOfRow(3).top();
  view_.verticalScrollBar()->setValue(juneItems + 40);
  QApplication::processEvents();
  // QImage equality compares formats too, so both sides are brought to ARGB32.
  const QImage shown = view_.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QRect strip(0, 0, view_.viewport()->width(), view_.gridLayout().headerHeight());
  QImage expected(strip.size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; the fill makes the expected picture depend on paintHeader
  // alone.
  expected.fill(Qt::transparent);
  {
    // The enclosing block ends the painter before `expected` is compared.
    QPainter painter(&expected);
    ThumbnailDelegate::paintHeader(&painter, strip, "June 2023", view_.font(), view_.palette());
  }
  EXPECT_EQ(shown.copy(strip), expected);
  // Further down, the screen shows June's cells, not a header.
  EXPECT_NE(shown.copy(strip.translated(0, strip.height() + 40)), expected);
}

}  // namespace
}  // namespace fotolode::ui
