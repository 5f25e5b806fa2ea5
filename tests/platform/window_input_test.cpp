// Keys and mouse input injected through the X server arrive as the Windows
// messages with the Windows codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input_synthesis.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"

namespace {

// Each test gets a fresh recording window that must hold the keyboard focus; the X display is
// checked once for the whole suite.
class WindowInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }

    void SetUp() override {
        // The window is 300 by 200 at (100, 100) with a thick frame; the hit-test and capture
        // tests depend on that size.
        window = std::make_unique<test::RecordingWindow>(100, 100, 300, 200, WS_POPUP | WS_BORDER | WS_THICKFRAME);
        ASSERT_NE(window->hwnd(), 0u);
        // Injected keys go to the focused window, so without focus the keyboard tests would only
        // time out.
        ASSERT_EQ(GetFocus(), window->hwnd());
        // Messages from creating and showing the window are dropped, so the counts below start at
        // zero.
        window->clear();
    }

    // The scan code is passed as 0; the key-down test expects the message to carry the scan code
    // mapped from the virtual key.
    void press(UINT code) { keybd_event(static_cast<BYTE>(code), 0, 0, 0); }
    void release(UINT code) { keybd_event(static_cast<BYTE>(code), 0, KEYEVENTF_KEYUP, 0); }
    void tap(UINT code) {
        press(code);
        release(code);
    }

    // Pumps until the window has recorded at least count messages of this kind; false if pumpUntil
    // gives up first.
    bool waitFor(UINT message, std::size_t count = 1) {
        return test::pumpUntil([&] { return window->messagesOf(message).size() >= count; });
    }

    std::unique_ptr<test::RecordingWindow> window;
};

// The codes cover letters, a digit, editing and navigation keys, a function key, an OEM key, a
// numpad key and media keys.
TEST_F(WindowInputTest, KeysArriveWithTheirVirtualKeyCodes) {
    const UINT codes[] = {'A', 'Z', '7', VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_DELETE, VK_F5,
                          VK_OEM_COMMA, VK_MULTIPLY, VK_MEDIA_PLAY_PAUSE, VK_VOLUME_UP};
    for (UINT code : codes) {
        SCOPED_TRACE(code);
        // Cleared for each code so that downs[0] belongs to this key.
        window->clear();
        tap(code);
        // Waiting for the key-up is enough, because it arrives after the key-down.
        ASSERT_TRUE(waitFor(WM_KEYUP));
        const auto downs = window->messagesOf(WM_KEYDOWN);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].wParam, code);
        // Repeat count 1, the key's scan code, not yet down before.
        EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);
        EXPECT_EQ(static_cast<UINT>((downs[0].lParam >> 16) & 0xFF), MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
        const auto ups = window->messagesOf(WM_KEYUP);
        EXPECT_EQ(ups[0].wParam, code);
        // A key-up carries the previous-state and transition bits 30 and 31; the check needs at
        // least one of them set.
        EXPECT_NE(static_cast<DWORD>(ups[0].lParam) & (3u << 30), 0u);
    }
}

// Q alone gives 'q', Q with Shift held gives 'Q', and Enter gives '\r', in that order.
TEST_F(WindowInputTest, TypedTextComesAsCharactersAfterTheKey) {
    tap('Q');
    press(VK_SHIFT);
    tap('Q');
    release(VK_SHIFT);
    tap(VK_RETURN);
    ASSERT_TRUE(waitFor(WM_CHAR, 3));
    const auto chars = window->messagesOf(WM_CHAR);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('q'));
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('Q'));
    EXPECT_EQ(chars[2].wParam, static_cast<WPARAM>('\r'));
    // Each character follows its own key-down.
    const auto& all = window->messages();
    auto firstChar = std::find_if(all.begin(), all.end(), [](const MSG& m) { return m.message == WM_CHAR; });
    // A character can never be the first recorded message; the message just before it must be its
    // key-down.
    ASSERT_NE(firstChar, all.begin());
    EXPECT_EQ(std::prev(firstChar)->message, static_cast<UINT>(WM_KEYDOWN));
}

// While Alt is held, Alt itself and X come as system keys, and F10 alone is one too: three
// WM_SYSKEYDOWN messages and no plain WM_KEYDOWN.
TEST_F(WindowInputTest, AltCombinationsAndF10AreSystemKeys) {
    press(VK_MENU);
    tap('X');
    release(VK_MENU);
    tap(VK_F10);
    ASSERT_TRUE(waitFor(WM_SYSKEYUP, 3));
    const auto downs = window->messagesOf(WM_SYSKEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].wParam, VK_MENU);
    EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>('X'));
    // Bit 29 of lParam is the context code, set because Alt is down during the X press.
    EXPECT_NE(downs[1].lParam & (1 << 29), 0);  // Alt context bit
    EXPECT_EQ(downs[2].wParam, VK_F10);
    EXPECT_TRUE(window->messagesOf(WM_KEYDOWN).empty());
}

TEST_F(WindowInputTest, KeyStateFollowsTheMessages) {
    bool shiftSeenDown = false;
    window->handler = [&](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        // GetKeyState is negative while a key is down, so this reads Shift's state at the moment
        // the B key-down is dispatched.
        if (message == WM_KEYDOWN && wParam == 'B') shiftSeenDown = GetKeyState(VK_SHIFT) < 0;
        return false;
    };
    press(VK_SHIFT);
    tap('B');
    release(VK_SHIFT);
    ASSERT_TRUE(waitFor(WM_KEYUP, 2));
    EXPECT_TRUE(shiftSeenDown);
    // After Shift is released its state is no longer negative.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowInputTest, AltF4ClosesTheWindow) {
    press(VK_MENU);
    tap(VK_F4);
    release(VK_MENU);
    const HWND hwnd = window->hwnd();
    // The handle is copied into the lambda, and the window counts as closed once IsWindow fails
    // for it.
    EXPECT_TRUE(test::pumpUntil([hwnd] { return !IsWindow(hwnd); }));
    EXPECT_FALSE(window->messagesOf(WM_CLOSE).empty());
}

TEST_F(WindowInputTest, MouseButtonsMovesAndWheelInClientCoordinates) {
    RECT rect;
    GetWindowRect(window->hwnd(), &rect);
    WINDOWINFO info;
    GetWindowInfo(window->hwnd(), &info);
    const int border = static_cast<int>(info.cxWindowBorders);
    // The border width is pinned to 4 so that the screen point rect + 4 + (30, 40) is known to be
    // the client point (30, 40).
    ASSERT_EQ(border, 4);
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(rect.left + border + 30),
                static_cast<DWORD>(rect.top + border + 40), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    // One event carries both the left release and the right press.
    mouse_event(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    // mouse_event takes the wheel amount as a DWORD, so -WHEEL_DELTA is passed as its
    // two's-complement value: one notch in the negative direction.
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA), 0);
    // The wheel event is the last one sent, so its arrival means the earlier ones have been
    // recorded too.
    ASSERT_TRUE(waitFor(WM_MOUSEWHEEL));

    const auto downs = window->messagesOf(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 40);
    // Only the left button is down when the press arrives.
    EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
    const auto ups = window->messagesOf(WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    // By the time of the left release, the left button is no longer in the key-state flags.
    EXPECT_EQ(ups[0].wParam & MK_LBUTTON, 0u);
    ASSERT_EQ(window->messagesOf(WM_RBUTTONDOWN).size(), 1u);
    ASSERT_EQ(window->messagesOf(WM_RBUTTONUP).size(), 1u);
    const auto wheel = window->messagesOf(WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
    // Wheel messages carry screen coordinates.
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), rect.left + border + 30);
    // The absolute move must have produced at least one mouse-move message.
    EXPECT_FALSE(window->messagesOf(WM_MOUSEMOVE).empty());
}

// Points are offsets from the window's top-left corner on screen. With a 300 by 200 window, an
// offset of 1 is on the left edge, 299 on the right, (2, 2) is the top-left corner and 400 lies
// outside the window.
TEST_F(WindowInputTest, TheFrameAnswersWithHitCodes) {
    RECT rect;
    GetWindowRect(window->hwnd(), &rect);
    struct Case {
        int dx, dy;
        LRESULT hit;
    } cases[] = {{1, 100, HTLEFT},      {299, 100, HTRIGHT},       {150, 1, HTTOP},
                 {150, 199, HTBOTTOM},  {2, 2, HTTOPLEFT},         {298, 198, HTBOTTOMRIGHT},
                 {150, 100, HTCLIENT},  {400, 100, HTNOWHERE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        EXPECT_EQ(SendMessageW(window->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + c.dx, rect.top + c.dy)), c.hit);
    }
}

// With capture set, a move 50 pixels past the window's right edge still reaches the window as a
// mouse-move.
TEST_F(WindowInputTest, CaptureKeepsTheMouseOutsideTheWindow) {
    RECT rect;
    GetWindowRect(window->hwnd(), &rect);
    SetCapture(window->hwnd());
    EXPECT_EQ(GetCapture(), window->hwnd());
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(rect.right + 50),
                static_cast<DWORD>(rect.top + 10), 0, 0);
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto moves = window->messagesOf(WM_MOUSEMOVE);
        // A client x above 300, the window's width, shows the message came from a point outside
        // the window.
        return !moves.empty() && GET_X_LPARAM(moves.back().lParam) > 300;
    }));
    ReleaseCapture();
    // After release no window holds the capture, and the window was told it lost capture.
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_FALSE(window->messagesOf(WM_CAPTURECHANGED).empty());
}

}  // namespace
