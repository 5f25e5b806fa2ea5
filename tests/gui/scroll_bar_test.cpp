/*
 * Drives a vertical ScrollBar in a test window with simulated mouse messages and timer ticks, then
 * checks its position, the part it holds and painted pixels. Each test sets range and position and
 * calls paint so the parts get their layout. It then presses inside an arrow, the track or the
 * thumb. Holding repeats once per tick, and the fixture's release lifts the button and then runs
 * 40 ticks. The layout numbers follow from the fixture's 200-pixel height: two 16-pixel arrows
 * leave a 168-pixel track.
 */
#include "gui/scroll_bar.h"

#include <gtest/gtest.h>

#include "tests/support/gui_harness.h"

namespace {

using test::ToolkitWindow;

constexpr COLORREF PressedTrack = RGB(200, 0, 0);

// A vertical bar 16 x 200 at (20, 10): arrows 16 long, track 168.
class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar = new ScrollBar(20, 10, 16, 200);
        // Both track ends share one grey, so the red pressed colour set next stands apart from it
        // in pixel checks.
        bar->trackStart = bar->trackEnd = RGB(230, 230, 230);
        bar->pressedTrack = PressedTrack;
        addWidget(bar, host.window);
        host.ticks(40);
    }
    void press(int x, int y) { host.mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    void release(int x, int y) {
        host.mouse(WM_LBUTTONUP, x, y);
        host.ticks(40);
    }

    ToolkitWindow host{200, 240, false};
    ScrollBar* bar = nullptr;
};

TEST_F(ScrollBarTest, PositionSetterKeepsTheRange) {
    bar->range = 10;
    const struct {
        int asked;
        bool taken;
        int position;
    } cases[] = {{5, true, 5}, {9, true, 9}, {0, false, 0}, {-4, false, 0}, {10, false, 9}, {99, false, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(bar->setPosition(c.asked), c.taken) << c.asked;
        EXPECT_EQ(bar->position, c.position);
    }
}

TEST_F(ScrollBarTest, HoldingAnArrowStepsOncePerTick) {
    bar->range = 100;
    bar->setPosition(50);
    bar->paint();
    // x 28 lies inside the bar's columns 20..36, and y 15 lies inside the first arrow's 16 rows
    // from y 10. The press itself already steps once, from 50 to 49.
    press(28, 15);  // first arrow
    EXPECT_EQ(bar->position, 49);
    EXPECT_EQ(bar->activePart, PartFirstArrow);
    host.ticks(3);
    EXPECT_EQ(bar->position, 46);
    // Leaving the arrow stops the repeat, coming back resumes it.
    host.mouse(WM_MOUSEMOVE, 28, 100, MK_LBUTTON);
    host.ticks(3);
    EXPECT_EQ(bar->position, 46);
    host.mouse(WM_MOUSEMOVE, 28, 15, MK_LBUTTON);
    host.ticks(1);
    EXPECT_EQ(bar->position, 45);
    release(28, 15);
    EXPECT_EQ(bar->activePart, PartNone);
    EXPECT_EQ(bar->position, 45);

    // y 205 falls in the second arrow, the last 16 rows before 210. A hundred steps from 45 would
    // pass the range, so position stops at 99.
    press(28, 205);  // second arrow
    host.ticks(100);
    EXPECT_EQ(bar->position, 99);  // stops at range - 1
    release(28, 205);
}

TEST_F(ScrollBarTest, HoldingTheTrackStepsAHundredthOfTheRange) {
    const struct {
        int range;
        int step;
    } cases[] = {{1000, 10}, {50, 1}, {101, 1}, {250, 2}};
    for (const auto& c : cases) {
        bar->range = c.range;
        bar->setPosition(0);
        bar->paint();
        press(28, 190);  // the track after the thumb
        EXPECT_EQ(bar->activePart, PartTrackAfter);
        EXPECT_EQ(bar->position, 0);  // no step on the press itself
        host.ticks(2);
        EXPECT_EQ(bar->position, 2 * c.step) << c.range;
        EXPECT_EQ(host.pixel(28, 150), PressedTrack);
        release(28, 190);
        EXPECT_NE(host.pixel(28, 150), PressedTrack);
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbStopsAtTheEnds) {
    bar->range = 20;
    bar->setPosition(0);
    bar->paint();
    const int thumbY = bar->thumb->y;
    press(28, thumbY + 2);
    EXPECT_EQ(bar->activePart, PartThumb);
    // grabOffset keeps where inside the thumb the press landed, so the drag formula below places
    // the thumb by that grab point rather than by its top.
    EXPECT_EQ(bar->grabOffset, 2);
    host.mouse(WM_MOUSEMOVE, 28, 400, MK_LBUTTON);
    EXPECT_EQ(bar->position, 19);
    host.mouse(WM_MOUSEMOVE, 28, -200, MK_LBUTTON);
    EXPECT_EQ(bar->position, 0);
    // (pointer - grab - bar top - arrow) * range / free length
    const ScrollBar::Layout parts = bar->layout();
    const int free = 200 - 2 * parts.arrowSide - parts.thumbLength;
    host.mouse(WM_MOUSEMOVE, 28, 10 + parts.arrowSide + 2 + free / 2, MK_LBUTTON);
    EXPECT_EQ(bar->position, 10);
    release(28, 100);
}

TEST_F(ScrollBarTest, ThumbHasAMinimumAndMeetsTheSecondArrowAtTheEnd) {
    bar->range = 1000;
    bar->setPosition(999);
    const ScrollBar::Layout parts = bar->layout();
    EXPECT_EQ(parts.arrowSide, 16);
    // 8 is the thumb's floor, since 1000 positions leave far less than a pixel each. At the last
    // position the thumb ends at 194, the second arrow's top.
    EXPECT_EQ(parts.thumbLength, 8);
    EXPECT_EQ(parts.thumbStart + parts.thumbLength, 10 + 200 - 16);
    bar->range = 2;
    bar->setPosition(0);
    EXPECT_EQ(bar->layout().thumbLength, 168 / 2 - 1);
    EXPECT_EQ(bar->layout().thumbStart, 10 + 16);
}

TEST_F(ScrollBarTest, HorizontalBarsUseTheXAxis) {
    bar->orientation = ScrollHorizontal;
    bar->setBounds(10, 220, 180, 16);
    bar->range = 10;
    bar->setPosition(5);
    bar->paint();
    EXPECT_EQ(bar->firstArrow->height, 16);
    EXPECT_EQ(bar->secondArrow->x, 10 + 180 - 16);
    press(185, 228);
    EXPECT_EQ(bar->position, 6);
    release(185, 228);
}

TEST_F(ScrollBarTest, ReleaseReportsAndClearsTheHeldPart) {
    bar->range = 10;
    bar->paint();
    press(28, 15);
    host.mouse(WM_MOUSEMOVE, 150, 15, MK_LBUTTON);  // outside the bar
    EXPECT_EQ(bar->activePart, PartNone);
    // Once the pointer has left the bar nothing is held, so a direct button-up returns 0.
    EXPECT_EQ(bar->onMouse(WM_LBUTTONUP, 0, test::point(150, 15)), 0);
    press(28, 15);
    EXPECT_EQ(bar->onMouse(WM_LBUTTONUP, 0, test::point(150, 15)), 1);  // the part was still held
    EXPECT_FALSE(bar->pressed);
    EXPECT_FALSE(bar->firstArrow->pressedLook);
}

}  // namespace
