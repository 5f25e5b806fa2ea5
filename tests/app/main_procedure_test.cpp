// The main window procedure on the real main window, on a private X server
// with a window manager: the hand-over size check, the pop-up menu and its
// device entries, the keys, the panel choices, the commands, hiding and
// showing, the tray notification and rows dragged between the panels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/instance.h"
#include "app/main_procedure.h"
#include "audio/audio_engine.h"
#include "core/app_state.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/input_synthesis.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/popup_menu.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"
#include "ui/play_list_grid.h"

namespace {

namespace fs = std::filesystem;

// Hands back the last applied volume on every read, always unmuted, so a test can set a starting
// volume and then see what the procedure applied.
struct RecordingEvents : MainWindowEvents {
    std::uint32_t volume = 0;
    bool engineStarted() override { return true; }
    std::uint32_t readVolume(bool& muted) override {
        muted = false;
        return volume;
    }
    void applyVolume(std::uint32_t value) override { volume = value; }
};

class MainProcedureTest : public testing::Test {
protected:
    // A window manager must be running before the window is created. The hooks go in before
    // createMainWindow so the procedure has them from its first message. The 150 ms pump lets the
    // window map before focus is taken for the keyboard tests.
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        playOrderState() = PlayOrderState{};
        ProcedureHooks hooks;
        hooks.endPlayer = [this] { ++endings; };
        hooks.hotkeyAction = [this](WPARAM id) { hotkeys.push_back(id); };
        // Inserts three entries with ids 1, 2 and 3 at positions 0 to 2 and returns their count.
        // These small ids can match command ids, so the popup test can check which handler a
        // WM_COMMAND reaches. The menu is kept so its items can be checked afterwards.
        hooks.fillDeviceMenu = [this](HMENU menu) {
            shownMenu = menu;
            for (UINT n = 1; n <= 3; ++n) InsertMenuA(menu, n - 1, MF_BYPOSITION, n, "Device");
            return 3;
        };
        hooks.useDevice = [this](int device) { devices.push_back(device); };
        setProcedureHooks(std::move(hooks));
        ASSERT_TRUE(createMainWindow(mainWindowProcedure, &events));
        showWindow(0, m.window);
        test::pumpFor(150);
        ASSERT_TRUE(test::takeFocus(m.window.hwnd));
    }
    // The hooks, flags and app state live in globals shared by every test in the process. Each one
    // a test can change is put back here so it does not leak into the next test.
    void TearDown() override {
        setModalLoopHook(nullptr);
        destroyMainWindow();
        setProcedureHooks({});
        setFolderAddStarter({});
        listBusy() = false;
        shutdownAfterList() = false;
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    // SendMessageW runs the procedure before it returns, so a check on the line after a send sees
    // the result.
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(m.window.hwnd, message, wParam, lParam);
    }
    void key(WPARAM virtualKey) { send(WM_KEYDOWN, virtualKey, 0); }
    // Packs the widget's middle, in client coordinates, into a mouse message LPARAM.
    static LPARAM centre(const Widget* w) { return test::point(w->x + w->width / 2, w->y + w->height / 2); }

    // A client point on no widget and off the seek bar's strip.
    bool backgroundPoint(POINT& found) {
        // Scans from the bottom row upwards and left to right, skipping column 0 and row 0. It
        // returns the first point outside the seek strip and outside every visible widget. It
        // returns false only when no such point exists.
        const LayoutState state = m.layoutState();
        const MainLayout layout = computeLayout(m.clientWidth(), m.clientHeight(), state);
        for (int y = m.clientHeight() - 1; y > 0; --y) {
            for (int x = 1; x < m.clientWidth(); ++x) {
                bool free = !seekStripHit(layout, state, x, y);
                for (int i = 0; free && i < m.window.widgetCount; ++i) {
                    const Widget* w = m.window.widgets[i];
                    free = !(w->visible && x >= w->x && x < w->x + w->width && y >= w->y &&
                             y < w->y + w->height);
                }
                if (free) {
                    found = POINT{x, y};
                    return true;
                }
            }
        }
        return false;
    }

    MainWindow& m = mainWindow();
    RecordingEvents events;
    int endings = 0;
    std::vector<WPARAM> hotkeys;
    std::vector<int> devices;
    HMENU shownMenu = nullptr;
};

// 9.999 gives "9.99%", not "10.00%", so below ten the digits are cut rather than rounded. From 10
// up, one decimal is kept, as in 100.0%.
TEST(EngineLoadText, KeepsTwoDecimalsBelowTenPercentAndOneFromThereOn) {
    const struct {
        float load;
        const char16_t* text;
    } cases[] = {{0.1234f, u"0.12%"}, {12.345f, u"12.3%"}, {0.0f, u"0.00%"},
                 {9.999f, u"9.99%"},  {10.0f, u"10.0%"},   {100.0f, u"100.0%"}};
    for (const auto& c : cases) EXPECT_EQ(engineLoadText(c.load), c.text) << c.load;
}

// The block is one byte longer than a record, so a read of a whole record stays inside it. One
// byte short returns 0, and an exact size returns TRUE.
TEST_F(MainProcedureTest, OnlyAWholeHandOverRecordIsCarriedOut) {
    std::vector<char> block(sizeof(HandOverRecord) + 1, 0);
    COPYDATASTRUCT data;
    data.lpData = block.data();
    data.cbData = sizeof(HandOverRecord) - 1;
    EXPECT_EQ(send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    data.cbData = sizeof(HandOverRecord);
    EXPECT_EQ(send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
}

// The cursor sits on a free background point, so the right click opens the menu there and not on a
// widget.
TEST_F(MainProcedureTest, PopupMenuPutsTheDevicesFirstAndTheirIdsWinOverTheCommands) {
    POINT free;
    ASSERT_TRUE(backgroundPoint(free));
    POINT screen = free;
    ClientToScreen(m.window.hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    appState().isShuffle = false;
    appState().isLoopPlayList = true;
    // The second device entry is chosen with the pointer.
    setModalLoopHook([](HWND menuWindow) {
        RECT item;
        // Position 1 is the second device entry, id 2, because the devices are inserted first. The
        // click goes through real pointer events inside the menu's own loop.
        ASSERT_TRUE(popupMenuItemRect(menuWindow, 1, &item));
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(item.left + 20),
                    static_cast<DWORD>((item.top + item.bottom) / 2), 0, 0);
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    });
    send(WM_RBUTTONDOWN, MK_RBUTTON, test::point(free.x, free.y));
    send(WM_RBUTTONUP, 0, test::point(free.x, free.y));
    // The choice arrives as a message after the menu closes, so the test pumps until useDevice has
    // been called.
    ASSERT_TRUE(test::pumpUntil([&] { return !devices.empty(); }));
    EXPECT_EQ(devices, std::vector<int>{2});
    ASSERT_NE(shownMenu, nullptr);
    EXPECT_EQ(GetMenuItemID(shownMenu, 0), 1u);
    // The check marks follow appState: shuffle was set false and loop-playlist true just before
    // the menu opened.
    EXPECT_EQ(GetMenuState(shownMenu, CommandShuffle, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(shownMenu, CommandLoopPlayList, MF_BYCOMMAND) & MF_CHECKED, 0u);
    const int items = GetMenuItemCount(shownMenu);

    // Shown again, the old device entries make way for the new ones.
    setModalLoopHook([](HWND menuWindow) { PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0); });
    send(WM_RBUTTONDOWN, MK_RBUTTON, test::point(free.x + 1, free.y));
    EXPECT_EQ(GetMenuItemCount(shownMenu), items);
    EXPECT_EQ(deviceEntryCount(), 3);

    // Id 3 reaches useDevice, not a command. Exit reaches endPlayer once, and it adds no device.
    send(WM_COMMAND, 3, 0);
    EXPECT_EQ(devices, (std::vector<int>{2, 3}));
    send(WM_COMMAND, CommandExit, 0);
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(devices.size(), 2u);
}

// Typing 'a' in the focused PlayList starts search mode. The first Escape only ends the search.
// With listBusy set, Escape clears the flag.
TEST_F(MainProcedureTest, EscapeStopsARunningScanAndOtherwiseBelongsToTheList) {
    setFocus(WidgetPlayList, m.window, true);
    send(WM_CHAR, 'a', 0);
    ASSERT_TRUE(m.playListGrid->searchMode);
    key(VK_ESCAPE);
    EXPECT_FALSE(m.playListGrid->searchMode);
    EXPECT_FALSE(listBusy().load());

    listBusy() = true;
    key(VK_ESCAPE);
    EXPECT_FALSE(listBusy().load());
}

// Space sends HotkeyPlayPause from the PlayList and from the Status widget. It does not from the
// Location widget, and not while a search takes the typed space. So the count goes 1, stays 1,
// then becomes 2.
TEST_F(MainProcedureTest, SpacePlaysOrPausesFromTheListsOnly) {
    setFocus(WidgetPlayList, m.window, true);
    key(VK_SPACE);
    EXPECT_EQ(hotkeys, std::vector<WPARAM>{HotkeyPlayPause});

    send(WM_CHAR, 'a', 0);  // search mode: the space is typed
    key(VK_SPACE);
    key(VK_ESCAPE);
    setFocus(WidgetLocation, m.window, true);
    key(VK_SPACE);
    EXPECT_EQ(hotkeys.size(), 1u);

    setFocus(WidgetStatus, m.window, true);
    key(VK_SPACE);
    EXPECT_EQ(hotkeys.size(), 2u);
}

// While the worker writes the list, Next is held back and PlayPause goes straight through. A timer
// tick during the write does not release Next. The tick after endPlayListWorker does, so the order
// is PlayPause then Next.
TEST_F(MainProcedureTest, PreviousAndNextWaitWhileAFolderAddWritesThePlayList) {
    beginPlayListWorker();
    send(WM_HOTKEY, HotkeyNext);
    send(WM_HOTKEY, HotkeyPlayPause);
    send(WM_TIMER, ToolkitTimerId);
    EXPECT_EQ(hotkeys, std::vector<WPARAM>{HotkeyPlayPause});
    endPlayListWorker();
    send(WM_TIMER, ToolkitTimerId);
    EXPECT_EQ(hotkeys, (std::vector<WPARAM>{HotkeyPlayPause, HotkeyNext}));
}

// At 50 % (32767) one step is 3276, about 5 %. At 2 % (1310) it is 655, about 1 %. Shift makes
// four steps: 32767 + 13104 = 45871. volumeTick loads each starting volume into the procedure and
// slider before the key.
TEST_F(MainProcedureTest, ControlWithArrowsStepsTheVolumeAndSeeks) {
    const struct {
        std::uint32_t from;
        bool shift;
        std::uint32_t to;
    } cases[] = {
        {32767, false, 32767 + 3276},     // 50 %: 5 %
        {1310, false, 1310 + 655},        // 2 %: 1 %
        {32767, true, 32767 + 4 * 3276},  // four steps of 5 %
    };
    // Control stays held through the loop and the later Down, Left and Right keys.
    test::HeldKey control(VK_CONTROL);
    for (const auto& c : cases) {
        events.volume = c.from;
        volumeTick();
        if (c.shift) {
            test::HeldKey shift(VK_SHIFT);
            key(VK_UP);
        } else {
            key(VK_UP);
        }
        EXPECT_EQ(events.volume, c.to) << c.from;
        EXPECT_EQ(m.volume->value, static_cast<int>(c.to));
    }
    // One step down from 45871 gives 42595, which is 32767 + 3 × 3276.
    key(VK_DOWN);
    EXPECT_EQ(events.volume, 32767u + 3 * 3276);
    key(VK_LEFT);
    key(VK_RIGHT);
    // Ctrl+Left and Ctrl+Right reach hotkeyAction with ids 10 and 12.
    EXPECT_EQ(hotkeys, (std::vector<WPARAM>{10, 12}));
}

// With the PlayList focused and no Control, Up and Left go to the list, so the volume and hotkeys
// stay unchanged.
TEST_F(MainProcedureTest, ArrowsWithoutControlAreTheListsUnlessTheWindowIsSmall) {
    events.volume = 32767;
    volumeTick();
    setFocus(WidgetPlayList, m.window, true);
    key(VK_UP);
    key(VK_LEFT);
    EXPECT_EQ(events.volume, 32767u);
    EXPECT_TRUE(hotkeys.empty());

    // In small mode Up steps the volume by 5 %. A wheel delta of −240 is two notches of 120, so
    // 36043 − 6552 = 29491.
    toggleSmallMode(ToggleWithoutClick);
    key(VK_UP);
    EXPECT_EQ(events.volume, 32767u + 3276);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(events.volume, 32767u + 3276 - 2 * 3276);
}

// LCR 2 shows the left column only and 0 shows both. After Ctrl+U swaps the panels, the FileList
// is on the right, so LCR becomes 1 and it stays the panel shown, with the focus kept on it.
TEST_F(MainProcedureTest, PanelChoiceKeys) {
    AppState& state = appState();
    m.split = 20;
    setFocus(WidgetFileList, m.window, true);
    test::HeldKey control(VK_CONTROL);

    key('4');  // only the FileList, on the left
    EXPECT_EQ(state.LCR, 2);
    EXPECT_TRUE(m.fileList->visible);
    EXPECT_FALSE(m.playListGrid->visible);

    key('U');  // the FileList moves to the right with its column
    EXPECT_TRUE(state.isSwapPanels);
    EXPECT_EQ(state.LCR, 1);
    EXPECT_TRUE(m.fileList->visible);
    EXPECT_FALSE(m.playListGrid->visible);
    EXPECT_EQ(m.window.focusIndex, static_cast<int>(WidgetFileList));

    // Showing both again keeps split 20. The FileList's larger x shows the swap still holds.
    key('3');  // both again, at the split they had
    EXPECT_EQ(state.LCR, 0);
    EXPECT_EQ(m.split, 20);
    EXPECT_TRUE(m.fileList->visible);
    EXPECT_TRUE(m.playListGrid->visible);
    EXPECT_GT(m.fileList->x, m.playListGrid->x);

    setFocus(WidgetPlayList, m.window, true);
    key('4');  // swapped: the PlayList is the left column now
    EXPECT_EQ(state.LCR, 2);
    EXPECT_TRUE(m.playListGrid->visible);
    EXPECT_FALSE(m.fileList->visible);
}

// F10 is sent as WM_SYSKEYDOWN. Both toggle buttons must follow the state each key sets.
TEST_F(MainProcedureTest, FunctionKeysToggleShuffleAndLoop) {
    AppState& state = appState();
    const bool shuffle = state.isShuffle;
    send(WM_SYSKEYDOWN, VK_F10, 0);
    EXPECT_NE(state.isShuffle, shuffle);
    EXPECT_EQ(m.shuffle->toggleState == ToggleOn, state.isShuffle);
    key(VK_F11);
    EXPECT_TRUE(state.isLoop);
    EXPECT_EQ(m.loop->toggleState, ToggleOn);
    key(VK_F11);
    EXPECT_FALSE(state.isLoop);

    send(WM_COMMAND, CommandLoopPlayList, 0);
    send(WM_COMMAND, CommandShutdownAfterList, 0);
    EXPECT_TRUE(state.isLoopPlayList);
    EXPECT_TRUE(shutdownAfterList());
}

// The text joins lastPlayedFile, pathReal and the seek bar's position and length in ms. The box is
// owned by the main window.
TEST_F(MainProcedureTest, AudioInformationBox) {
    test::MessageBoxRecorder boxes;
    appState().lastPlayedFile.assign(u"/music/a.flac/02 Song.flac");
    appState().pathReal.assign(u"/music/a.flac");
    m.setSeekBar(1500, 200000);
    send(WM_COMMAND, CommandAudioInformation, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const MessageBoxRecord& box = boxes.boxes()[0];
    EXPECT_EQ(
        box.text,
        u"Track: /music/a.flac/02 Song.flac\nFile: /music/a.flac\n----------\nPos/Length: 1500/200000 ms");
    EXPECT_EQ(box.caption, u"信息");
    EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(box.owner, m.window.hwnd);
}

// Each widget's visible flag is recorded first. Minimizing clears every flag, and restoring must
// return each to its recorded value.
TEST_F(MainProcedureTest, HidingSetsThePaintFlagsAsideAndShowingPutsThemBack) {
    std::vector<bool> before;
    for (int i = 0; i < m.window.widgetCount; ++i) before.push_back(m.window.widgets[i]->visible);
    send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(appState().isVisible);
    EXPECT_FALSE(IsWindowVisible(m.window.hwnd));
    for (int i = 0; i < m.window.widgetCount; ++i) EXPECT_FALSE(m.window.widgets[i]->visible) << i;

    send(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(appState().isVisible);
    EXPECT_TRUE(IsWindowVisible(m.window.hwnd));
    for (int i = 0; i < m.window.widgetCount; ++i) EXPECT_EQ(m.window.widgets[i]->visible, before[i]) << i;
}

// In small mode, SC_MAXIMIZE returns 0 and only leaves small mode. It does not maximize.
TEST_F(MainProcedureTest, MaximizeLeavesSmallModeInsteadAndTheCaptionDoubleClickToggles) {
    AppState& state = appState();
    toggleSmallMode(ToggleWithoutClick);
    ASSERT_TRUE(state.isSmall);
    EXPECT_EQ(send(WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
    EXPECT_FALSE(state.isSmall);
    EXPECT_FALSE(state.isMaximized);

    send(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_TRUE(state.isMaximized);
    send(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(state.isMaximized);

    send(WM_NCMBUTTONDOWN, HTCAPTION, 0);  // the middle button switches small mode
    EXPECT_TRUE(state.isSmall);
}

// With nothing loaded, the caption shows the window title. Once Loaded, it shows the path after
// the last slash. That text stays after the state returns to Stopped.
TEST_F(MainProcedureTest, CaptionNamesTheOpenFile) {
    appState().lastPlayedFile.assign(u"/music/album/03 Song.ogg");
    updateCaptionTitle();
    EXPECT_EQ(std::u16string(m.caption->title), std::u16string(m.window.title));
    audioEngine().transportState = TransportState::Loaded;
    updateCaptionTitle();
    audioEngine().transportState = TransportState::Stopped;
    EXPECT_EQ(std::u16string(m.caption->title), u"03 Song.ogg");
}

TEST_F(MainProcedureTest, TrayRightClickStartsTheProcessMonitorEvenWhileHidden) {
    test::TempDir dir;
    const fs::path ran = dir / "ran";
    // A script put first on PATH writes its arguments to "ran", which shows the command line the
    // procedure starts.
    test::writeFile(dir / "x-terminal-emulator", "#!/bin/sh\necho \"$@\" > '" + ran.string() + "'\n");
    ::chmod((dir / "x-terminal-emulator").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);

    // WM_APP carries the tray's mouse message in lParam.
    send(WM_APP, 0, WM_LBUTTONDOWN);  // tray left click hides
    EXPECT_FALSE(appState().isVisible);
    send(WM_APP, 0, WM_RBUTTONDOWN);
    // The process runs on its own, so the test pumps until the file has content. PATH is restored
    // before the assert, so a failure still leaves it restored.
    const bool started = test::pumpUntil([&] { return fs::exists(ran) && fs::file_size(ran) > 0; });
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(test::readFile(ran), "-e top\n");
    send(WM_APP, 0, WM_LBUTTONDBLCLK);  // and shows again
    EXPECT_TRUE(appState().isVisible);
}

TEST_F(MainProcedureTest, RowsDraggedFromTheFileListOntoThePlayListAreAdded) {
    int starts = 0;
    // The starter must be called once, with the FileList as source. Appending a row here makes the
    // PlayList count show the drop was handled.
    setFolderAddStarter([&](ListGrid& source, const char16_t*) {
        ++starts;
        EXPECT_EQ(&source, m.fileList);
        appendRow(u"/music/", u"added", u"mp3", 1000, false);
        return true;
    });
    const LPARAM files = centre(m.fileList);
    const LPARAM playList = centre(m.playListGrid);
    send(WM_LBUTTONDOWN, MK_LBUTTON, files);
    send(WM_MOUSEMOVE, MK_LBUTTON, playList);
    send(WM_LBUTTONUP, 0, playList);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(m.playListGrid->rowCount, 1);

    // A press and release inside the FileList drags nothing.
    send(WM_LBUTTONDOWN, MK_LBUTTON, files);
    send(WM_LBUTTONUP, 0, files);
    EXPECT_EQ(starts, 1);
}

TEST_F(MainProcedureTest, PlayListRowsDraggedOutOfTheWindowAreRemoved) {
    for (const char16_t* name : {u"one", u"two", u"three"})
        ASSERT_TRUE(appendRow(u"/music/", name, u"mp3", 1000, false));
    ListGrid& list = *m.playListGrid;
    // A press below the rows lands on the last row; the drag takes it with
    // the selected ones, whatever rows the pointer crosses on its way out.
    const LPARAM below = test::point(list.x + list.width / 2, list.y + list.height - 20);
    const LPARAM outside = test::point(-40, -40);
    auto dragOut = [&](LPARAM press) {
        // Only row 0 is selected before each drag, so row 0 and the pressed last row are the ones
        // taken.
        for (int r = 0; r < list.rowCount; ++r) list.rows[r].selected = r == 0;
        send(WM_LBUTTONDOWN, MK_LBUTTON, press);
        send(WM_MOUSEMOVE, MK_LBUTTON, outside);
        send(WM_LBUTTONUP, 0, outside);
    };
    {
        test::HeldKey control(VK_CONTROL);
        dragOut(below);
    }
    // With Control held the drag removes nothing.
    ASSERT_EQ(list.rowCount, 3);  // not with Ctrl

    // A press at a different point from the first keeps the two presses from counting as a double
    // click. Rows "one" and "three" are removed, leaving "two".
    dragOut(below + 1);  // another point: no double click
    ASSERT_EQ(list.rowCount, 1);
    EXPECT_EQ(std::u16string(list.cellText(list.keyColumn, 0)), u"two");
}

}  // namespace
