/*
 * Tests GuiWindow behaviour through test::ToolkitWindow hosts on a display. The first tests check
 * setup and teardown: defaults, back buffer, font, borders, timer, the widget array and class
 * registration. Others feed messages with host.send, host.mouse or real synthesized input, and
 * advance time with host.ticks. They then check double clicks, focus and Tab order, routing of
 * keys and the wheel, sizing and relayout, the maximize limits, the system menu and frame colours.
 * MenuProbe hooks the modal menu loop, so a menu opened in a test is answered with posted keys and
 * returns.
 */
#include "gui/gui_window.h"

#include <gtest/gtest.h>

#include "core/heap.h"
#include "gui/button.h"
#include "gui/canvas.h"
#include "gui/caption_bar.h"
#include "gui/drawing.h"
#include "gui/edit_box.h"
#include "gui/slider.h"
#include "gui/window_geometry.h"
#include "platform/cursors.h"
#include "platform/device_context.h"
#include "platform/input_synthesis.h"
#include "platform/message_queue.h"
#include "platform/popup_menu.h"
#include "platform/registry.h"
#include "platform/virtual_keys.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

using test::ToolkitWindow;

// Records where the modal menu opened and answers it with keys (by default
// Escape, which closes it without a choice).
class MenuProbe {
public:
    // The keys are captured by value, so they outlive the constructor argument and are posted each
    // time a menu opens.
    explicit MenuProbe(std::vector<WPARAM> keys = {VK_ESCAPE}) {
        previous_ = setModalLoopHook([this, keys](HWND menu) {
            ++opened;
            GetWindowRect(menu, &rect);
            for (WPARAM key : keys) PostMessageW(menu, WM_KEYDOWN, key, 0);
        });
    }
    // The destructor puts the earlier hook back. A copy would restore it a second time, so copying
    // is deleted.
    ~MenuProbe() { setModalLoopHook(previous_); }
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;

    int opened = 0;
    // rect is filled only when the hook runs, so it is read only after opened is above zero.
    RECT rect;

private:
    ModalLoopHook previous_;
};

TEST(WindowInit, SetsDefaultsAndCentresOnTheWorkArea) {
    ASSERT_TRUE(test::ensureDisplay());
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GuiWindow window;
    // The width of 301 centres x as work.right / 2 - 150, using integer division. For a work area
    // right edge of 1024, x is 362.
    initWindow(nullptr, window, CentreWindow, KeepValue, 301, 200);
    EXPECT_EQ(std::u16string(window.title), u"kGUI Test Program");
    EXPECT_EQ(window.x, work.right / 2 - 301 / 2);
    EXPECT_EQ(window.y, KeepValue);  // -100000 is taken literally
    EXPECT_EQ(window.minTrackWidth, 84);
    EXPECT_EQ(window.minTrackHeight, 27);
    EXPECT_EQ(window.focusIndex, -1);
    EXPECT_EQ(window.widgetCapacity, 4);
    EXPECT_EQ(window.cursorId, IDC_ARROW_ID);
    EXPECT_EQ(window.font.quality, 4);
    EXPECT_TRUE(window.font.inherit);
    destroyWindow(window);
}

// The host creates a real 200 x 120 window. The back buffer matches that client size, and the
// window font is a Tahoma created by the window.
TEST(WindowCreate, MakesBufferFontBordersAndTimer) {
    test::ProgramFolder folder;
    ToolkitWindow host(200, 120);
    GuiWindow& w = host.window;
    ASSERT_NE(w.hwnd, 0u);
    EXPECT_EQ(w.backBuffer.width, 200);
    EXPECT_EQ(w.backBuffer.height, 120);
    EXPECT_EQ(w.font.faceName.view(), u"Tahoma");
    EXPECT_EQ(w.font.height, 13);
    EXPECT_TRUE(w.font.owned);
    EXPECT_TRUE(w.dragFullWindows);  // nothing stored: the default
    RECT outer;
    GetWindowRect(w.hwnd, &outer);
    // The left border is the client rectangle's left offset from the outer rectangle. The left and
    // right borders together account for all of the extra outer width.
    const RECT client = clientRectOnScreen(w.hwnd, &outer);
    EXPECT_EQ(w.borderLeft, client.left - outer.left);
    EXPECT_GT(w.borderLeft, 0);
    EXPECT_EQ(w.borderRight + w.borderLeft, (outer.right - outer.left) - (client.right - client.left));
    // forget clears the recorded messages, so only timer messages from this pump are counted.
    host.forget();
    host.pump(200);
    EXPECT_GE(host.received(WM_TIMER), 5);  // the 10 ms timer runs
}

// The setting is written before the host is created, because the window reads it when it is
// created.
TEST(WindowCreate, ReadsDragFullWindowsFromTheDesktopSettings) {
    test::ProgramFolder folder;
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", KEY_WRITE, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t off[] = u"0";
    // sizeof(off) counts both units of "0" and its terminating null, which is four bytes.
    RegSetValueExW(key, u"DragFullWindows", REG_SZ, reinterpret_cast<const BYTE*>(off), sizeof(off));
    RegCloseKey(key);
    ToolkitWindow host(200, 120, false);
    EXPECT_FALSE(host.window.dragFullWindows);
}

// The fifth widget grows the array from capacity 4 to 8. Each widget knows its index and draws
// with the window's font and back buffer.
TEST(WindowWidgets, GrowTheArrayAndShareTheWindowFont) {
    ToolkitWindow host(200, 120, false);
    GuiWindow& w = host.window;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(addWidget(new Button(u"b", nullptr, 0, 0, 10, 10), w));
    EXPECT_EQ(w.widgetCount, 5);
    EXPECT_EQ(w.widgetCapacity, 8);
    EXPECT_EQ(w.widgets[4]->index, 4);
    EXPECT_EQ(w.widgets[4]->font.handle, w.font.handle);
    EXPECT_EQ(w.widgets[4]->surface.memoryDC, w.backBuffer.memoryDC);
    // The caption pointer stays null until a CaptionBar is added.
    EXPECT_EQ(w.caption, nullptr);

    auto* caption = new CaptionBar(nullptr, u"Title");
    ASSERT_TRUE(addWidget(caption, w));
    EXPECT_EQ(w.caption, caption);
    EXPECT_NE(caption->font.handle, w.font.handle);  // the caption keeps its bold font
    EXPECT_EQ(caption->closeButton->surface.memoryDC, w.backBuffer.memoryDC);
}

TEST(WindowWidgets, AFailedGrowthLeavesTheWidgetToTheCaller) {
    ToolkitWindow host(200, 120, false);
    GuiWindow& w = host.window;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(addWidget(new Button(u"b", nullptr, 0, 0, 10, 10), w));
    test::MessageBoxRecorder boxes;
    auto* extra = new Button(u"b", nullptr, 0, 0, 10, 10);
    // The next heap allocation fails, so growing the full four-slot array fails.
    heapFailNext(1);
    EXPECT_FALSE(addWidget(extra, w));
    EXPECT_EQ(boxes.countWithText(u"Not enough memory"), 1);
    EXPECT_EQ(w.widgetCount, 4);
    EXPECT_EQ(w.widgetCapacity, 4);
    // The failed add leaves the widget with the test, which must destroy it.
    extra->destroy(1);
}

// Presses on one pixel, `gap` ticks apart; returns the codes the
// application saw for the three presses.
std::vector<UINT> threePresses(ToolkitWindow& host, int gap, int secondX) {
    // The first press is at x 20, the other two at secondX, all at y 30. The recorded messages are
    // cleared before each press, so seen.front() is what that press produced. gap ticks pass after
    // each release.
    std::vector<UINT> codes;
    const int xs[3] = {20, secondX, secondX};
    for (int i = 0; i < 3; ++i) {
        host.forget();
        host.mouse(WM_LBUTTONDOWN, xs[i], 30, MK_LBUTTON);
        codes.push_back(host.seen.front().message);
        host.mouse(WM_LBUTTONUP, xs[i], 30);
        host.ticks(gap);
    }
    return codes;
}

// Two presses make a double click only on the same pixel and within 29 ticks.
TEST(WindowMouse, DoubleClicksNeedTheSamePixelWithinThirtyTicks) {
    ToolkitWindow host(200, 120, false);
    host.ticks(40);
    // With 29 ticks, the second press is a double click, but the third is a plain press again.
    EXPECT_EQ(threePresses(host, 29, 20),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    host.ticks(40);
    // At 30 ticks apart, no press counts as a double click.
    EXPECT_EQ(threePresses(host, 30, 20),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    host.ticks(40);
    // The second press at x 21 misses the first at x 20. The third press repeats x 21 one tick
    // later and is a double click.
    EXPECT_EQ(threePresses(host, 1, 21),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    // A right press after a left press on the same pixel is no double click.
    host.ticks(40);
    host.forget();
    // Left and right presses are timed separately, so only the second right press makes a right
    // double click.
    host.mouse(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    host.mouse(WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
    EXPECT_EQ(host.received(WM_RBUTTONDBLCLK), 0);
    host.mouse(WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
    EXPECT_EQ(host.received(WM_RBUTTONDBLCLK), 1);
    EXPECT_EQ(host.window.tickCount, 30);
    host.ticks(5);
    EXPECT_EQ(host.window.tickCount, 31);  // stops at 31
}

TEST(WindowMouse, AWidgetThatDeclinesADoubleClickGetsThePress) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    EXPECT_TRUE(addWidget(new Button(u"b", test::CallbackLog::callback, 10, 10, 40, 20), host.window));
    host.ticks(40);
    // The callback answers nonzero for everything except timer messages.
    log.answer = [](UINT message, WPARAM, LPARAM) -> LRESULT { return message != WM_TIMER; };
    host.click(20, 20);
    host.click(20, 20);
    std::vector<UINT> clicks;
    for (UINT message : log.messages()) {
        if (message != WM_TIMER) clicks.push_back(message);
    }
    // The two clicks share a pixel and come without ticks between them. The callback still sees
    // two plain presses, each followed by its release.
    EXPECT_EQ(clicks, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

struct FocusFixture {
    // The boxes stand at y 10, 30, 50, 70 and 90, each 16 high, so a click at y 52 hits widget 2
    // and one at y 12 hits widget 0.
    explicit FocusFixture(ToolkitWindow& host) {
        GuiWindow& w = host.window;
        // 0: no focus; 1: focusable, tab stop; 2: focusable, no tab stop;
        // 3: focusable, tab stop, hidden; 4: focusable, tab stop.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(addWidget(new EditBox(u"", 10, 10 + 20 * i, 80, 16, nullptr), w));
        w.widgets[0]->focusState = FocusNever;
        w.widgets[1]->tabStop = true;
        w.widgets[3]->tabStop = true;
        w.widgets[3]->visible = false;
        w.widgets[4]->tabStop = true;
    }
};

TEST(WindowMouse, RealClicksReachTheWidgetThroughTheWindowSystem) {
    ToolkitWindow host(200, 120);
    test::CallbackLog log;
    EXPECT_TRUE(addWidget(new Button(u"OK", test::CallbackLog::callback, 20, 20, 60, 24), host.window));
    // The pointer moves to client point (50, 30), inside the button at (20, 20) 60 x 24. The point
    // is first converted to screen coordinates.
    ASSERT_TRUE(inputSynthesisAvailable());
    POINT target{50, 30};
    clientToScreenPoint(host.window.hwnd, target);
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(target.x),
                static_cast<DWORD>(target.y), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    // pumpUntil dispatches messages until the release reaches the callback.
    EXPECT_TRUE(test::pumpUntil([&] { return log.count(WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(log.count(WM_LBUTTONDOWN), 1);
}

// The button covers most of the window and sets no cursor. The edit box lies over its top-left
// part.
TEST(WindowMouse, TheWidgetUnderThePointerChoosesTheCursor) {
    ToolkitWindow host(200, 120, false);
    EXPECT_TRUE(addWidget(new Button(u"b", nullptr, 0, 0, 200, 100), host.window));  // no cursor of its own
    EXPECT_TRUE(addWidget(new EditBox(u"", 10, 10, 80, 20, nullptr), host.window));
    // Over both widgets, the edit box's I-beam is shown. Over the button alone, the arrow is
    // shown.
    host.mouse(WM_MOUSEMOVE, 20, 15);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    host.mouse(WM_MOUSEMOVE, 150, 15);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // A pressed widget keeps its cursor while the pointer leaves it.
    host.window.widgets[1]->pressed = true;
    // Widget 1 is the edit box. While it is pressed, its I-beam stays even with the pointer over
    // the button.
    host.mouse(WM_MOUSEMOVE, 150, 15, MK_LBUTTON);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
}

// A press focuses widget 2. A press on widget 0, which never takes focus, leaves the focus where
// it is.
TEST(WindowFocus, PressesFocusOnlyWidgetsThatTakeFocus) {
    ToolkitWindow host(200, 120, false);
    FocusFixture widgets(host);
    host.click(20, 52);  // widget 2
    EXPECT_EQ(host.window.focusIndex, 2);
    EXPECT_EQ(host.window.widgets[2]->focusState, FocusHas);
    host.click(20, 12);  // widget 0 cannot take focus
    EXPECT_EQ(host.window.focusIndex, 2);
    // An index beyond the widgets clears the focus to -1 and returns the old widget to FocusCan.
    setFocus(99, host.window, true);
    EXPECT_EQ(host.window.focusIndex, -1);
    EXPECT_EQ(host.window.widgets[2]->focusState, FocusCan);
}

TEST(WindowFocus, TabWalksTheTabStopsBothWaysAndWraps) {
    ToolkitWindow host(200, 120);
    FocusFixture widgets(host);
    // From no focus, Tab goes to the first tab stop, widget 1.
    host.send(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 1);
    // A Tab key release or a Tab character leaves the focus in place.
    host.send(WM_KEYUP, VK_TAB);
    host.send(WM_CHAR, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 1);  // only the key press moves
    host.send(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 4);  // 2 is no tab stop, 3 is hidden
    host.send(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 1);  // wraps
    {
        test::HeldKey shift(VK_SHIFT);
        host.send(WM_KEYDOWN, VK_TAB);
        EXPECT_EQ(host.window.focusIndex, 4);
    }
    // With no focus, Shift+Tab starts from the end and reaches the last tab stop.
    setFocus(-1, host.window, false);
    {
        test::HeldKey shift(VK_SHIFT);
        host.send(WM_KEYDOWN, VK_TAB);
        EXPECT_EQ(host.window.focusIndex, 4);  // from nothing backwards: the last one
    }
}

TEST(WindowFocus, TabWithoutAnotherTabStopKeepsTheFocus) {
    ToolkitWindow host(200, 120, false);
    FocusFixture widgets(host);
    // Only widget 1 remains a tab stop, so Tab from widget 1 finds nothing else to go to.
    host.window.widgets[4]->tabStop = false;
    setFocus(1, host.window, false);
    host.send(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 1);
    // With no tab stops at all, focus on widget 2, which is not a tab stop, stays put.
    host.window.widgets[1]->tabStop = false;
    setFocus(2, host.window, false);
    host.send(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(host.window.focusIndex, 2);
}

TEST(WindowKeys, GoToTheFocusedVisibleWidgetAndItsCallback) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    auto* box = new EditBox(u"", 10, 10, 80, 16, test::CallbackLog::callback);
    EXPECT_TRUE(addWidget(box, host.window));
    // Nothing is focused yet, so the character reaches neither the box nor its callback.
    host.send(WM_CHAR, 'a');
    EXPECT_TRUE(log.calls.empty());  // nothing focused
    setFocus(0, host.window, false);
    host.send(WM_CHAR, 'a');
    EXPECT_EQ(box->text.view(), u"a");
    EXPECT_EQ(log.count(WM_CHAR), 1);
    // A hidden box keeps the focus index but gets no more characters.
    box->visible = false;
    host.send(WM_CHAR, 'b');
    EXPECT_EQ(box->text.view(), u"a");
}

// Takes every wheel turn it is offered.
class WheelTaker : public Widget {
public:
    // A minimal focusable 20 x 20 widget at the origin. It takes only wheel messages and paints
    // when visible.
    WheelTaker() {
        focusState = FocusCan;
        visible = true;
        setBounds(0, 0, 20, 20);
    }
    LRESULT onMouse(UINT message, WPARAM, LPARAM) override { return message == WM_MOUSEWHEEL ? 1 : 0; }
    bool onKey(UINT, WPARAM, LPARAM) override { return false; }
    bool onTick() override { return false; }
    bool paint() override { return visible; }
};

TEST(WindowWheel, GoesOnlyToTheFocusedVisibleWidget) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    auto* taker = new WheelTaker;
    taker->callback = test::CallbackLog::callback;
    EXPECT_TRUE(addWidget(taker, host.window));
    // The wheel amount goes in the high word. 120 is one notch.
    const WPARAM turn = MAKEWPARAM(0, 120);
    host.send(WM_MOUSEWHEEL, turn, test::point(5, 5));
    EXPECT_EQ(log.count(WM_MOUSEWHEEL), 0);
    setFocus(0, host.window, false);
    host.send(WM_MOUSEWHEEL, turn, test::point(5, 5));
    EXPECT_EQ(log.count(WM_MOUSEWHEEL), 1);
    // Hiding the focused widget stops the wheel from reaching its callback.
    taker->visible = false;
    host.send(WM_MOUSEWHEEL, turn, test::point(5, 5));
    EXPECT_EQ(log.count(WM_MOUSEWHEEL), 1);
}

TEST(WindowMessages, RedrawWidgetIndexOutsideTheListDoesNothing) {
    ToolkitWindow host(200, 120, false);
    test::CallbackLog log;
    auto* slider = new Slider(10, 100, 16, test::CallbackLog::callback);
    // The log is cleared after adding the slider, so only repaints asked for below are counted.
    slider->notify = true;  // the callback paints it, so repaints are heard
    EXPECT_TRUE(addWidget(slider, host.window));
    log.clear();
    // The low word is the widget's index. With one widget, indices 1 and 0xFFFF point past the
    // list and paint nothing.
    host.send(WM_REDRAWWIDGET, MAKEWPARAM(1, 0), 0);
    host.send(WM_REDRAWWIDGET, MAKEWPARAM(0xFFFF, 0), 0);
    EXPECT_EQ(log.count(WM_NCPAINT), 0);
    // Index 0 repaints once whatever the high word holds.
    host.send(WM_REDRAWWIDGET, MAKEWPARAM(0, 7), 0);
    EXPECT_EQ(log.count(WM_NCPAINT), 1);
    // Other threads post it.
    PostMessageW(host.window.hwnd, WM_REDRAWWIDGET, 0, 0);
    // A posted request repaints only once the message is pumped.
    host.pump(50);
    EXPECT_EQ(log.count(WM_NCPAINT), 2);
}

TEST(WindowSize, WParamFiveUpdatesTheRecordOnly) {
    ToolkitWindow host(200, 120, false);
    GuiWindow& w = host.window;
    fillRectangle(w.backBuffer, RECT{0, 0, 4, 4}, RGB(255, 0, 0));
    HBITMAP bitmap = w.backBuffer.bitmap;
    const int layouts = host.layoutRequests;
    RECT rect;
    GetWindowRect(w.hwnd, &rect);
    // The fields are set to 1 first, so the checks prove they were read back from the window.
    w.x = w.y = w.width = w.height = 1;
    // This size message updates x, y, width and height from the window rectangle. It asks for no
    // layout and keeps the bitmap and its red pixel.
    host.send(WM_SIZE, SizeWithoutRelayout, 0);
    EXPECT_EQ(w.x, rect.left);
    EXPECT_EQ(w.y, rect.top);
    EXPECT_EQ(w.width, rect.right - rect.left);
    EXPECT_EQ(w.height, rect.bottom - rect.top);
    EXPECT_EQ(host.layoutRequests, layouts);
    EXPECT_EQ(w.backBuffer.bitmap, bitmap);
    EXPECT_EQ(host.pixel(1, 1), RGB(255, 0, 0));

    // A normal restore asks for one layout, and the background refill covers the red pixel.
    host.send(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(host.layoutRequests, layouts + 1);
    EXPECT_EQ(host.pixel(1, 1), w.backgroundTop);
}

TEST(WindowSize, SizingRelayoutsOnlyWithFullWindowDrags) {
    ToolkitWindow host(200, 120, false);
    // The proposed rectangle is 240 x 150, from 10 to 250 across and 20 to 170 down.
    RECT proposed{10, 20, 250, 170};
    const int layouts = host.layoutRequests;
    // Without full-window drags, the size is recorded but no layout is asked for.
    host.window.dragFullWindows = false;
    host.send(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(host.layoutRequests, layouts);
    EXPECT_EQ(host.window.width, 240);
    EXPECT_EQ(host.window.height, 150);
    host.window.dragFullWindows = true;
    // With full-window drags, a top-right drag still waits. A bottom-right drag lays out at once
    // and resizes the back buffer to 240.
    host.send(WM_SIZING, WMSZ_TOPRIGHT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(host.layoutRequests, layouts);  // top-right drags wait for the final size
    host.send(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(host.layoutRequests, layouts + 1);
    EXPECT_EQ(host.window.backBuffer.width, 240);
}

TEST(WindowRelayout, WithoutBackgroundLeavesThePixelsToTheApplication) {
    ToolkitWindow host(200, 120, false);
    GuiWindow& w = host.window;
    // With noBackground set, relayout leaves the buffer as the application filled it, so the
    // layout callback sees RGB(1, 2, 3).
    w.noBackground = true;
    fillRectangle(w.backBuffer, RECT{0, 0, 200, 120}, RGB(1, 2, 3));
    COLORREF seenInLayout = 0;
    host.onLayout = [&] { seenInLayout = host.pixel(100, 60); };
    relayout(w);
    EXPECT_EQ(seenInLayout, RGB(1, 2, 3));
    // With a background, the buffer is refilled before the layout callback runs, so it sees the
    // background colour.
    w.noBackground = false;
    w.backgroundTop = w.backgroundBottom = RGB(9, 8, 7);
    relayout(w);
    EXPECT_EQ(seenInLayout, RGB(9, 8, 7));
}

TEST(WindowMessages, MinMaxInfoPushesTheBorderOffTheScreenEdge) {
    ToolkitWindow host(200, 120, false);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    WINDOWINFO info;
    GetWindowInfo(host.window.hwnd, &info);
    // The checks use the window's own border sizes.
    const int bx = static_cast<int>(info.cxWindowBorders);
    const int by = static_cast<int>(info.cyWindowBorders);
    MINMAXINFO limits;
    host.window.minTrackWidth = 99;
    host.send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 99);
    EXPECT_EQ(limits.ptMinTrackSize.y, 27);
    // A work area starting at 0 has the maximized position pushed out by one border, so the border
    // lies off screen. With 4 pixel borders, x is -4.
    EXPECT_EQ(limits.ptMaxPosition.x, work.left - (work.left == 0 ? bx : 0));
    EXPECT_EQ(limits.ptMaxPosition.y, work.top - (work.top == 0 ? by : 0));
    // The maximized size is the work area plus both borders. For a 1024 wide work area and 4 pixel
    // borders, that is 1032.
    EXPECT_EQ(limits.ptMaxSize.x, work.right - work.left + 2 * bx);
    EXPECT_EQ(limits.ptMaxSize.y, work.bottom - work.top + 2 * by);
}

TEST(WindowKeys, AltF4ClosesAndAltSpaceOpensTheMenuUnderTheCaption) {
    ToolkitWindow host(200, 120);
    EXPECT_TRUE(addWidget(new CaptionBar(nullptr, u"Caption"), host.window));
    // Alt+F4 asks the host to close once.
    host.send(WM_SYSKEYDOWN, VK_F4, 0);
    EXPECT_EQ(host.closeRequests, 1);

    // The probe presses Escape, so the menu closes without a choice.
    MenuProbe menu;
    host.send(WM_SYSKEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(menu.opened, 1);
    // The menu opens at the client's left edge on the caption's last row, converted to screen
    // coordinates.
    POINT expected{0, host.window.caption->y + host.window.caption->height - 1};
    clientToScreenPoint(host.window.hwnd, expected);
    EXPECT_EQ(menu.rect.left, expected.x);
    EXPECT_EQ(menu.rect.top, expected.y);
}

TEST(WindowMenu, GreysWhatCannotBeDoneAndPostsTheChoice) {
    ToolkitWindow host(200, 120);
    HMENU system = GetSystemMenu(host.window.hwnd, FALSE);
    {
        // The probe is destroyed after this block, so the next menu meets a new probe.
        MenuProbe probe;
        showSystemMenu(host.window, 100, 100);
        ASSERT_EQ(probe.opened, 1);
    }
    // The window is not maximized, so Restore is greyed while Move, Size, Minimize and Maximize
    // stay enabled.
    EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(system, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_GE(host.received(WM_INITMENU), 1);
    EXPECT_GE(host.received(WM_INITMENUPOPUP), 1);

    // Up from no item reaches the last one, Close.
    MenuProbe choose({VK_UP, VK_RETURN});
    // Up with no item selected reaches the last item, Close, and Return chooses it. Pumping
    // delivers the resulting system command.
    showSystemMenu(host.window, 100, 100);
    host.pump(50);
    ASSERT_FALSE(host.systemCommands.empty());
    EXPECT_EQ(host.systemCommands.back(), SC_CLOSE);
}

TEST(WindowMessages, SystemCommandsSwitchTheMaximizeGlyph) {
    ToolkitWindow host(200, 120, false);
    auto* caption = new CaptionBar(nullptr, u"Caption");
    EXPECT_TRUE(addWidget(caption, host.window));
    const struct {
        WPARAM command;
        const char16_t* glyph;
        bool maximized;
    } steps[] = {{SC_MAXIMIZE, u"2", true},
                 {SC_RESTORE, u"1", false},
                 {0xF032, u"2", true},
                 {SC_MINIMIZE, u"2", true},
                 {0xF122, u"1", false}};
    for (const auto& step : steps) {
        // Maximize commands show glyph "2" and set maximized. Restore commands show "1". Minimize
        // leaves the maximized glyph and state as they were.
        finishMessage(host.window, host.window.hwnd, WM_SYSCOMMAND, step.command, 0, 7);
        EXPECT_EQ(std::u16string(caption->maximizeButton->text), step.glyph);
        EXPECT_EQ(caption->maximized, step.maximized);
    }
    // For SC_CLOSE, finishMessage returns its last argument, 7, but returns 0 when lParam is
    // 0x20000000.
    EXPECT_EQ(finishMessage(host.window, host.window.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, 7), 7);
    EXPECT_EQ(finishMessage(host.window, host.window.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0x20000000, 7), 0);
}

TEST(WindowFrame, IsPaintedInTheSevenFrameColours) {
    ToolkitWindow host(200, 120);
    GuiWindow& w = host.window;
    EXPECT_TRUE(addWidget(new CaptionBar(nullptr, u"Caption"), w));
    // Seven distinct colours let every frame ring be recognised by one pixel.
    w.frameOuterLight = RGB(250, 0, 0);
    w.frameOuterDark = RGB(0, 250, 0);
    w.frameSecondLight = RGB(0, 0, 250);
    w.frameSecondDark = RGB(250, 250, 0);
    w.frameBandLight = RGB(0, 250, 250);
    w.frameBandDark = RGB(250, 0, 250);
    w.frameInner = RGB(90, 90, 90);
    EXPECT_EQ(host.send(WM_NCPAINT, 1, 0), 0);
    WINDOWINFO info;
    GetWindowInfo(w.hwnd, &info);
    // The expected pixels assume a four-pixel frame, one ring per pixel.
    ASSERT_EQ(info.cxWindowBorders, 4u);
    // A window device context measures from the outer corner, so x 0 is the outermost frame pixel.
    HDC dc = GetDCEx(w.hwnd, nullptr, DCX_WINDOW);
    const int right = w.width - 1;
    const int bottom = w.height - 1;
    const int mid = w.height / 2;
    // Ring 0 is light on the left and top and dark on the right and bottom. Mid also serves as an
    // x for the top and bottom edges: 60, inside the 200 pixel width.
    EXPECT_EQ(GetPixel(dc, 0, mid), w.frameOuterLight);
    EXPECT_EQ(GetPixel(dc, mid, 0), w.frameOuterLight);
    EXPECT_EQ(GetPixel(dc, right, mid), w.frameOuterDark);
    EXPECT_EQ(GetPixel(dc, mid, bottom), w.frameOuterDark);
    // Rings 1 and 2 are also light on the left and dark on the right. Ring 3 uses the inner colour
    // on both sides.
    EXPECT_EQ(GetPixel(dc, 1, mid), w.frameSecondLight);
    EXPECT_EQ(GetPixel(dc, right - 1, mid), w.frameSecondDark);
    EXPECT_EQ(GetPixel(dc, 2, mid), w.frameBandLight);
    EXPECT_EQ(GetPixel(dc, mid, 2), w.frameBandLight);
    EXPECT_EQ(GetPixel(dc, right - 2, mid), w.frameBandDark);
    EXPECT_EQ(GetPixel(dc, mid, bottom - 2), w.frameBandDark);
    EXPECT_EQ(GetPixel(dc, 3, mid), w.frameInner);
    EXPECT_EQ(GetPixel(dc, right - 3, mid), w.frameInner);
    ReleaseDC(w.hwnd, dc);
}

TEST(WindowLifecycle, DestroyFreesWidgetsAndUnregistersTheClass) {
    ASSERT_TRUE(test::ensureDisplay());
    test::CallbackLog log;
    {
        ToolkitWindow host(200, 120, false);
        // The host is destroyed at the end of this block, along with its widgets.
        EXPECT_TRUE(addWidget(new Canvas(test::CallbackLog::callback, 0, 0), host.window));
    }
    // Destroying the window sends WM_DESTROY exactly once to the canvas callback.
    EXPECT_EQ(log.count(WM_DESTROY), 1);
    // The class name is free again.
    ToolkitWindow again(200, 120, false);
    EXPECT_NE(again.window.hwnd, 0u);
}

}  // namespace
