/*
 * Tests the base Widget's setBounds and hitTest through PlainWidget, whose overrides do nothing,
 * so only base behaviour is measured. Each bounds case runs with notify on and off. It compares
 * the resulting rectangle, the return value and the callback messages logged in order.
 */
#include "gui/widget.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/gui_harness.h"

namespace {

// A widget with the base behaviour only.
class PlainWidget : public Widget {
public:
    PlainWidget() {
        x = 10;
        y = 20;
        width = 30;
        height = 40;
        // These 4 x 8 minimums are what the clamping cases test against.
        minWidth = 4;
        minHeight = 8;
        visible = true;
    }
    LRESULT onMouse(UINT, WPARAM, LPARAM) override { return 0; }
    bool onKey(UINT, WPARAM, LPARAM) override { return false; }
    bool onTick() override { return false; }
    bool paint() override { return visible; }
};

struct BoundsCase {
    const char* name;
    int x, y, width, height;
    RECT expected;  // left, top, width, height
    bool changed;
    std::vector<UINT> callbacks;
};

// KeepValue and -1 both leave a value unchanged, and a width or height below the minimum is raised
// to it. A size change reports WM_SIZE before a move reports WM_MOVE. A rectangle equal to the
// current one returns false and calls nothing back.
const BoundsCase boundsCases[] = {
    {"keep everything", KeepValue, KeepValue, KeepValue, KeepValue, {10, 20, 30, 40}, false, {}},
    {"move only with -1 size", 50, 60, -1, -1, {50, 60, 30, 40}, true, {WM_MOVE}},
    {"width clamped to minimum", KeepValue, KeepValue, 2, KeepValue, {10, 20, 4, 40}, true, {WM_SIZE}},
    {"height clamped to minimum", KeepValue, KeepValue, KeepValue, 1, {10, 20, 30, 8}, true, {WM_SIZE}},
    {"resize and move", 0, 0, 100, 50, {0, 0, 100, 50}, true, {WM_SIZE, WM_MOVE}},
    {"same rectangle", 10, 20, 30, 40, {10, 20, 30, 40}, false, {}},
    {"size below minimum equal to old", KeepValue, KeepValue, 30, 40, {10, 20, 30, 40}, false, {}},
};

TEST(WidgetBounds, FollowTheMarkersAndMinimumsAndReportChanges) {
    for (const BoundsCase& c : boundsCases) {
        SCOPED_TRACE(c.name);
        for (bool notify : {true, false}) {
            test::CallbackLog log;
            PlainWidget widget;
            widget.callback = test::CallbackLog::callback;
            widget.notify = notify;
            EXPECT_EQ(widget.setBounds(c.x, c.y, c.width, c.height), c.changed);
            EXPECT_EQ(widget.x, c.expected.left);
            EXPECT_EQ(widget.y, c.expected.top);
            EXPECT_EQ(widget.width, c.expected.right);
            EXPECT_EQ(widget.height, c.expected.bottom);
            // A widget with notify off never calls back.
            EXPECT_EQ(log.messages(), notify ? c.callbacks : std::vector<UINT>{});
        }
    }
}

TEST(WidgetBounds, ReportsTheClampedSize) {
    test::CallbackLog log;
    PlainWidget widget;
    widget.callback = test::CallbackLog::callback;
    widget.notify = true;
    widget.setBounds(KeepValue, KeepValue, 1, 2);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].message, WM_SIZE);
    // The WM_SIZE lParam carries the clamped 4 x 8, width in the low word and height in the high
    // word, not the 1 x 2 asked for.
    EXPECT_EQ(log.calls[0].lParam, MAKELPARAM(4, 8));
}

TEST(WidgetHitTest, IncludesBothEdges) {
    PlainWidget widget;  // 10, 20, 30 x 40
    // The widget covers x 10..40 and y 20..60 inclusive. x + width and y + height still hit, and
    // one pixel past either edge misses.
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{10, 20, true}, {40, 60, true},  {41, 30, false},
                 {9, 30, false}, {25, 61, false}, {25, 19, false}};
    for (const auto& c : cases) EXPECT_EQ(widget.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

}  // namespace
