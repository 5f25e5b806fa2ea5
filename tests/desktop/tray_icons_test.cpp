// The tray icons: the CPU meter's levels and tips, the language icon's
// choices, and the icons in a real notification area (trayer on a private X
// server with a window manager): docking, a tray that starts late or
// restarts, clicks reaching the owner and the player hiding and showing
// from its icon. Also the player's idle cost with the icons and the OSD on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/app_state.h"
#include "desktop/tray_icons.h"
#include "platform/system_tray.h"
#include "platform/window_system.h"
#include "tests/desktop/desktop_tools.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/player_process.h"
#include "tests/support/recording_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

std::u16string tipOf(const TrayIcon& icon) {
    return icon.notifyData().szTip;
}

// trayer on the test display, ended with the object.
class Tray {
public:
    Tray() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
            }
            ::execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                     "--height", "24", "--SetDockType", "true", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Tray() { stop(); }
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// Whether the window sits inside another program's window (embedded).
bool embedded(unsigned long window) {
    const std::string info =
        test::capture("xwininfo -children -id " + std::to_string(window) + " 2>/dev/null");
    const std::size_t parent = info.find("Parent window id:");
    return parent != std::string::npos && info.find("(the root window)", parent) > info.find('\n', parent);
}

TEST(CpuUsageIcon, LevelsRoundAndPercentsFollowTheLoad) {
    struct Case {
        std::uint64_t busy, total;
        int level, percent;
    } cases[] = {
        {0, 100, 0, 0}, {50, 100, 6, 50},  // 5.5 rounds up
        {4, 100, 0, 4}, {5, 100, 1, 5},   {100, 100, 11, 100}, {1, 3, 4, 33}, {0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CpuUsageIcon::levelOf(c.busy, c.total), c.level) << c.busy << "/" << c.total;
        EXPECT_EQ(CpuUsageIcon::percentOf(c.busy, c.total), c.percent) << c.busy << "/" << c.total;
    }
}

TEST(CpuUsageIcon, TheBarGrowsFromTheBottomOneRowALevel) {
    constexpr std::uint32_t Green = 0xFF00FF00;
    for (int level : {0, 1, 6, 11}) {
        const auto pixels = cpuMeterPixels(level);
        int greenRows = 0;
        for (int row = 0; row < 16; ++row) {  // top row first
            const bool green = pixels[static_cast<std::size_t>(row * 16 + 5)] == Green;
            greenRows += green;
            // The bar starts above the frame's bottom line (image row 12).
            if (green) {
                EXPECT_GE(row, 13 - level) << level;
            }
        }
        EXPECT_EQ(greenRows, level);
        EXPECT_EQ(pixels[13 * 16 + 3], 0xFFFFFFFFu);  // the bottom frame line stays white
    }
}

class TrayIconsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        resetTrayMemories();
    }
    void TearDown() override {
        destroyTrayIcons();
        resetAppState(appState());
    }
    test::ToolkitWindow owner{120, 80};
};

TEST_F(TrayIconsTest, CpuTipChangesOnlyWithTheLevel) {
    appState().isShowCPU = true;
    CpuUsageIcon icon(owner.window.hwnd);
    // Times as the system counts them: kernel includes idle.
    icon.takeSample(1000, 2000, 1000);                 // the base
    resetTrayMemories();                               // whatever the step from the system's own times showed
    icon.takeSample(1000 + 50, 2000 + 50, 1000 + 50);  // busy 50 of 100
    EXPECT_EQ(tipOf(icon), u"CPU Usage: 50%");
    EXPECT_EQ(icon.notifyData().hIcon, icon.levelIcon(6));
    icon.takeSample(1050 + 48, 2050 + 48, 1050 + 52);  // 52 %, still level 6
    EXPECT_EQ(tipOf(icon), u"CPU Usage: 50%");
    icon.takeSample(1098 + 10, 2098 + 10, 1102 + 90);  // 90 %
    EXPECT_EQ(tipOf(icon), u"CPU Usage: 90%");
    EXPECT_EQ(icon.notifyData().hIcon, icon.levelIcon(10));
}

TEST_F(TrayIconsTest, LanguagesPickTheirPictureAndTip) {
    appState().isShowLanguage = true;
    KeyboardLanguageIcon icon(owner.window.hwnd);
    struct Case {
        WORD language;
        const char16_t* tip;
        bool picture;
    } cases[] = {{1049, u"Russian", true},
                 {1033, u"English", true},
                 {1041, u"Japanese", true},
                 {1031, u"Unsupported", false}};
    for (const Case& c : cases) {
        icon.showLanguage(c.language);
        EXPECT_EQ(tipOf(icon), c.tip);
        EXPECT_EQ(icon.notifyData().hIcon != nullptr, c.picture) << c.language;
    }
}

TEST_F(TrayIconsTest, IconsWaitForATrayAndComeBackAfterItRestarts) {
    NOTIFYICONDATAW data;
    data.hWnd = owner.window.hwnd;
    data.uID = 7;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_APP;
    std::copy_n(u"waiting", 8, data.szTip);
    // No tray: adding and changing fail at once, nothing hangs.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(trayIconWindow(owner.window.hwnd, 7), 0u);
    {
        Tray tray;  // starts after the icon was asked for
        ASSERT_TRUE(test::pumpUntil(
            [&] {
                const HWND icon = trayIconWindow(owner.window.hwnd, 7);
                return icon && embedded(icon);
            },
            10000));
        EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // already there
        tray.stop();
        EXPECT_TRUE(test::pumpUntil([&] { return trayIconWindow(owner.window.hwnd, 7) == 0; }));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    }
    Tray again;
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            const HWND icon = trayIconWindow(owner.window.hwnd, 7);
            return icon && embedded(icon);
        },
        10000));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_EQ(trayIconWindow(owner.window.hwnd, 7), 0u);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST_F(TrayIconsTest, ClicksOnAnIconReachTheOwnerAsTheTrayMessage) {
    Tray tray;
    appState().isShowCPU = true;
    appState().isShowLanguage = true;
    createTrayIcons(owner.window.hwnd);
    HWND cpu = 0;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            cpu = trayIconWindow(owner.window.hwnd, 0);
            return cpu && embedded(cpu) && trayIconWindow(owner.window.hwnd, 1) != 0;
        },
        10000));
    test::pumpFor(300);
    const RECT at = test::placementOf(cpu);
    // The tray sizes the icon from its hints: a whole icon, not a sliver.
    EXPECT_GE(at.right - at.left, 16);
    EXPECT_GE(at.bottom - at.top, 16);
    owner.forget();
    for (const char* button : {"1", "3", "2"}) {
        const std::string click = "xdotool mousemove " + std::to_string((at.left + at.right) / 2) + " " +
                                  std::to_string((at.top + at.bottom) / 2) + " click " + button;
        ASSERT_EQ(std::system(click.c_str()), 0);
        test::pumpFor(600);  // apart from the next: no double click
    }
    ASSERT_TRUE(test::pumpUntil([&] { return owner.received(WM_APP) >= 6; }));
    std::vector<LPARAM> presses;
    for (const test::CallbackCall& call : owner.seen)
        if (call.message == WM_APP) {
            EXPECT_EQ(call.wParam, 0u);  // the CPU icon's id
            presses.push_back(call.lParam);
        }
    EXPECT_EQ(presses, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                            WM_MBUTTONDOWN, WM_MBUTTONUP}));

    // Turned off and on again in the settings: back at once, whatever the load.
    trayIcon(0)->remove();
    EXPECT_EQ(trayIconWindow(owner.window.hwnd, 0), 0u);
    trayIcon(0)->update(true);
    EXPECT_NE(trayIconWindow(owner.window.hwnd, 0), 0u);
}

TEST_F(TrayIconsTest, TheTipShowsWhileThePointerRestsOnTheIcon) {
    Tray tray;
    NOTIFYICONDATAW data;
    data.hWnd = owner.window.hwnd;
    data.uID = 3;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_APP;
    std::copy_n(u"Tip ♫ 7%", 9, data.szTip);
    // Kept until the tray that has just started docks it.
    Shell_NotifyIconW(NIM_ADD, &data);
    struct Removal {
        NOTIFYICONDATAW& data;
        ~Removal() { Shell_NotifyIconW(NIM_DELETE, &data); }
    } removal{data};
    HWND icon = 0;
    ASSERT_TRUE(test::pumpUntil([&] { return (icon = trayIconWindow(owner.window.hwnd, 3)) && embedded(icon); }, 10000));
    test::pumpFor(300);
    const RECT at = test::placementOf(icon);
    const auto pointTo = [](int x, int y) {
        return std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()) == 0;
    };
    ASSERT_TRUE(pointTo(at.left + 200, at.bottom + 200));
    test::pumpFor(50);
    EXPECT_EQ(trayTipWindow(), 0u);
    const int x = (at.left + at.right) / 2;
    const int y = (at.top + at.bottom) / 2;
    ASSERT_TRUE(pointTo(x, y));
    HWND tip = 0;
    ASSERT_TRUE(test::pumpUntil([&] { return (tip = trayTipWindow()) && test::isMapped(tip); }));
    const std::string name = test::capture("LC_ALL=C.UTF-8 xprop -id " + std::to_string(tip) + " _NET_WM_NAME");
    EXPECT_NE(name.find("\"Tip ♫ 7%\""), std::string::npos) << name;
    // Beside the pointer, whole on the screen.
    const RECT shown = test::placementOf(tip);
    EXPECT_GT(shown.right - shown.left, 20);
    EXPECT_GE(shown.left, 0);
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(std::abs((shown.top + shown.bottom) / 2 - y), 60);

    // A new tip while it shows is the one shown.
    std::copy_n(u"Tip ♫ 93%", 10, data.szTip);
    data.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(test::pumpUntil([&] {
        const HWND now = trayTipWindow();
        return now && test::capture("LC_ALL=C.UTF-8 xprop -id " + std::to_string(now) + " _NET_WM_NAME")
                              .find("93%") != std::string::npos;
    }));

    ASSERT_TRUE(pointTo(at.left + 200, at.bottom + 200));
    EXPECT_TRUE(test::pumpUntil([&] { return trayTipWindow() == 0; }));
}

// ---- The player ---------------------------------------------------------------------------

class PlayerTrayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(home_);
    }
    pid_t startPlayer(const std::string& general) {
        test::writeFile(player_.folder() / "Settings.ini", "\xEF\xBB\xBF[General]\r\n" + general);
        const pid_t pid = player_.start({});
        EXPECT_TRUE(player_.waitForInstance());
        window_ = test::PlayerProcess::windowOf(pid);
        EXPECT_NE(window_, 0u);
        return pid;
    }
    // Every icon of ours a tray holds.
    static int dockedIcons() {
        const std::string tree = test::capture("xwininfo -root -tree 2>/dev/null");
        int count = 0;
        for (std::size_t at = tree.find("(\"quelmor\" \"Quelmor\")"); at != std::string::npos;
             at = tree.find("(\"quelmor\" \"Quelmor\")", at + 1)) {
            const std::size_t start = tree.rfind("0x", at);
            const unsigned long window = std::stoul(tree.substr(start, at - start), nullptr, 16);
            const std::string info =
                test::capture("xprop -id " + std::to_string(window) + " _XEMBED_INFO 2>/dev/null");
            if (info.find("_XEMBED_INFO(_XEMBED_INFO)") != std::string::npos && embedded(window)) ++count;
        }
        return count;
    }
    std::string states() const {
        return test::capture("xprop -id " + std::to_string(window_) + " _NET_WM_STATE 2>/dev/null");
    }
    bool onTopWithoutTaskbarButton() const {
        const std::string now = states();
        return now.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
               now.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
    }
    // The docked icon whose name (its tip) starts with `tip` (a tip window
    // showing the same text is no icon).
    static unsigned long iconNamed(const std::string& tip) {
        const std::string tree = test::capture("xwininfo -root -tree 2>/dev/null");
        for (std::size_t at = tree.find(" \"" + tip); at != std::string::npos; at = tree.find(" \"" + tip, at + 1)) {
            const std::size_t start = tree.rfind("0x", at);
            const unsigned long window = std::stoul(tree.substr(start, at - start), nullptr, 16);
            if (embedded(window)) return window;
        }
        return 0;
    }

    test::TempDir home_;
    test::PlayerProcess player_;
    unsigned long window_ = 0;
};

TEST_F(PlayerTrayTest, TheMeterIconHidesAndShowsThePlayer) {
    startPlayer("isVisible = 1\r\nisShowCPU = 1\r\nOSDView = 2\r\n");
    Tray tray;  // after the player: it picks the icon up
    unsigned long icon = 0;
    ASSERT_TRUE(test::pumpUntil([&] { return (icon = iconNamed("CPU Usage: ")) != 0; }, 10000));
    ASSERT_TRUE(test::isMapped(window_));
    const RECT at = test::placementOf(icon);
    const std::string click = "xdotool mousemove " + std::to_string((at.left + at.right) / 2) + " " +
                              std::to_string((at.top + at.bottom) / 2) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(test::pumpUntil([&] { return !test::isMapped(window_); }, 5000));
    test::pumpFor(600);
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(test::pumpUntil([&] { return test::isMapped(window_); }, 5000));
    // Back as it was: on top of other windows, without a taskbar button.
    EXPECT_TRUE(test::pumpUntil([&] { return onTopWithoutTaskbarButton(); }, 5000)) << states();
}

TEST_F(PlayerTrayTest, AMeterSwitchedOffInTheSettingsStaysOutOfTheTray) {
    Tray tray;
    startPlayer("isVisible = 1\r\nisShowCPU = 0\r\nisShowLanguage = 1\r\nOSDView = 2\r\n");
    // The language icon asked to dock after anything made from the defaults
    // before the settings were read: once it is in, so would that be.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return iconNamed("English") != 0;
        },
        10000))
        << test::capture("xwininfo -root -tree | grep -i quelmor");
    EXPECT_EQ(dockedIcons(), 1);
    EXPECT_EQ(iconNamed("CPU Usage: "), 0u);
}

TEST_F(PlayerTrayTest, BarModeGivesTheForegroundBackToTheWindowBefore) {
    startPlayer("isVisible = 1\r\nOSDView = 2\r\n");
    ASSERT_TRUE(test::pumpUntil([&] { return test::isMapped(window_); }, 5000));
    // A window of another program (this test) has the foreground, then the
    // person clicks into the player.
    test::RecordingWindow other(700, 500, 160, 100);
    const auto foreground = [](HWND hwnd) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            SetForegroundWindow(hwnd);
            if (test::pumpUntil([&] { return GetForegroundWindow() == hwnd; }, 200)) return true;
        }
        return false;
    };
    ASSERT_TRUE(foreground(other.hwnd()));
    ASSERT_TRUE(foreground(static_cast<HWND>(window_)));
    // Win+`: bar mode, and the foreground goes back. The keys are taken
    // after the first picture: pressed again until they are.
    bool back = false;
    for (int attempt = 0; attempt < 20 && !back; ++attempt) {
        ASSERT_EQ(std::system("xdotool key super+grave"), 0);
        back = test::pumpUntil([&] { return GetForegroundWindow() == other.hwnd(); }, 500);
    }
    EXPECT_TRUE(back);
}

TEST_F(PlayerTrayTest, APlayerNotOnTopHasATaskbarButton) {
    startPlayer("isVisible = 1\r\nisOnTop = 0\r\nOSDView = 2\r\n");
    ASSERT_TRUE(test::pumpUntil([&] { return test::isMapped(window_); }, 5000));
    test::pumpFor(300);
    const std::string now = states();
    EXPECT_EQ(now.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << now;
    EXPECT_EQ(now.find("_NET_WM_STATE_ABOVE"), std::string::npos) << now;
}

// Nanoseconds of CPU the whole process ran, from the scheduler's clock.
std::uint64_t cpuNanoseconds(pid_t pid) {
    std::uint64_t total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        std::uint64_t ran = 0;
        if (in >> ran) total += ran;
    }
    return total;
}

TEST_F(PlayerTrayTest, IdleCostWithTheIconsAndTheDisplayOnAndOff) {
    Tray tray;
    struct Run {
        const char* name;
        const char* settings;
    } runs[] = {
        {"tray icons and OSD off", "isShowCPU = 0\r\nisShowLanguage = 0\r\nOSDView = 2\r\n"},
        {"CPU and language icons, OSD always shown",
         "isShowCPU = 1\r\nisShowLanguage = 1\r\nOSDView = 0\r\n"},
        {"the same, isTrayUpdateLow",
         "isShowCPU = 1\r\nisShowLanguage = 1\r\nOSDView = 0\r\nisTrayUpdateLow = 1\r\n"},
    };
    for (const Run& run : runs) {
        const pid_t pid = startPlayer(run.settings);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::uint64_t before = cpuNanoseconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double msPerSecond = static_cast<double>(cpuNanoseconds(pid) - before) / 1e6 / seconds;
        std::printf("idle CPU, %s: %.3f ms per second\n", run.name, msPerSecond);
        RecordProperty(run.name, std::to_string(msPerSecond));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(player_.waitExit(pid, 10000), 0);
    }
}

}  // namespace
