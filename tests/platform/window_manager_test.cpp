// What a Linux desktop reads from our windows (class, UTF-8 title, process,
// icon, size limits), read back with xprop, and a window manager that keeps
// a window at the procedure's minimum size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/bitmap_loader.h"
#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/message_pump.h"
#include "tests/support/xvfb.h"

namespace {

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Pumps first: the loop sends what the program asked for when it next waits.
std::string property(HWND hwnd, const char* name, const char* format = nullptr) {
    test::pumpFor(20);
    std::string command = "xprop -notype -id " + std::to_string(hwnd);
    if (format) command += std::string(" -f ") + name + " " + format;
    return run(command + " " + name + " 2>&1");
}

POINT minimum{220, 160};
// A command run when the window is about to be mapped for the first time.
std::string beforeFirstMap;

LRESULT limitedProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO) {
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minimum;
        return 0;
    }
    if (message == WM_SHOWWINDOW && wParam && !beforeFirstMap.empty()) {
        run(beforeFirstMap);
        beforeFirstMap.clear();
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A running openbox on the test display, for the length of one test.
class WindowManager {
public:
    WindowManager() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !running(); ++i) ::usleep(50000);
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const {
        return run("xprop -root _NET_SUPPORTING_WM_CHECK 2>&1").find("window id") != std::string::npos;
    }

private:
    pid_t pid_ = -1;
};

class WindowManagerHints : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::ensureDisplay()); }

    void SetUp() override {
        minimum = POINT{220, 160};
        beforeFirstMap.clear();
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = limitedProcedure;
        windowClass.lpszClassName = u"QuelmorHintsTest";
        RegisterClassW(&windowClass);
        hwnd = CreateWindowExW(0, u"QuelmorHintsTest", u"hints", WS_POPUP | WS_BORDER | WS_THICKFRAME, 40, 40,
                               400, 300, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        UnregisterClassW(u"QuelmorHintsTest", nullptr);
    }

    SIZE sizeAfterResizeTo(int width, int height) {
        run("xdotool windowsize " + std::to_string(hwnd) + " " + std::to_string(width) + " " +
            std::to_string(height));
        test::pumpFor(300);
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }

    HWND hwnd = 0;
};

TEST_F(WindowManagerHints, DesktopReadsClassTitleProcessAndMinimum) {
    EXPECT_NE(property(hwnd, "WM_CLASS").find("\"quelmor\", \"Quelmor\""), std::string::npos);
    EXPECT_NE(property(hwnd, "_NET_WM_PID").find(std::to_string(getpid())), std::string::npos);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_NE(property(hwnd, "WM_CLIENT_MACHINE").find("\"" + std::string(host) + "\""), std::string::npos)
        << property(hwnd, "WM_CLIENT_MACHINE");
    EXPECT_NE(property(hwnd, "WM_NORMAL_HINTS").find("minimum size: 220 by 160"), std::string::npos);

    // The UTF-8 name follows the title.
    SetWindowTextW(hwnd, u"Плеер ♫ 周");
    EXPECT_NE(property(hwnd, "_NET_WM_NAME", "8u").find("\"Плеер ♫ 周\""), std::string::npos)
        << property(hwnd, "_NET_WM_NAME", "8u");

    // A changed minimum reaches the window manager with the next reframe.
    minimum = POINT{300, 200};
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_NE(property(hwnd, "WM_NORMAL_HINTS").find("minimum size: 300 by 200"), std::string::npos);
}

TEST_F(WindowManagerHints, IconIsPublishedAsPlainArgbPixels) {
    EXPECT_EQ(property(hwnd, "_NET_WM_ICON").find("= "), std::string::npos);
    // A 2 x 1 icon: an orange pixel and a black one.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP pixels = CreateCompatibleBitmap(dc, 2, 1);
    HGDIOBJ previous = SelectObject(dc, pixels);
    HBRUSH orange = CreateSolidBrush(RGB(0xFF, 0x80, 0x00));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT left{0, 0, 1, 1};
    const RECT right{1, 0, 2, 1};
    FillRect(dc, &left, orange);
    FillRect(dc, &right, black);
    DeleteObject(orange);
    DeleteObject(black);
    SelectObject(dc, previous);
    HICON icon = createIconFromBitmap(pixels);
    ASSERT_NE(icon, nullptr);

    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    const std::string published = property(hwnd, "_NET_WM_ICON", "32c");
    // Width, height, then 0xFFFF8000 and 0xFF000000.
    EXPECT_NE(published.find("= 2, 1, 4294934528, 4278190080"), std::string::npos) << published;

    // Taking the icon away removes the property.
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
    EXPECT_EQ(property(hwnd, "_NET_WM_ICON").find("= "), std::string::npos);
    DestroyIcon(icon);
    DeleteObject(pixels);
    DeleteDC(dc);
}

// Where the server shows the window, as another program sees it.
POINT serverPosition(HWND hwnd) {
    const std::string geometry = run("xdotool getwindowgeometry " + std::to_string(hwnd));
    POINT at{-1, -1};
    const auto found = geometry.find("Position: ");
    if (found != std::string::npos) std::sscanf(geometry.c_str() + found, "Position: %d,%d", &at.x, &at.y);
    return at;
}

TEST_F(WindowManagerHints, FirstPlacementHoldsTheAskedPositionUntilTheManagerPlacedIt) {
    WindowManager manager;
    ASSERT_TRUE(manager.running());
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const LONG x = work.left + (work.right - work.left - 400) / 2;
    const LONG y = work.top + (work.bottom - work.top - 300) / 2;
    MoveWindow(hwnd, x, y, 400, 300, FALSE);
    test::pumpFor(50);
    // Something moves the window to the corner just before the map, so the
    // manager places it there and reports that as the first position.
    beforeFirstMap = "xdotool windowmove " + std::to_string(hwnd) + " 0 0";
    ShowWindow(hwnd, SW_SHOWNORMAL);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, x);
    EXPECT_EQ(rect.top, y);
    test::pumpFor(500);
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, x);
    EXPECT_EQ(rect.top, y);
    const POINT shown = serverPosition(hwnd);
    EXPECT_EQ(shown.x, x);
    EXPECT_EQ(shown.y, y);

    // Once placed, moves by the manager (a user's drag) are taken as they come.
    run("xdotool windowmove " + std::to_string(hwnd) + " 10 20");
    test::pumpFor(300);
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    ShowWindow(hwnd, SW_HIDE);
}

TEST_F(WindowManagerHints, WindowManagerRefusesSizesBelowTheMinimum) {
    WindowManager manager;
    ASSERT_TRUE(manager.running());
    ShowWindow(hwnd, SW_SHOWNORMAL);
    test::pumpFor(200);

    SIZE size = sizeAfterResizeTo(50, 40);
    EXPECT_EQ(size.cx, 220);
    EXPECT_EQ(size.cy, 160);

    // A raised minimum is honoured from the next placement on.
    minimum = POINT{300, 200};
    MoveWindow(hwnd, 40, 40, 400, 300, TRUE);
    test::pumpFor(200);
    size = sizeAfterResizeTo(50, 40);
    EXPECT_EQ(size.cx, 300);
    EXPECT_EQ(size.cy, 200);
    ShowWindow(hwnd, SW_HIDE);
}

}  // namespace
