/*
 * Checks zooming from the animation up to the whole window. The first tests drive the animation on
 * a bare object; the rest launch a window with a loaded backup and zoom it by pinch, wheel, keys,
 * slider and double-click. Each route must leave the window's zoom level, the grid's zoom value
 * and the slider in agreement. The fixture records each level the window announces, so tests can
 * check how the zoom got somewhere as well as where it ended. Animations are moved to chosen times
 * by hand where the machine's speed could otherwise change the result.
 */
#include <QAction>
#include <QMainWindow>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "WindowTestSupport.h"
#include "ui/KLVAdjustingValueAnimation.h"

namespace fotolode::ui::testing {
namespace {

// The value the animation writes at each progress, for start and final values that are 32-bit floats.
struct FrameCase {
  float start;
  float target;
};

// GoogleTest finds this by argument lookup and prints a failing case as its two values instead of
// raw bytes.
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.start << " to " << c.target;
}

class AnAdjustingValueAnimation : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AnAdjustingValueAnimation, MovesLinearlyAndEndsExactlyOnTheTarget) {
  QObject dial;
  dial.setProperty("level", GetParam().start);
  KLVAdjustingValueAnimation animation(&dial, "level", GetParam().target);
  // The start is not passed in: the animation has to read it from the property. Widening a float
  // to double is exact, so plain equality holds.
  EXPECT_EQ(animation.startValue(), static_cast<double>(GetParam().start));
  EXPECT_EQ(animation.duration(), 250);
  const double start = GetParam().start;
  const double target = GetParam().target;
  for (float p : {0.0f, 0.25f, 0.5f, 0.75f}) {
    animation.setCurrentProgress(p);
    // The sum is done in double and narrowed once at the end, and the animation must match it to
    // the last bit. From 0.3 to 1.0, a progress of 0.25 gives 0.475 and 0.5 gives 0.65.
    EXPECT_EQ(dial.property("level").toFloat(), static_cast<float>(start + (target - start) * p)) << p;
  }
  animation.setCurrentProgress(1.0f);
  // Compared with the target itself, not the formula: the last frame must not leave a rounding
  // error behind.
  EXPECT_EQ(dial.property("level").toFloat(), GetParam().target);
}

// Covers rising, falling, a start above 1.0, and a start equal to its target, where each frame
// must write the same value.
INSTANTIATE_TEST_SUITE_P(Table, AnAdjustingValueAnimation,
                         ::testing::Values(FrameCase{0.3f, 1.0f}, FrameCase{1.0f, 0.3f}, FrameCase{0.6f, 1.0f},
                                           FrameCase{1.15f, 0.3f}, FrameCase{0.1f, 1.0f}, FrameCase{0.7f, 0.7f}));

TEST(AnAdjustingValueAnimationRun, ReturnsAtOnceAndReachesTheTargetOnTheEventLoop) {
  QObject dial;
  dial.setProperty("level", 0.3f);
  KLVAdjustingValueAnimation animation(&dial, "level", 1.0);
  animation.startAnimation();
  EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
  // No events have been processed since the start, so the property cannot have reached the end
  // yet.
  EXPECT_LT(dial.property("level").toFloat(), 1.0f);
  ASSERT_TRUE(waitUntil([&] { return animation.state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(dial.property("level").toFloat(), 1.0f);
}

TEST(AnAdjustingValueAnimationRun, StopsWritingWhenItsObjectGoes) {
  auto dial = std::make_unique<QObject>();
  dial->setProperty("level", 0.3f);
  KLVAdjustingValueAnimation animation(dial.get(), "level", 1.0);
  animation.startAnimation();
  // The object dies in the middle of the run. The animation must notice this, since a later frame
  // written through the old pointer would touch freed memory, and it must still come to a stop.
  dial.reset();
  ASSERT_TRUE(waitUntil([&] { return animation.state() == QAbstractAnimation::Stopped; }));
}

class AZoomedGrid : public AWindow {
 protected:
  void launchWith(int photos) {
    // The backup is added before launch, so the window finds it in its library from the start.
    launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "iPhone", photos); });
    selectAndLoad(held.backup);
    ASSERT_EQ(browser()->backup(), held.backup);
    QCoreApplication::processEvents();
    // Connected last, so that levels begins empty and holds nothing from launching or loading.
    QObject::connect(&window(), &SMAppDelegate::zoomLevelChanged, [this] { levels.push_back(window().zoomLevel()); });
  }
  KLVImageBrowserView* browser() { return window().browser(); }
  QWidget* grid() { return browser()->viewport(); }
  QPoint centreOf(int row) { return browser()->visualRect(browser()->model()->index(row, 0)).center(); }
  void pinch(double magnification, QPoint at) {
    QPointF global = grid()->mapToGlobal(QPointF(at));
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(at),
                              QPointF(at), global, magnification, QPointF());
    // sendEvent delivers before it returns, so a test can check the zoom on the next line without
    // waiting.
    QCoreApplication::sendEvent(grid(), &event);
  }
  // As a person does it: a click, then the second press that makes it double, then its release.
  void doubleClick(int row = 0) {
    // Worked out anew on each call, because cells move whenever the zoom changes.
    QPoint at = centreOf(row);
    QTest::mouseClick(grid(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid(), Qt::LeftButton, {}, at);
  }
  bool animationDone() {
    // False while no animation has been made, so a wait on this cannot succeed before a
    // double-click has started one.
    return window().zoomAnimation() && window().zoomAnimation()->state() == QAbstractAnimation::Stopped;
  }
  int sliderFor(float zoom) {
    // A zoom beyond the slider's range is expected at its maximum. Rounding matters because a
    // float product can fall just short of the whole number, and a cast alone would then lose a
    // step.
    return std::min(window().zoomSlider()->maximum(),
                    static_cast<int>(std::lround(zoom * SMAppDelegate::kSliderSteps)));
  }

  HeldBackup held{};
  std::vector<float> levels;
};

struct PinchCase {
  const char* name;
  float zoom;
  double magnification;
  float expected;
};

class APinch : public AZoomedGrid, public ::testing::WithParamInterface<PinchCase> {};

TEST_P(APinch, ChangesTheZoomWithinItsLimits) {
  launchWith(4);
  window().setZoomLevel(GetParam().zoom);
  // Shows that the window's level has reached the grid, which the pinch then starts from.
  ASSERT_EQ(browser()->zoomValue(), GetParam().zoom);
  // The spy is made, and levels cleared, only after the starting zoom is set, so that both count
  // the pinch alone.
  QSignalSpy changes(browser(), &ImageBrowserView::zoomValueChanged);
  levels.clear();
  pinch(GetParam().magnification, centreOf(0));
  EXPECT_EQ(browser()->zoomValue(), GetParam().expected);
  EXPECT_EQ(window().zoomLevel(), GetParam().expected);
  EXPECT_EQ(window().zoomSlider()->value(), sliderFor(GetParam().expected));
  // One change, carried over once: the value coming back ends there.
  const bool changed = GetParam().expected != GetParam().zoom;
  EXPECT_EQ(changes.count(), changed ? 1 : 0);
  EXPECT_EQ(levels.size(), changed ? 1u : 0u);
}

// The magnification is added to the zoom: 0.5 and 0.2 give 0.7. The top limits where a pinch may
// start, not where it ends: from 0.95 it reaches 1.15, but from 1.0 or 1.15 it goes no further
// out. The floor limits the result: 0.15 less 0.1 stops at 0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, APinch,
    ::testing::Values(PinchCase{"OutFromHalf", 0.5f, 0.2, 0.7f}, PinchCase{"OutAtTheTop", 1.0f, 0.2, 1.0f},
                      PinchCase{"OutPastTheTop", 0.95f, 0.2, 1.15f}, PinchCase{"OutAboveTheTop", 1.15f, 0.2, 1.15f},
                      PinchCase{"InToTheFloor", 0.15f, -0.1, 0.1f}, PinchCase{"InAtTheFloor", 0.1f, -0.05, 0.1f},
                      PinchCase{"InFromTheTop", 1.0f, -0.55, 0.45f}, PinchCase{"Still", 0.5f, 0.0, 0.5f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AZoomedGrid, ControlAndTheWheelZoomAsAPinchDoes) {
  launchWith(4);
  auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
    QPointF at = centreOf(0);
    // Qt counts wheel turns in eighths of a degree, and 120 is one notch of a common mouse. Each
    // notch is expected to change the zoom by 0.1.
    QWheelEvent event(at, grid()->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid(), &event);
  };
  wheel(1, Qt::ControlModifier);
  // Adding the double 0.1 to a float works in double, then narrows, so the expected value is
  // rounded once, as exact comparison needs.
  EXPECT_EQ(window().zoomLevel(), static_cast<float>(0.3f + 0.1));
  wheel(-2, Qt::ControlModifier);
  EXPECT_EQ(window().zoomLevel(), 0.2f);
  wheel(-5, Qt::ControlModifier);
  // Five notches down from 0.2 would give -0.3, so the floor of 0.1 holds.
  EXPECT_EQ(window().zoomLevel(), 0.1f);
  // Without Control the wheel scrolls.
  wheel(3, {});
  EXPECT_EQ(window().zoomLevel(), 0.1f);
}

TEST_F(AZoomedGrid, ZoomKeysZoomAsAPinchDoes) {
  launchWith(4);
  QTest::keyClick(window().window(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(window().zoomLevel(), static_cast<float>(0.3f + 0.1));
  window().setZoomLevel(0.95f);
  window().action("actionZoomIn")->trigger();
  // One step from 0.95 may pass 1.0 and reach 1.05. The next step starts above 1.0 and must change
  // nothing.
  EXPECT_EQ(window().zoomLevel(), static_cast<float>(0.95f + 0.1));
  window().action("actionZoomIn")->trigger();
  EXPECT_EQ(window().zoomLevel(), static_cast<float>(0.95f + 0.1));
  window().setZoomLevel(0.15f);
  QTest::keyClick(window().window(), Qt::Key_Minus, Qt::ControlModifier);
  // 0.15 less a step of 0.1 would be 0.05, below the floor.
  EXPECT_EQ(window().zoomLevel(), 0.1f);
}

struct ToggleCase {
  const char* name;
  float zoom;
  float target;
};

class ADoubleClick : public AZoomedGrid, public ::testing::WithParamInterface<ToggleCase> {};

// Below 1.0 a double-click heads for 1.0; at 1.0 or above it heads back to 0.3.
TEST_P(ADoubleClick, AnimatesToTheOtherEndOfTheZoom) {
  launchWith(4);
  window().setZoomLevel(GetParam().zoom);
  // Drops the change made by setting the starting zoom, which would otherwise stand first in the
  // recorded path.
  levels.clear();
  doubleClick(1);
  ASSERT_NE(window().zoomAnimation(), nullptr);
  EXPECT_EQ(window().zoomAnimation()->targetValue(), static_cast<double>(GetParam().target));
  // Returned at once: the zoom moves on the event loop.
  EXPECT_NE(window().zoomLevel(), GetParam().target);
  // Frames at a quarter, a half and three quarters, however slowly the machine turns its event
  // loop: the test, not the clock, says how far the animation has come. No frame has come from the
  // clock yet, so these go forward.
  KLVAdjustingValueAnimation* running = window().zoomAnimation();
  for (int quarter = 1; quarter <= 3; ++quarter) {
    // Whole-number division: for a duration of 250 the times are 62, 125 and 187, all short of the
    // end, so the animation is left running and finishes by the clock.
    running->setCurrentTime(KLVAdjustingValueAnimation::kDurationMilliseconds * quarter / 4);
  }
  ASSERT_TRUE(waitUntil([&] { return animationDone(); }));
  EXPECT_EQ(window().zoomLevel(), GetParam().target);
  EXPECT_EQ(browser()->zoomValue(), GetParam().target);
  // The three frames set by hand account for three levels, so this does not depend on how many the
  // clock adds.
  ASSERT_GT(levels.size(), 2u);
  // Going up, the levels must never fall. Going down, the same check is made on the reversed list.
  if (GetParam().target > GetParam().zoom) EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
  else EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));
}

INSTANTIATE_TEST_SUITE_P(Table, ADoubleClick,
                         ::testing::Values(ToggleCase{"FromTheFirstZoom", 0.3f, 1.0f},
                                           ToggleCase{"FromTheTop", 1.0f, 0.3f},
                                           ToggleCase{"FromBelowTheTop", 0.6f, 1.0f},
                                           ToggleCase{"FromAboveTheTop", 1.15f, 0.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AZoomedGrid, DoubleClickTwiceGoesThereAndBack) {
  launchWith(4);
  doubleClick();
  ASSERT_TRUE(waitUntil([&] { return animationDone(); }));
  EXPECT_EQ(window().zoomLevel(), 1.0f);
  doubleClick(2);
  ASSERT_TRUE(waitUntil([&] { return animationDone(); }));
  // The way back ends at 0.3, the zoom a newly launched window has.
  EXPECT_EQ(window().zoomLevel(), 0.3f);
}

// passed lies between the start and the halfway point, so being beyond it proves that the first
// animation has moved.
struct InterruptCase {
  const char* name;
  float from;
  // The zoom passed when the second double-click comes.
  float passed;
};

class ADoubleClickDuringAnAnimation : public AZoomedGrid, public ::testing::WithParamInterface<InterruptCase> {};

// It stops the running one where it is and goes up from there, whichever way it was going.
TEST_P(ADoubleClickDuringAnAnimation, StartsFromWhereTheZoomIs) {
  launchWith(4);
  window().setZoomLevel(GetParam().from);
  doubleClick();
  const bool down = GetParam().from >= 1.0f;
  // Half way, put there by the test rather than waited for, so that a slow machine cannot let the
  // animation end before the second double-click.
  KLVAdjustingValueAnimation* first = window().zoomAnimation();
  // Halfway between 1.0 and 0.3 is 0.65 in both directions: below the 0.7 of the way down, above
  // the 0.6 of the way up.
  first->setCurrentTime(KLVAdjustingValueAnimation::kDurationMilliseconds / 2);
  ASSERT_TRUE(down ? window().zoomLevel() < GetParam().passed : window().zoomLevel() > GetParam().passed);
  ASSERT_EQ(first->state(), QAbstractAnimation::Running);
  // Forgets the first animation's levels, so that whatever is recorded from here on belongs to the
  // second.
  levels.clear();
  doubleClick();
  // Asked for again, since the second double-click is expected to have put a new animation in
  // place of the first.
  const KLVAdjustingValueAnimation* second = window().zoomAnimation();
  EXPECT_EQ(second->targetValue(), 1.0);
  // A start strictly between both ends shows that it set off from the halted zoom and did not jump
  // to either end first.
  EXPECT_GT(second->startValue(), 0.3);
  EXPECT_LT(second->startValue(), 1.0);
  ASSERT_TRUE(waitUntil([&] { return animationDone(); }));
  EXPECT_EQ(window().zoomLevel(), 1.0f);
  // Only the new animation wrote since: from its start, rising.
  ASSERT_FALSE(levels.empty());
  // A lower level here would mean that the first animation had still written after it was
  // replaced.
  EXPECT_GE(levels.front(), static_cast<float>(second->startValue()));
  EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, ADoubleClickDuringAnAnimation,
                         ::testing::Values(InterruptCase{"OnTheWayDown", 1.0f, 0.7f},
                                           InterruptCase{"OnTheWayUp", 0.3f, 0.6f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AZoomedGrid, SliderAndGridFollowTheZoomLevel) {
  launchWith(4);
  QSignalSpy gridChanges(browser(), &ImageBrowserView::zoomValueChanged);
  window().zoomSlider()->setValue(450);
  EXPECT_EQ(window().zoomLevel(), 0.45f);
  EXPECT_EQ(browser()->zoomValue(), 0.45f);
  // A single entry shows that the slider, the window and the grid do not pass the change round
  // among themselves again.
  EXPECT_EQ(levels, std::vector<float>{0.45f});
  EXPECT_EQ(gridChanges.count(), 1);
  pinch(0.25, centreOf(0));
  // The other direction: 0.45 and 0.25 make 0.7, which the slider shows as 700.
  EXPECT_EQ(window().zoomSlider()->value(), 700);
}

// The photo under the pointer of a pinch stays at the pointer's height; with no pointer, the first
// selected photo on screen stays at its height. (Across, the grid reflows into another number of
// columns, so a photo may change its column.)
TEST_F(AZoomedGrid, KeepsThePhotoBeingLookedAtInPlace) {
  launchWith(300);
  window().window()->resize(900, 700);
  QCoreApplication::processEvents();
  QScrollBar* bar = browser()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Starting in the middle leaves room to scroll either way, so the grid is not stopped by an end
  // of its range while it keeps the photo in place.
  bar->setValue(bar->maximum() / 2);
  QCoreApplication::processEvents();

  const QRect screen = grid()->rect();
  const QPoint pointer = screen.center() + QPoint(37, 11);
  auto under = browser()->indexOfItemAtPoint(pointer);
  // A point in a gap between cells has no photo, and the rest of the test would have nothing to
  // follow.
  ASSERT_TRUE(under.has_value());
  pinch(0.3, pointer);
  ASSERT_EQ(browser()->zoomValue(), 0.6f);
  // The row number still names the same photo after the grid reflows; only its rectangle has to be
  // asked for again.
  QRect pinched = browser()->visualRect(browser()->model()->index(static_cast<int>(*under), 0));
  EXPECT_LE(pinched.top(), pointer.y());
  EXPECT_GE(pinched.bottom(), pointer.y());
  EXPECT_TRUE(screen.intersects(pinched));

  QPoint selectedPlace = screen.center() + QPoint(-60, 40);
  auto selected = browser()->indexOfItemAtPoint(selectedPlace);
  ASSERT_TRUE(selected.has_value());
  browser()->setSelectionIndexes({*selected});
  QRect before = browser()->visualRect(browser()->model()->index(static_cast<int>(*selected), 0));
  // Moves the zoom from 0.6 down to 0.25 with no pointer position to go by, so the selection has
  // to serve as the anchor.
  window().zoomSlider()->setValue(250);
  QRect after = browser()->visualRect(browser()->model()->index(static_cast<int>(*selected), 0));
  // The anchor is the first selected photo on screen, so this photo must have been wholly visible
  // before the change.
  ASSERT_TRUE(screen.contains(before));
  EXPECT_TRUE(screen.contains(after.center()));
  // Centres are compared because the cell itself shrinks, so its top and bottom must move. Two
  // pixels are allowed for rounding.
  EXPECT_NEAR(after.center().y(), before.center().y(), 2);
}

}  // namespace
}  // namespace fotolode::ui::testing
