/*
 * Tests the source list widget against a small in-memory tree that acts as both its data source
 * and its delegate. Tests change a row's flags, then reload or repaint, and read back the
 * selection, the animation state and the tracking areas, which are brought up to date by drawing.
 * The last group calls the spinner's static geometry and colour functions directly, without a
 * widget. Items are plain addresses into the source's vectors, so those must not be resized while
 * the list is in use.
 */
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPainter>
#include <QTest>

#include "ui/KLVSourceList.h"

namespace fotolode::ui {
namespace {

// Two groups of plain items; each item may be processing or carry a right-side icon.
struct Row {
  std::string title;
  bool processing = false;
  bool icon = false;
};

class ListSource : public KLVSourceListDataSource, public KLVSourceListDelegate {
 public:
  std::vector<std::string> groups{"GROUP A", "GROUP B"};
  // The visible rows come out as GROUP A, a1, a2, GROUP B, b1, numbered 0 to 4. The tests' row
  // numbers depend on this.
  std::vector<std::vector<Row>> rows{{{"a1"}, {"a2"}}, {{"b1"}}};
  // When false, the icon question gets no answer at all, which differs from answering that there
  // is no icon.
  bool answersRightSideIcon = true;
  std::vector<qulonglong> clicks;

  Row& row(int group, int index) { return rows[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)]; }

  // A null item stands for the root, whose children are the groups. Rows have no children.
  std::size_t sourceListNumberOfChildrenOfItem(SourceListView&, SourceListItem item) override {
    if (!item) return groups.size();
    if (auto* group = groupIndex(item)) return rows[*group].size();
    return 0;
  }
  // The group index is dereferenced unchecked, so only the root or a group may be passed as the
  // parent.
  SourceListItem sourceListChildOfItem(SourceListView&, std::size_t index, SourceListItem item) override {
    if (!item) return &groups[index];
    return &rows[*groupIndex(item)][index];
  }
  QString sourceListObjectValueForItem(SourceListView&, SourceListItem item) override {
    if (auto* group = groupIndex(item)) return QString::fromStdString(groups[*group]);
    return QString::fromStdString(static_cast<Row*>(item)->title);
  }
  void sourceListSetObjectValueForItem(SourceListView&, const QString&, SourceListItem) override {}
  bool sourceListIsItemExpandable(SourceListView&, SourceListItem item) override { return groupIndex(item) != nullptr; }
  // The group check comes first because a group item points to a string, and casting it to a row
  // would read the wrong type.
  std::optional<bool> sourceListItemIsProcessing(KLVSourceList&, SourceListItem item) override {
    return !groupIndex(item) && static_cast<Row*>(item)->processing;
  }
  std::optional<bool> sourceListItemHasRightSideIcon(KLVSourceList&, SourceListItem item) override {
    if (!answersRightSideIcon) return std::nullopt;
    return !groupIndex(item) && static_cast<Row*>(item)->icon;
  }
  QPixmap sourceListRightSideIconForItem(KLVSourceList&, SourceListItem) override { return pixmap(Qt::red); }
  QPixmap sourceListRightSideHoveringIconForItem(KLVSourceList&, SourceListItem) override { return pixmap(Qt::blue); }
  void sourceListRightSideIconWasClicked(const SourceListNotification& notification) override {
    clicks.push_back(notification.userInfo.value(QStringLiteral("row")).toULongLong());
  }

 private:
  // Tells groups from rows by address, returning null for a row. The result points to a member
  // that the next successful lookup overwrites, so it has to be used at once.
  std::size_t* groupIndex(SourceListItem item) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (item == &groups[i]) {
        index_ = i;
        return &index_;
      }
    }
    return nullptr;
  }
  static QPixmap pixmap(Qt::GlobalColor colour) {
    QPixmap image(18, 18);
    image.fill(colour);
    return image;
  }
  std::size_t index_ = 0;
};

class AKLVSourceList : public ::testing::Test {
 protected:
  AKLVSourceList() {
    list.resize(240, 200);
    list.setDelegate(&source);
    list.setDataSource(&source);
    list.show();
    QCoreApplication::processEvents();
  }

  // repaint() draws before it returns, whereas update() would only schedule it, so the state can
  // be checked on the next line.
  void draw() { list.viewport()->repaint(); }
  // Whoever changes an item's processing state reloads its row.
  void setProcessing(int group, int index, bool processing) {
    source.row(group, index).processing = processing;
    list.reloadItem(&source.row(group, index));
  }
  int rowOf(int group, int index) { return list.rowForItem(&source.row(group, index)); }

  // Declared before the list, which holds pointers to it, so that the list is destroyed first.
  ListSource source;
  KLVSourceList list;
};

TEST_F(AKLVSourceList, CountsGroupHeadersAsRowsThatCannotBeSelected) {
  ASSERT_EQ(list.numberOfRows(), 5);
  EXPECT_TRUE(list.isGroupItem(list.itemAtRow(0)));
  EXPECT_EQ(list.itemAtRow(1), &source.row(0, 0));
  list.selectRowIndexes({0}, false);
  EXPECT_EQ(list.selectedRow(), -1);
  list.selectRowIndexes({4}, false);
  EXPECT_EQ(list.selectedRow(), 4);
}

TEST_F(AKLVSourceList, ArrowKeysStepOverGroupHeaders) {
  list.setFocus();
  list.selectRowIndexes({2}, false);
  // Row 3 is the second group's heading, so the key goes from row 2 straight to 4, and Up goes
  // back the same way.
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.selectedRow(), 4);
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(list.selectedRow(), 2);
}

TEST_F(AKLVSourceList, StartsTheTimerWhenARowStartsProcessingAndStopsItWithTheLastOne) {
  EXPECT_FALSE(list.isAnimating());
  setProcessing(0, 0, true);
  setProcessing(1, 0, true);
  draw();
  EXPECT_TRUE(list.isAnimating());
  EXPECT_EQ(list.animatingRows().size(), 2u);

  // The ticks are made by hand with no event loop running between them, so the timer cannot add
  // its own and the sum is exact.
  list.animateWithTimer();
  list.animateWithTimer();
  EXPECT_DOUBLE_EQ(list.spinState(), 1.0 + 0.05 + 0.05);

  setProcessing(0, 0, false);
  EXPECT_TRUE(list.isAnimating());
  setProcessing(1, 0, false);
  EXPECT_FALSE(list.isAnimating());
  EXPECT_TRUE(list.animatingRows().empty());
  // The next spinner starts with its brightest spoke pointing up.
  EXPECT_EQ(list.spinState(), 1.0);
}

TEST_F(AKLVSourceList, TurnsOnItsOwnTimerAndLosesTheSpinnerWithinATickOfTheLoadsEnd) {
  setProcessing(0, 0, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.spinState() > 1.1; }, 2000));
  // The flag is changed without reloading the row, so the timer's own tick has to notice that the
  // load ended.
  source.row(0, 0).processing = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isAnimating(); }, 2000));
}

TEST_F(AKLVSourceList, GivesProcessingRowsTheBadgeRoomEvenWithoutTheRightSideIconQuestion) {
  source.answersRightSideIcon = false;
  setProcessing(0, 1, true);
  // Room for the badge follows from the processing flag alone. An idle row and a group heading get
  // none.
  EXPECT_EQ(list.badgeSizeForRow(rowOf(0, 1)), QSize(18, 18));
  EXPECT_EQ(list.badgeSizeForRow(rowOf(0, 0)), QSize(0, 0));
  EXPECT_EQ(list.badgeSizeForRow(0), QSize(0, 0));
  // The spinner asks the right-side icon question first: no answer, no spinner.
  draw();
  EXPECT_FALSE(list.isAnimating());
}

TEST_F(AKLVSourceList, TracksTheRightSideIconAndPostsItsClickWithoutSelecting) {
  source.row(0, 1).icon = true;
  int row = rowOf(0, 1);
  draw();
  ASSERT_EQ(list.trackingAreas().count(row), 1u);
  QRect area = list.trackingAreas().at(row);
  EXPECT_EQ(area, KLVSourceList::rightSideIconRect(list.rectOfRow(row)));
  EXPECT_EQ(list.hoveredRow(), KLVSourceList::kNoRow);

  // The hover has to be set before the click. The click then reports row 2 to the delegate and
  // leaves the selection empty.
  QTest::mouseMove(list.viewport(), area.center());
  EXPECT_EQ(list.hoveredRow(), static_cast<std::uint64_t>(row));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, area.center());
  EXPECT_EQ(source.clicks, std::vector<qulonglong>{static_cast<qulonglong>(row)});
  EXPECT_EQ(list.selectedRow(), -1);

  QTest::mouseMove(list.viewport(), list.rectOfRow(rowOf(1, 0)).center());
  EXPECT_EQ(list.hoveredRow(), KLVSourceList::kNoRow);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rectOfRow(rowOf(1, 0)).center());
  EXPECT_EQ(list.selectedRow(), rowOf(1, 0));
}

TEST_F(AKLVSourceList, DropsTheTrackingAreaOfARowThatLostItsIcon) {
  source.row(0, 1).icon = true;
  draw();
  ASSERT_EQ(list.trackingAreas().size(), 1u);
  // No reload here either: the next drawing alone must remove the stale area, or clicks there
  // would still count as icon clicks.
  source.row(0, 1).icon = false;
  draw();
  EXPECT_TRUE(list.trackingAreas().empty());
}

TEST_F(AKLVSourceList, ShowsOnlyTheSpinnerOnAProcessingRowWithAnIcon) {
  source.row(0, 1).icon = true;
  // Processing takes precedence over the icon, so the row has no clickable area until its load
  // ends.
  setProcessing(0, 1, true);
  draw();
  EXPECT_TRUE(list.isAnimating());
  EXPECT_TRUE(list.trackingAreas().empty());
}

// The spinner's figures.

TEST(TheSpinner, RestsWithItsBrightestSpokePointingUp) {
  EXPECT_EQ(KLVSourceList::spinnerOffset(1.0), 12);
  QRectF row(0, 40, 200, 20);
  auto spokes = KLVSourceList::spinnerSpokes(row, 1.0);
  // The centre is 17 in from the right edge and 10 up from the bottom, here (183, 50). The first
  // spoke runs from y 45.68 to 42.32, and smaller y is higher on the screen.
  double cx = 200 - 17, cy = 40 + 20 - 10;
  EXPECT_NEAR(spokes[0].from.x(), cx, 1e-5);
  EXPECT_NEAR(spokes[0].from.y(), cy - 4.32, 1e-5);
  EXPECT_NEAR(spokes[0].to.y(), cy - 7.68, 1e-5);
  // The next spoke trails 30 degrees counter-clockwise on the screen: up and to the left.
  EXPECT_LT(spokes[1].to.x(), cx);
  EXPECT_LT(spokes[1].to.y(), cy);
}

TEST(TheSpinner, FadesItsSpokesByTheSquareRootOfTheirPlace) {
  // The values follow 1 - sqrt(k) / 4 for spoke k: spoke 4 gives 0.5, spoke 9 gives 0.25 and spoke
  // 11 about 0.1708.
  const double expected[12] = {1.0, 0.75, 0.6464, 0.5670, 0.5, 0.4410, 0.3876, 0.3386, 0.2929, 0.25, 0.2094, 0.1708};
  auto spokes = KLVSourceList::spinnerSpokes(QRectF(0, 0, 100, 20), 1.0);
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(spokes[k].alpha, expected[k], 5e-5) << k;
}

TEST(TheSpinner, AdvancesOneSpokeOnThreeTicksOutOfFive) {
  double state = 1.0;
  std::vector<int> offsets;
  for (int tick = 0; tick < 20; ++tick) {
    state += 0.05;
    offsets.push_back(KLVSourceList::spinnerOffset(state));
  }
  // The offsets match twelve times the state, rounded: 1.05 gives 12.6 and so 13, 1.10 gives 13.2
  // and stays at 13, 1.15 gives 13.8 and so 14. From the resting 12, the steps fall on ticks one,
  // three and five.
  EXPECT_EQ((std::vector<int>{13, 13, 14, 14, 15}), std::vector<int>(offsets.begin(), offsets.begin() + 5));
  // One turn, twelve spokes, in twenty ticks of 0.05 s.
  EXPECT_EQ(offsets.back(), 24);
}

TEST(TheSpinner, IsWhiteOnlyOnTheSelectedRowOfTheActiveApplication) {
  EXPECT_EQ(KLVSourceList::spinnerGrey(true, true), 1.0);
  // A grey of 0.2 elsewhere, whether it is worked out in float or in double.
  EXPECT_NEAR(KLVSourceList::spinnerGrey(true, false), 0.2, 1e-6);
  EXPECT_NEAR(KLVSourceList::spinnerGrey(false, true), 0.2, 1e-6);
}

}  // namespace
}  // namespace fotolode::ui
