// The composed main window on a private X server with a window manager:
// the compact jump while resizing, small mode, the seek bar's end click,
// the time texts, the volume slider and a screenshot of the demo program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "gui/drawing.h"
#include "gui/theme_palettes.h"
#include "media/play_list.h"
#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/ppm_image.h"
#include "tests/support/test_support.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/xvfb.h"
#include "ui/main_layout.h"
#include "ui/lyrics_search.h"
#include "ui/main_window.h"
#include "ui/seek_bar.h"

namespace {

using test::ensureWindowManager;

// Records what the controls ask for; the seek goes on to the play order.
struct RecordingEvents : MainWindowEvents {
    bool seekable = true;
    int waveformWidth = 0;
    int waveformShift = 0;
    std::vector<std::int32_t> seeks;
    std::uint32_t volume = 0;
    bool muted = false;
    int muteToggles = 0;

    bool channelSeekable() override { return seekable; }
    void seekRequested(std::int32_t position) override {
        seeks.push_back(position);
        MainWindowEvents::seekRequested(position);
    }
    bool engineStarted() override { return true; }
    std::uint32_t readVolume(bool& isMuted) override {
        isMuted = muted;
        return volume;
    }
    void applyVolume(std::uint32_t value) override { volume = value; }
    // A waveform picture of `waveformWidth` columns: stripes in the top half
    // (the bottom half black, so transparent), shifted by `waveformShift`.
    void drawWaveform(Surface& surface, int x, int y, int left, int right) override {
        for (int column = std::max(left, 0); column < std::min(right, waveformWidth); ++column) {
            const auto shade = static_cast<unsigned>((column + waveformShift) * 37 % 256);
            fillRectangle(surface, RECT{x + column, y, x + column + 1, y + 8}, RGB(shade, 255 - shade, 90));
        }
    }
    std::uint64_t waveformRevision() override { return static_cast<std::uint64_t>(waveformShift); }
    void toggleMute() override {
        muted = !muted;
        ++muteToggles;
    }
};

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        playOrderState() = PlayOrderState{};
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, &events));
        showWindow(0, mainWindow().window);
        test::pumpFor(150);
    }
    void TearDown() override {
        destroyMainWindow();
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    MainWindow& m = mainWindow();
    RecordingEvents events;

    RECT windowRect() {
        RECT rect{};
        GetWindowRect(m.window.hwnd, &rect);
        return rect;
    }
    bool resizeTo(int width, int height) {
        const RECT r = windowRect();
        SetWindowPos(m.window.hwnd, 0, r.left, r.top, width, height, SWP_NOZORDER);
        return test::pumpUntil([&] {
            const RECT now = windowRect();
            return now.right - now.left == width && now.bottom - now.top == height &&
                   m.window.height == height;
        });
    }
    void press(Widget& widget, int dx, UINT message = WM_LBUTTONDOWN) {
        const WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
        SendMessageW(m.window.hwnd, message, keys, test::point(widget.x + dx, widget.y + widget.height / 2));
        SendMessageW(m.window.hwnd, message + 1, 0, test::point(widget.x + dx, widget.y + widget.height / 2));
    }
    // The seek bar in the plain or the graphical look.
    void chooseSeekLook(bool graphical);
    // What the window shows of the seek bar against the bar drawn afresh; the
    // drawing in between makes the next repaint send all of it.
    bool showsTheWholeBar();
    bool nextHotkeyPosted() {
        MSG message;
        bool found = false;
        while (PeekMessageW(&message, m.window.hwnd, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
            found = found || message.wParam == HotkeyNext;
        }
        return found;
    }
};

// Where the first run places the window is worked out by startRect (see the
// layout tests); the window manager has the last word on the live position.
TEST_F(MainWindowTest, FirstRunHasTheDefaultSizeOnTheWorkArea) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = windowRect();
    EXPECT_EQ(r.right - r.left, 426);
    EXPECT_EQ(r.bottom - r.top, 566);
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_EQ(m.window.widgetCount, MainWidgetCount);
    EXPECT_EQ(m.window.widgets[WidgetSeekBar], m.seekBar);
    EXPECT_EQ(m.window.widgets[WidgetVisualiser], m.visualiser);
}

TEST_F(MainWindowTest, DraggingBelowTheThresholdJumpsToCompactAndBack) {
    const int frame = m.window.borderTop + m.window.borderBottom;
    RECT proposed = windowRect();
    proposed.bottom = proposed.top + 300 + frame;  // client 300, below 309
    SendMessageW(m.window.hwnd, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.bottom - proposed.top, 203 + frame);
    ASSERT_TRUE(resizeTo(426, static_cast<int>(proposed.bottom - proposed.top)));
    EXPECT_TRUE(m.compact);
    EXPECT_FALSE(m.fileList->visible);
    EXPECT_FALSE(m.playListGrid->visible);
    EXPECT_FALSE(m.status->visible);
    EXPECT_FALSE(m.location->visible);
    EXPECT_EQ(m.seekBar->y + m.seekBar->height, 203 - 7);

    ASSERT_TRUE(resizeTo(426, 310 + frame));
    EXPECT_FALSE(m.compact);
    EXPECT_TRUE(m.fileList->visible);
    EXPECT_TRUE(m.playListGrid->visible);
    EXPECT_TRUE(m.status->visible);

    MINMAXINFO info{};
    SendMessageW(m.window.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 289);
    EXPECT_EQ(info.ptMinTrackSize.y, 203 + frame);
}

TEST_F(MainWindowTest, SmallModeIsOneRowAndRightClicksLeaveTheSeekBar) {
    toggleSmallMode(ToggleWithoutClick);
    // The window manager may report the new height and width separately.
    ASSERT_TRUE(test::pumpUntil([&] {
        return windowRect().bottom - windowRect().top == SmallHeight && windowRect().right - windowRect().left == 564;
    }));
    EXPECT_TRUE(appState().isSmall);
    EXPECT_FALSE(m.playListGrid->visible);
    EXPECT_FALSE(m.trackInfo->visible);
    EXPECT_FALSE(m.settings->visible);
    EXPECT_TRUE(m.seekBar->visible);
    EXPECT_EQ(m.seekBar->width, 150);

    MINMAXINFO info{};
    SendMessageW(m.window.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 248);
    EXPECT_EQ(info.ptMaxTrackSize.y, 18);
    EXPECT_EQ(info.ptMinTrackSize.y, 18);

    press(*m.seekBar, 20, WM_RBUTTONDOWN);
    EXPECT_TRUE(appState().isSeekGraphical);

    toggleSmallMode(ToggleWithoutClick);
    ASSERT_TRUE(test::pumpUntil([&] {
        return windowRect().bottom - windowRect().top == 566 && windowRect().right - windowRect().left == 426;
    }));
    EXPECT_FALSE(appState().isSmall);
    EXPECT_TRUE(m.playListGrid->visible);
    EXPECT_TRUE(m.trackInfo->visible);
}

TEST_F(MainWindowTest, CaptionLeftButtonAndMaximizeLeaveSmallMode) {
    const Button& left = *m.caption->menuButton;
    const LPARAM at = test::point(left.x + left.width / 2, left.y + left.height / 2);
    SendMessageW(m.window.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(m.window.hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(appState().isSmall);
    EXPECT_FALSE(maximizeCommand(SC_MAXIMIZE));
    EXPECT_FALSE(appState().isSmall);
    EXPECT_FALSE(appState().isMaximized);

    // Maximizing swaps the seek bar to its maximized height and back.
    appState().pSeekHeightMaximized = 103;
    EXPECT_TRUE(maximizeCommand(SC_MAXIMIZE));
    EXPECT_EQ(appState().seekHeight, 103);
    EXPECT_EQ(appState().pSeekHeight, 45);
    EXPECT_EQ(appState().normalRect.bottom - appState().normalRect.top, 566);
    EXPECT_TRUE(maximizeCommand(SC_RESTORE));
    EXPECT_EQ(appState().seekHeight, 45);
    EXPECT_FALSE(appState().isMaximized);
}

TEST_F(MainWindowTest, ClickAtTheSeekBarsEndSkipsInsteadOfSeeking) {
    ASSERT_TRUE(appendRow(u"/music/", u"one", u"mp3", 60000, false));
    ASSERT_TRUE(appendRow(u"/music/", u"two", u"mp3", 60000, false));
    playOrderState().fromPlayList = true;
    m.setSeekBar(1000, 60000);
    nextHotkeyPosted();

    press(*m.seekBar, m.seekBar->width / 2);
    ASSERT_EQ(events.seeks.size(), 1u);
    EXPECT_LT(events.seeks[0], 60000);
    EXPECT_FALSE(nextHotkeyPosted());

    press(*m.seekBar, m.seekBar->width - 1);
    ASSERT_EQ(events.seeks.size(), 2u);
    EXPECT_EQ(events.seeks[1], 60000);
    EXPECT_TRUE(nextHotkeyPosted());

    // With loop on, or without a channel, the end is just a position.
    appState().isLoop = true;
    press(*m.seekBar, m.seekBar->width - 1);
    EXPECT_FALSE(nextHotkeyPosted());
    appState().isLoop = false;
    events.seekable = false;
    press(*m.seekBar, m.seekBar->width - 1);
    EXPECT_EQ(events.seeks.size(), 3u);
    EXPECT_FALSE(nextHotkeyPosted());
}

std::vector<std::string> openedAddresses;

TEST_F(MainWindowTest, DoubleClickOnTheTrackInformationSearchesLyrics) {
    openedAddresses.clear();
    const AddressOpener previous =
        setAddressOpener([](const std::string& address) { openedAddresses.push_back(address); });
    m.trackInfo->setCellText(0, 0, u"Song.3", -1);
    m.trackInfo->setCellText(0, 1, u"Band", -1);
    press(*m.trackInfo, 10);
    EXPECT_TRUE(openedAddresses.empty());
    press(*m.trackInfo, 10);  // the second press on the same pixel is the double click
    setAddressOpener(previous);
    ASSERT_EQ(openedAddresses.size(), 1u);
    EXPECT_EQ(openedAddresses[0],
              "https://www.google.com/search?&q=%42%61%6E%64+%2D+%53%6F%6E%67+%6C%79%72%69%63%73"
              "&ie=utf-8&oe=utf-8&btnI=I%27m+Feeling+Lucky");
}

// The browser is opened through xdg-open: without it the double click says so.
TEST_F(MainWindowTest, ALyricsSearchWithoutTheBrowserOpenerSaysSo) {
    std::vector<std::u16string> captions;
    const MessageBoxHandler previousHook = setMessageBoxHook([&captions](const MessageBoxRecord& box) {
        captions.push_back(box.caption);
        return IDOK;
    });
    const char* path = std::getenv("PATH");
    const std::string kept = path ? path : "";
    test::TempDir empty;
    m.trackInfo->setCellText(0, 0, u"Song.3", -1);
    m.trackInfo->setCellText(0, 1, u"Band", -1);
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "missing");
        captions.clear();
        // Installed: a stand-in that does nothing, so no browser starts.
        test::writeFile(empty / "xdg-open", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(empty / "xdg-open", std::filesystem::perms::owner_all);
        if (!installed) std::filesystem::remove(empty / "xdg-open");
        ::setenv("PATH", empty.path().c_str(), 1);
        press(*m.trackInfo, 10);
        press(*m.trackInfo, 10);
        ::setenv("PATH", kept.c_str(), 1);
        EXPECT_EQ(captions, installed ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"Lyrics search"});
        // Away from the double click's pixel, so the next press starts anew.
        press(*m.trackInfo, 30);
    }
    setMessageBoxHook(previousHook);
}

TEST_F(MainWindowTest, HourTextsInTheStatusListAndTheGraphicalBar) {
    playOrderState().totalDuration = 3600000;
    refreshTimeDisplay(false, false);
    EXPECT_EQ(std::u16string(m.status->cellText(0, StatusTimeRow)), u"时间.00:00 / 1:00:00");
    EXPECT_EQ(std::u16string(m.status->cellText(0, StatusTracksRow)), u"音轨.0 / 0");
    playOrderState().totalDuration = 3599999;
    refreshTimeDisplay(false, false);
    EXPECT_EQ(std::u16string(m.status->cellText(0, StatusTimeRow)), u"时间.00:00 / 59:59");

    // Seek bar 45 high: the times go to the track information list.
    m.setSeekBar(3599999, 3600000);
    ASSERT_TRUE(drawSeekBar(true));
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(0, TrackInfoPositionRow)), u"59:59 / 60:00");
    EXPECT_FALSE(m.timeList->visible);

    // Tall enough: the time list beside it.
    appState().seekHeight = 101;
    SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    EXPECT_TRUE(m.timeList->visible);
    m.setSeekBar(3600000, 3600000);
    ASSERT_TRUE(drawSeekBar(true));
    EXPECT_EQ(std::u16string(m.timeList->cellText(0, 0)), u"60:00");
    EXPECT_EQ(std::u16string(m.timeList->cellText(0, 1)), u"100%");
    EXPECT_EQ(std::u16string(m.timeList->cellText(0, 2)), u"60:00");
}

// The seek bar's pixels: in the back buffer, or as the window shows them
// (read back from the server through a bitmap, one request for all).
std::vector<COLORREF> seekBarPixels(const MainWindow& m, bool shown) {
    const Slider& bar = *m.seekBar;
    HDC source = m.window.backBuffer.memoryDC;
    int x0 = bar.x;
    int y0 = bar.y;
    HDC copy = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    if (shown) {
        copy = CreateCompatibleDC(m.window.backBuffer.windowDC);
        bitmap = CreateCompatibleBitmap(m.window.backBuffer.windowDC, bar.width, bar.height);
        previous = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, bar.width, bar.height, m.window.backBuffer.windowDC, bar.x, bar.y, SRCCOPY);
        source = copy;
        x0 = y0 = 0;
    }
    std::vector<COLORREF> pixels;
    for (int y = 0; y < bar.height; ++y) {
        for (int x = 0; x < bar.width; ++x) pixels.push_back(GetPixel(source, x0 + x, y0 + y));
    }
    if (copy) {
        SelectObject(copy, previous);
        DeleteObject(bitmap);
        DeleteDC(copy);
    }
    return pixels;
}

void MainWindowTest::chooseSeekLook(bool graphical) {
    appState().isSeekGraphical = graphical;
    seekBarLookChanged();
    SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
}

bool MainWindowTest::showsTheWholeBar() {
    const std::vector<COLORREF> shown = seekBarPixels(m, true);
    drawSeekBar(false);
    return shown == seekBarPixels(m, false);
}

TEST_F(MainWindowTest, ARepaintOfTheMovingBarLeavesTheWindowShowingTheWholeBar) {
    chooseSeekLook(false);
    // Three seconds across the bar: within a second only the fill moves,
    // forwards and back, in small steps through the texts at both ends; a
    // new second rewrites the texts.
    m.setSeekBar(0, 3000);
    m.repaintSeekBar();
    std::vector<std::vector<std::int32_t>> runs{{10}, {1000, 1500, 1999, 1200}, {2000}, {700, 3000, 3000, 0, 0}};
    for (std::int32_t step = 20; step < 1000; step += 20) runs[0].push_back(step);
    for (std::int32_t step = 2020; step < 3000; step += 20) runs[2].push_back(step);
    runs[0].insert(runs[0].end(), {999, 400, 0});
    runs[2].insert(runs[2].end(), {2999, 2950});
    for (const auto& run : runs) {
        for (std::int32_t position : run) {
            m.moveSeekBar(position);
            m.repaintSeekBar();
        }
        EXPECT_TRUE(showsTheWholeBar()) << "ending at " << run.back();
        m.repaintSeekBar();
    }
    // A drawing that was never sent (the window still shows the bar at 0),
    // then a repaint with the same texts: all of the bar goes out.
    m.moveSeekBar(600);
    ASSERT_TRUE(drawSeekBar(false));
    m.moveSeekBar(900);
    m.repaintSeekBar();
    EXPECT_TRUE(showsTheWholeBar());
}

TEST_F(MainWindowTest, ARepaintOfTheMovingLineOverTheWaveformLeavesTheWindowShowingTheWholeBar) {
    chooseSeekLook(true);
    m.trackInfo->setCellText(0, 0, u"Song", -1);
    events.waveformWidth = m.seekBar->width - 2;
    m.setSeekBar(0, 3000);
    m.repaintSeekBar();
    for (std::int32_t position : {0, 5, 40, 80, 1000, 2990, 3000, 1500}) {
        m.moveSeekBar(position);
        m.repaintSeekBar();
    }
    // The times follow the line (the bar is too low for the time list).
    EXPECT_EQ(std::u16string(m.trackInfo->cellText(0, TrackInfoPositionRow)), u"00:01 / 00:03");
    m.moveSeekBar(20);
    m.repaintSeekBar();
    EXPECT_TRUE(showsTheWholeBar());
    m.repaintSeekBar();
    // The picture changes under a moving line (a scan drew on): all of it goes out.
    m.moveSeekBar(600);
    m.repaintSeekBar();
    events.waveformShift = 3;
    m.moveSeekBar(700);
    m.repaintSeekBar();
    EXPECT_TRUE(showsTheWholeBar());
}

TEST_F(MainWindowTest, RightClickSwitchesTheSeekLookAndKeepsTheHeight) {
    appState().seekHeight = 61;
    SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    ASSERT_EQ(m.seekBar->height, 61);
    press(*m.seekBar, 30, WM_RBUTTONDOWN);
    EXPECT_FALSE(appState().isSeekGraphical);
    EXPECT_EQ(appState().pSeekHeight, 61);
    EXPECT_EQ(m.seekBar->height, PlainSeekHeight);
    EXPECT_FALSE(m.timeList->visible);
    press(*m.seekBar, 30, WM_RBUTTONDOWN);
    EXPECT_TRUE(appState().isSeekGraphical);
}

TEST_F(MainWindowTest, VolumeSliderFollowsTheTargetAndTogglesMute) {
    events.volume = 32768;
    events.muted = true;
    volumeTick();
    EXPECT_EQ(m.volume->value, 32768);
    EXPECT_TRUE(m.volume->altFill);
    EXPECT_EQ(m.volume->fillStart, volumeSliderColours(32768, 65535, 1099).bar);

    SendMessageW(m.window.hwnd, WM_RBUTTONDOWN, 0, test::point(m.volume->x + 5, m.volume->y + 20));
    SendMessageW(m.window.hwnd, WM_RBUTTONUP, 0, test::point(m.volume->x + 5, m.volume->y + 20));
    EXPECT_EQ(events.muteToggles, 1);
    EXPECT_FALSE(m.volume->altFill);

    // A press near the top sets almost the whole range on the target.
    SendMessageW(m.window.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, test::point(m.volume->x + 5, m.volume->y + 1));
    SendMessageW(m.window.hwnd, WM_LBUTTONUP, 0, test::point(m.volume->x + 5, m.volume->y + 1));
    EXPECT_GT(events.volume, 64000u);
    EXPECT_EQ(m.volume->fillStart, volumeSliderColours(m.volume->value, 65535, 1099).bar);
}

TEST_F(MainWindowTest, PlayButtonShowsPlayWithoutAChannel) {
    m.setPlayButtonImage(PlayButtonPause);
    EXPECT_EQ(std::u16string(m.play->text), u";");
    updatePlayButton();
    EXPECT_EQ(m.playButtonImage(), PlayButtonPlay);
    EXPECT_EQ(std::u16string(m.play->text), u"4");
}

// ---- Screenshot of the demo program ------------------------------------------------

using test::Image;
using test::near;
using test::readPpm;

TEST(MainWindowDemo, ScreenshotShowsTheComposedWindowInTwoThemes) {
    ASSERT_TRUE(ensureWindowManager());
    test::TempDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string demo = self.substr(0, self.rfind('/') + 1) + "quelmor_main_window_demo";
    for (int themeId : {1099, 1102}) {
        SCOPED_TRACE(themeId);
        const ThemePalette& theme = themePalette(static_cast<std::uint32_t>(themeId));
        const std::string file = (dir / ("main" + std::to_string(themeId) + ".ppm")).string();
        const std::string command = demo + " --theme " + std::to_string(themeId) + " --screenshot " + file;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Image image;
        ASSERT_TRUE(readPpm(file, image));
        ASSERT_EQ(image.width, 426);
        ASSERT_EQ(image.height, 566);
        const int b = 4;  // the thick frame; client (0, 0) is at (4, 4)
        const MainLayout l = computeLayout(418, 558, LayoutState{});
        EXPECT_EQ(image.at(0, 200), theme.window.frameOuterLight);
        EXPECT_EQ(image.at(b + 60, b + 18), theme.caption.bottomLine);
        // The gap between the two panels shows the window background.
        const int gapX = l[WidgetFileList].right() + 2;
        EXPECT_TRUE(near(image.at(b + gapX, b + 40), theme.window.backgroundTop, 16));
        // The PlayList's body below its four rows.
        const WidgetPlace& list = l[WidgetPlayList];
        EXPECT_TRUE(near(image.at(b + list.x + 100, b + list.y + 17 + 6 * 17), theme.list.bodyTop, 40));
        // The volume slider is full (volume 65535) in the blended colour.
        const WidgetPlace& volume = l[WidgetVolume];
        const COLORREF fill = volumeSliderColours(65535, 65535, static_cast<std::uint32_t>(themeId)).bar;
        EXPECT_TRUE(near(image.at(b + volume.x + 3, b + volume.y + volume.height / 2), fill, 40));
        // The graphical seek bar's one-pixel frame at its top left.
        const WidgetPlace& seek = l[WidgetSeekBar];
        EXPECT_EQ(image.at(b + seek.x, b + seek.y + 10), theme.slider.frameDark);
    }
}

}  // namespace
