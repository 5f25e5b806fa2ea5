// The on-screen display on the real main window, on a private X server with
// a window manager: what it shows and where (read back from the screen),
// clicks passing through it, its countdown and the modes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/main_procedure.h"
#include "audio/track_info.h"
#include "core/app_state.h"
#include "desktop/osd.h"
#include "platform/window_system.h"
#include "tests/desktop/desktop_tools.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/player_process.h"
#include "tests/support/ppm_image.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;

RECT placement(HWND window) {
    return test::placementOf(window);
}

bool screenshot(const RECT& area, test::Image& image, const fs::path& file) {
    const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "quelmor_screen_probe";
    const std::string command = probe.string() + " " + std::to_string(area.left) + " " +
                                std::to_string(area.top) + " " + std::to_string(area.right - area.left) +
                                " " + std::to_string(area.bottom - area.top) + " " + file.string();
    return std::system(command.c_str()) == 0 && test::readPpm(file.string(), image);
}

class OsdTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, nullptr));
        ASSERT_TRUE(createOsd());
        setInfo(u"Night Drive.07", u"The Testers", u" ");
    }
    void TearDown() override {
        destroyOsd();
        destroyMainWindow();
        resetAppState(appState());
    }
    void setInfo(const char16_t* title, const char16_t* artist, const char16_t* album) {
        ListGrid* list = mainWindow().trackInfo;
        EXPECT_TRUE(list->setCellText(0, 0, title, -1));
        EXPECT_TRUE(list->setCellText(0, 1, artist, -1));
        EXPECT_TRUE(list->setCellText(0, 2, album, -1));
    }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) osdTick();
    }
    // The OSD as the server shows it, once it is mapped at its place.
    RECT shownAt() {
        RECT at{};
        test::pumpUntil([&] {
            at = placement(osdWindow());
            return at.right - at.left > 1;
        });
        return at;
    }

    test::TempDir temp;
};

TEST_F(OsdTest, TrackStartShowsTheTextsAtTheTopRightUntilTheCountdownEnds) {
    appState().OSDView = 1;
    showOsd();
    EXPECT_TRUE(osdShown());
    EXPECT_EQ(osdCountdown(), OsdShowTicks);
    EXPECT_EQ(osdText(0), u"Night Drive");  // the track number goes
    EXPECT_EQ(osdText(1), u"The Testers");
    EXPECT_EQ(osdText(2), u"");

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const RECT at = shownAt();
    EXPECT_EQ(at.right, work.right - 10);
    EXPECT_EQ(at.top, 20);
    EXPECT_EQ(at.bottom - at.top, 3 * 17 + 3);  // title, artist, seek bar
    EXPECT_GE(at.right - at.left, 150 + 21);

    test::Image image;
    ASSERT_TRUE(screenshot(at, image, temp / "osd.ppm"));
    int titlePixels = 0;
    int keyPixels = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const COLORREF c = image.at(x, y);
            if (y < 17 && test::near(c, 0xFFFFFF, 16)) ++titlePixels;
            if (c == OsdKeyColour) ++keyPixels;
        }
    EXPECT_GT(titlePixels, 20);
    EXPECT_EQ(keyPixels, 0);  // the key colour is a hole, never drawn

    ticks(OsdShowTicks);
    EXPECT_TRUE(osdShown());
    EXPECT_EQ(osdCountdown(), 0);
    EXPECT_FALSE(osdTickAtRest());
    ticks(1);
    EXPECT_FALSE(osdShown());
    EXPECT_EQ(osdCountdown(), -1);
    EXPECT_TRUE(osdTickAtRest());
    EXPECT_TRUE(test::pumpUntil([] { return !test::isMapped(osdWindow()); }));
}

TEST_F(OsdTest, TitlesWithoutTagsShowTheFileNameAndLongOnesAreCut) {
    appState().lastPlayedFile.assign(u"/music/album/untagged take.wav");
    struct Case {
        std::u16string title;
        std::u16string shown;
    } cases[] = {
        {u"", u"untagged take.wav"},
        {PlaceholderTitleRow, u"untagged take.wav"},  // what the panel shows before any track
        {u"Plain", u"Plain"},
        {std::u16string(200, u'a') + u".5", std::u16string(170, u'a')},
        {std::u16string(165, u'b') + u".12" + std::u16string(30, u'c'), std::u16string(165, u'b')},
    };
    appState().OSDView = 0;
    for (const Case& c : cases) {
        setInfo(c.title.c_str(), u"", u"Album");
        drawOsd(true);
        EXPECT_EQ(osdText(0), c.shown);
        EXPECT_EQ(osdText(1), u"");
        EXPECT_EQ(osdText(2), u"Album");
    }
}

TEST_F(OsdTest, ClicksPassThroughToTheWindowBelow) {
    appState().OSDView = 2;
    drawOsd(true);
    const RECT picture = shownAt();
    ASSERT_GT(picture.right, 0);
    // A window of ours right under the display.
    test::ToolkitWindow below(picture.right - picture.left + 60, 160);
    MoveWindow(below.window.hwnd, picture.left - 30, 0, picture.right - picture.left + 60, 160, TRUE);
    ASSERT_TRUE(test::pumpUntil([&] {
        const RECT r = placement(below.window.hwnd);
        return r.left == picture.left - 30 && r.top == 0;
    }));
    cycleOsdMode();  // OSDView 2 → always shown, raised above it
    EXPECT_EQ(appState().OSDView, 0u);
    EXPECT_TRUE(osdShown());
    const RECT at = shownAt();

    // A pixel of the title: part of the display's picture.
    test::Image image;
    ASSERT_TRUE(screenshot(at, image, temp / "over.ppm"));
    POINT hit{-1, -1};
    for (int y = 2; y < 16 && hit.x < 0; ++y)
        for (int x = 3; x < image.width / 2 && hit.x < 0; ++x)
            if (test::near(image.at(x, y), 0xFFFFFF, 8)) hit = POINT{x, y};
    ASSERT_GE(hit.x, 0);
    below.forget();
    const std::string click = "xdotool mousemove " + std::to_string(at.left + hit.x) + " " +
                              std::to_string(at.top + hit.y) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(test::pumpUntil([&] { return below.received(WM_LBUTTONDOWN) > 0; }));
    EXPECT_TRUE(osdShown());
}

TEST_F(OsdTest, ModesCycleAsTheHotkeyAsks) {
    // Never: a track start shows nothing; the hotkey makes it permanent.
    appState().OSDView = 2;
    showOsd();
    EXPECT_FALSE(osdShown());
    EXPECT_EQ(osdCountdown(), -1);
    cycleOsdMode();
    EXPECT_EQ(appState().OSDView, 0u);
    EXPECT_TRUE(osdShown());
    ticks(500);
    EXPECT_TRUE(osdShown());  // mode 0 never hides
    // Always → for a while, hidden at once.
    cycleOsdMode();
    EXPECT_EQ(appState().OSDView, 1u);
    EXPECT_FALSE(osdShown());
    // Counting down: the hotkey only ends the countdown.
    showOsd();
    EXPECT_EQ(osdCountdown(), OsdShowTicks);
    runHotkeyAction(28);
    EXPECT_EQ(appState().OSDView, 1u);
    EXPECT_EQ(osdCountdown(), -1);
    EXPECT_FALSE(osdShown());
    // Not counting: always again.
    runHotkeyAction(29);
    EXPECT_EQ(appState().OSDView, 0u);
    EXPECT_TRUE(osdShown());
}

TEST_F(OsdTest, AlwaysShownItRestsUntilWhatItShowsChanges) {
    appState().OSDView = 0;
    drawOsd(true);
    showOsd();
    EXPECT_TRUE(osdTickAtRest());
    mainWindow().seekBar->setValue(mainWindow().seekBar->maximum / 2 + 1);
    setInfo(u"Another.1", u"Someone", u"Somewhere");
    EXPECT_FALSE(osdTickAtRest());
    ticks(9);
    EXPECT_FALSE(osdTickAtRest());  // unforced pictures come every tenth tick
    ticks(1);
    EXPECT_TRUE(osdTickAtRest());
    EXPECT_EQ(osdText(0), u"Another");
    EXPECT_EQ(osdText(2), u"Somewhere");
    EXPECT_EQ(shownAt().bottom - shownAt().top, 4 * 17 + 3);
}

// The player itself: a track given on the command line starts, the display
// comes up with its title and goes again about two seconds later.
TEST(OsdPlayer, ATrackStartShowsItForAWhile) {
    ASSERT_TRUE(test::ensureWindowManager());
    test::TempDir media;
    test::useNullAlsa(media);
    const fs::path track = test::makeAudio(media, "Evening Tone.wav", "sine=frequency=440:duration=8");
    test::PlayerProcess player;
    test::writeFile(player.folder() / "Settings.ini",
                    "\xEF\xBB\xBF[General]\r\nOSDView = 1\r\nisShowCPU = 0\r\n");
    const pid_t pid = player.start({track.string()});
    ASSERT_TRUE(player.waitForInstance());
    unsigned long osd = 0;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            const std::string info = test::capture("xwininfo -name Quelmor_OSD 2>/dev/null");
            osd = info.empty() ? 0 : std::stoul(info.substr(info.find("0x")), nullptr, 16);
            return osd && test::isMapped(osd);
        },
        10000));
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(test::pumpUntil([&] { return !test::isMapped(osd); }, 10000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    EXPECT_GT(seconds, 1.0);  // 200 ticks of 10 ms
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player.waitExit(pid, 10000), 0);
}

}  // namespace
