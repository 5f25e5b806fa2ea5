// Our windows as the rest of a Linux desktop meets them, under a window
// manager: the names other programs read, the states a hidden window comes
// back with, the window that was active before ours, hotkeys after a new
// keyboard layout, the pointer lock's corners, and a message box raised
// while the pointer is captured.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/hotkeys.h"
#include "platform/input_synthesis.h"
#include "platform/message_box.h"
#include "platform/message_box_window.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/other_windows.h"
#include "platform/pointer_lock.h"
#include "platform/timers.h"
#include "platform/window_system.h"
#include "tests/desktop/desktop_tools.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"

namespace {

// As a tool in a UTF-8 session prints it, with its type.
std::string xprop(HWND hwnd, const char* name) {
    test::pumpFor(20);
    return test::capture("LC_ALL=C.UTF-8 xprop -id " + std::to_string(hwnd) + " " + name + " 2>&1");
}

class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::ensureWindowManager()); }
};

TEST_F(DesktopWindows, NamesAreWrittenInATypeThatSaysTheirEncoding) {
    test::RecordingWindow window(60, 60, 200, 100);
    const struct {
        const char16_t* title;
        const char* expected;
    } cases[] = {
        {u"设置", "WM_NAME(UTF8_STRING) = \"设置\""},
        {u"Плеер ♫", "WM_NAME(UTF8_STRING) = \"Плеер ♫\""},
        // Latin-1 fits ICCCM's own STRING, which every reader decodes.
        {u"Café", "WM_NAME(STRING) = \"Café\""},
    };
    for (const auto& c : cases) {
        SetWindowTextW(window.hwnd(), c.title);
        EXPECT_NE(xprop(window.hwnd(), "WM_NAME").find(c.expected), std::string::npos)
            << xprop(window.hwnd(), "WM_NAME");
        const std::string utf8 = xprop(window.hwnd(), "_NET_WM_NAME");
        EXPECT_NE(utf8.find("(UTF8_STRING)"), std::string::npos) << utf8;
    }
}

TEST_F(DesktopWindows, AHiddenWindowComesBackOnTopAndOffTheTaskbar) {
    test::RecordingWindow window(80, 80, 200, 120, WS_POPUP | WS_BORDER, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    const auto states = [&] { return xprop(window.hwnd(), "_NET_WM_STATE"); };
    const auto both = [&] {
        const std::string now = states();
        return now.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
               now.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
    };
    ASSERT_TRUE(test::pumpUntil(both)) << states();
    // Twice: the second round trip starts from a window the manager mapped
    // again itself.
    for (int round = 0; round < 2; ++round) {
        ShowWindow(window.hwnd(), SW_HIDE);
        ASSERT_FALSE(IsWindowVisible(window.hwnd()));
        ShowWindow(window.hwnd(), SW_SHOWNA);
        EXPECT_TRUE(test::pumpUntil(both)) << "round " << round << ": " << states();
    }
}

// A window of another client of the display, mapped and made active by the
// window manager.
class ForeignWindow {
public:
    ForeignWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 300, 300, 120, 80, 0, 0, 0);
        XStoreName(display_, window_, "foreign");
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~ForeignWindow() {
        if (display_) XCloseDisplay(display_);
    }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    HWND hwnd() const { return static_cast<HWND>(window_); }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    Display* display() const { return display_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

bool becomesForeground(HWND hwnd) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetForegroundWindow(hwnd);
        if (test::pumpUntil([&] { return GetForegroundWindow() == hwnd; }, 200)) return true;
    }
    return false;
}

TEST_F(DesktopWindows, TheWindowActiveBeforeOursIsRemembered) {
    ForeignWindow foreign;
    ASSERT_NE(foreign.hwnd(), 0u);
    test::RecordingWindow ours(60, 60, 200, 100);
    ASSERT_TRUE(becomesForeground(foreign.hwnd()));
    ASSERT_TRUE(becomesForeground(ours.hwnd()));
    // By now the desktop names ours as the active window; the one before it
    // is the other program's.
    EXPECT_EQ(GetForegroundWindow(), ours.hwnd());
    EXPECT_EQ(activeWindowBefore(ours.hwnd()), foreign.hwnd());
    EXPECT_TRUE(windowExists(foreign.hwnd()));
    EXPECT_EQ(activeWindowBefore(foreign.hwnd()), ours.hwnd());

    foreign.destroy();
    EXPECT_FALSE(windowExists(foreign.hwnd()));
    EXPECT_NE(activeWindowBefore(ours.hwnd()), foreign.hwnd());
}

// The layout set with setxkbmap, back to "us" when done.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const std::string& layout) { ok_ = std::system(("setxkbmap " + layout).c_str()) == 0; }
    ~KeyboardLayout() { (void)std::system("setxkbmap us"); }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

TEST_F(DesktopWindows, HotkeysFollowTheirKeysToANewKeyboardLayout) {
    ASSERT_EQ(std::system("setxkbmap us"), 0);
    test::RecordingWindow window(60, 60, 200, 100);
    ASSERT_TRUE(RegisterHotKey(window.hwnd(), 5, MOD_CONTROL | MOD_ALT, 'Q'));
    const auto hotkeys = [&] { return window.messagesOf(WM_HOTKEY).size(); };
    // xdotool finds the key that carries the symbol in the layout in force.
    const auto press = [](const char* keys) { return std::system((std::string("xdotool key ") + keys).c_str()) == 0; };
    ASSERT_TRUE(press("ctrl+alt+q"));
    ASSERT_TRUE(test::pumpUntil([&] { return hotkeys() == 1; }));

    {
        // French keyboards carry Q where US ones carry A, and A where Q was.
        KeyboardLayout french("fr");
        ASSERT_TRUE(french.ok());
        // The new map reaches the player as events: asked again until the
        // grab has moved.
        bool moved = false;
        for (int attempt = 0; attempt < 20 && !moved; ++attempt) {
            ASSERT_TRUE(press("ctrl+alt+q"));
            moved = test::pumpUntil([&] { return hotkeys() >= 2; }, 250);
        }
        ASSERT_TRUE(moved);
        // The key that carried Q before is A now: no hotkey.
        const std::size_t before = hotkeys();
        ASSERT_TRUE(press("ctrl+alt+a"));
        ASSERT_TRUE(press("ctrl+alt+q"));
        ASSERT_TRUE(test::pumpUntil([&] { return hotkeys() >= before + 1; }));
        test::pumpFor(50);
        EXPECT_EQ(hotkeys(), before + 1);
        const auto last = window.messagesOf(WM_HOTKEY).back();
        EXPECT_EQ(last.wParam, 5u);
    }
    EXPECT_TRUE(UnregisterHotKey(window.hwnd(), 5));
}

POINT cursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

TEST_F(DesktopWindows, ThePointerLockHoldsAtEveryCorner) {
    if (!inputSynthesisAvailable()) GTEST_SKIP() << "no XTEST";
    const RECT lock{200, 150, 500, 400};
    ASSERT_TRUE(ClipCursor(&lock));
    struct Corner {
        const char* name;
        POINT start;  // just inside
        int dx, dy;   // outward
    } corners[] = {
        {"top left", {lock.left + 2, lock.top + 2}, -1, -1},
        {"top right", {lock.right - 3, lock.top + 2}, 1, -1},
        {"bottom left", {lock.left + 2, lock.bottom - 3}, -1, 1},
        {"bottom right", {lock.right - 3, lock.bottom - 3}, 1, 1},
    };
    for (const Corner& c : corners) {
        for (int step : {1, 3, 4, 7, 16}) {
            for (const POINT ratio : {POINT{1, 1}, POINT{2, 1}, POINT{1, 2}}) {
                SetCursorPos(c.start.x, c.start.y);  // a warp: barriers do not stop it
                test::pumpFor(5);
                for (int i = 0; i < 6; ++i) {
                    mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(c.dx * step * ratio.x),
                                static_cast<DWORD>(c.dy * step * ratio.y), 0, 0);
                }
                test::pumpFor(10);
                const POINT now = cursor();
                EXPECT_TRUE(now.x >= lock.left && now.x < lock.right && now.y >= lock.top && now.y < lock.bottom)
                    << c.name << ", steps of " << step << " (" << ratio.x << ":" << ratio.y << "): at " << now.x
                    << "," << now.y;
            }
        }
    }
    ClipCursor(nullptr);
}

TEST_F(DesktopWindows, AMessageBoxRaisedWhileThePointerIsCapturedCanBeClicked) {
    const MessageBoxHandler previous = setMessageBoxPresenter(nullptr);
    installMessageBoxWindow();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    test::RecordingWindow window(60, 60, 200, 100);
    int grab = -1;
    bool boxSeen = false;
    window.handler = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == WM_LBUTTONDOWN) {
            // A press that captures the pointer and, before its release,
            // reports a failure in a box.
            SetCapture(window.hwnd());
            SetTimer(window.hwnd(), 9, 20, nullptr);
            MessageBoxW(window.hwnd(), u"The device cannot be used.", u"Box", MB_OK);
            KillTimer(window.hwnd(), 9);
            ReleaseCapture();
            result = 0;
            return true;
        }
        if (message == WM_TIMER && wParam == 9) {
            const HWND box = FindWindowW(u"QuelmorMessageBox", nullptr);
            if (!box || !IsWindowVisible(box)) return true;
            // While the box is up, nobody holds the pointer: another client
            // could take it, as the box's own clicks need.
            grab = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime);
            if (grab == GrabSuccess) XUngrabPointer(other, CurrentTime);
            XSync(other, False);
            boxSeen = true;
            DestroyWindow(box);
            return true;
        }
        return false;
    };
    PostMessageW(window.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_TRUE(test::pumpUntil([&] { return boxSeen; }, 5000));
    EXPECT_EQ(grab, GrabSuccess);
    XCloseDisplay(other);
    setMessageBoxPresenter(previous);
}

}  // namespace
