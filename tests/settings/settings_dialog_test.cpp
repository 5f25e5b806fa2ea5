// The settings dialog on a private X server with a window manager, driven
// through real pointer and key input: every page, an option of each page
// taking effect in the main window at once, key capture, a binding another
// client holds, the launcher entries, and opening and closing it many times.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "gui/theme_palettes.h"
#include "media/play_statistics.h"
#include "platform/hotkeys.h"
#include "platform/input_synthesis.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "settings/settings_dialog.h"
#include "settings/settings_internal.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/other_client.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"
#include "ui/main_window.h"

namespace {

using test::OtherClientTask;
// The other client's side, below.
constexpr const char* OtherClientTest = "OtherClient.HoldsAHotkey";

// The pump after the release lets the dialog handle the key before the next step.
void tap(UINT key) {
    keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
    test::pumpFor(60);
}

void tapWith(UINT modifier, UINT key) {
    keybd_event(static_cast<BYTE>(modifier), 0, 0, 0);
    // The short pump lets the modifier be seen as held before the key arrives.
    test::pumpFor(20);
    tap(key);
    keybd_event(static_cast<BYTE>(modifier), 0, KEYEVENTF_KEYUP, 0);
    test::pumpFor(40);
}

void type(const char* text) {
    // Letters are sent as their upper-case virtual-key codes without Shift, so they arrive lower
    // case: type("q") adds 'q'. Only letters and digits map this way.
    for (const char* c = text; *c; ++c) tap(static_cast<UINT>(std::toupper(static_cast<unsigned char>(*c))));
}

// Run in a second process by the dialog tests: the task variable holds "modifiers:key" in hex, the
// hotkey is registered there, and it is held until the process ends.
TEST(OtherClient, HoldsAHotkey) {
    const char* task = std::getenv(OtherClientTask);
    // Run directly in the suite, this test has nothing to do.
    if (!task) GTEST_SKIP() << "run as the second client of the settings dialog tests";
    test::RecordingWindow window(0, 0, 20, 20);
    unsigned modifiers = 0, key = 0;
    // RegisterHotKey is only attempted when both hex fields parse.
    const bool held =
        std::sscanf(task, "%x:%x", &modifiers, &key) == 2 && RegisterHotKey(window.hwnd(), 1, modifiers, key);
    // The binding test requires this answer to be "held" before it goes on.
    std::printf("answer:%s\n", held ? "held" : "refused");
    std::fflush(stdout);
    char c;
    // Reading until standard input ends or fails keeps the window, and so the hotkey, alive.
    while (read(0, &c, 1) > 0) {
    }
}

// What the dialog asked of the parts it reaches through its hooks.
struct HookLog {
    // Names of the hooks the dialog called, in the order it called them.
    std::vector<std::string> calls;
    std::vector<std::vector<int>> deviceGlyphs{{ListNoIcon}};
};

// Reads the VmRSS line of /proc/self/status in kilobytes; atol skips the spaces after the
// six-character label and stops at " kB". Gives 0 when the line is missing.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(inputSynthesisAvailable());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        // Default hotkeys, launchers and switcher give every test the same rows, which the row
        // counts and indices below depend on.
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, &events));
        showWindow(0, mainWindow().window);
        test::pumpFor(100);
        // Hooks are installed before the dialog opens, so its first fill of the device list
        // already goes through them.
        installHooks();
        ASSERT_TRUE(open());
    }
    void TearDown() override {
        // The dialog is closed before the main window goes, and the main window's handle is taken
        // before it is destroyed so hotkeys and launchers can be unregistered from it.
        closeSettingsDialog();
        const HWND main = mainWindow().window.hwnd;
        unregisterHotkeys(main);
        unregisterLaunchers(main);
        removeSwitcher();
        destroyMainWindow();
        // Empty hooks are set afterwards, so nothing later calls into this fixture's log.
        setSettingsDialogHooks({});
        clearStatistics(statLog());
        resetAppState(appState());
        test::pumpFor(20);
    }

    // Every hook appends its name to log.calls; the device hook gives three fixed rows, the middle
    // one with no glyph, and the folder-verb hook flips the option that verb 0 or any other verb
    // stands for.
    void installHooks() {
        SettingsDialogHooks hooks;
        hooks.drawOsd = [this](bool) { log.calls.push_back("drawOsd"); };
        hooks.updateTrayIcon = [this](TrayIconChoice icon, bool) {
            log.calls.push_back(icon == TrayIconChoice::Cpu ? "updateCpu" : "updateLanguage");
        };
        hooks.removeTrayIcon = [this](TrayIconChoice icon) {
            log.calls.push_back(icon == TrayIconChoice::Cpu ? "removeCpu" : "removeLanguage");
        };
        hooks.fillDeviceLists = [this](ListGrid* devices, ListGrid* capabilities) {
            log.calls.push_back("fillDevices");
            devices->clearRows(true);
            const int glyphs[] = {GlyphRadioOn, ListNoIcon, GlyphRadioOff};
            const char16_t* names[] = {u"No sound", u"Disabled", u"Default"};
            for (int r = 0; r < 3; ++r) {
                devices->addRow();
                devices->setCellValue(0, glyphs[r]);
                devices->setCellText(1, r, names[r], -1);
            }
            // Focus starts on the first row, so a click on the row without a glyph can be seen to
            // leave it there.
            devices->focusRow = 0;
            capabilities->clearRows(true);
        };
        hooks.toggleFolderVerb = [this](int verb) {
            log.calls.push_back("verb" + std::to_string(verb));
            bool& option = verb == 0 ? appState().isSIOpenFolder : appState().isSIAddFolder;
            option = !option;
        };
        hooks.setAssociations = [this](bool on) { log.calls.push_back(on ? "associate" : "dissociate"); };
        hooks.setTopmost = [this](bool on) { log.calls.push_back(on ? "topmost" : "normal"); };
        setSettingsDialogHooks(std::move(hooks));
    }

    // False if no window was made, it did not become visible in time, or it could not take focus;
    // the extra pump lets the page settle first.
    bool open() {
        openSettingsDialog();
        if (!d.hwnd) return false;
        if (!test::pumpUntil([&] { return IsWindowVisible(d.hwnd) != 0; })) return false;
        test::pumpFor(150);
        return test::takeFocus(d.hwnd);
    }

    // A real click at a point of a widget (widget coordinates).
    void click(const Widget& widget, int dx, int dy, bool right = false) {
        // Widget coordinates are in the dialog's client area, so the point is turned into screen
        // coordinates for the absolute move.
        POINT at{widget.x + dx, widget.y + dy};
        ClientToScreen(d.hwnd, &at);
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(at.x),
                    static_cast<DWORD>(at.y), 0, 0);
        test::pumpFor(30);
        mouse_event(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        // Past the double-click time, so that the next click is a click.
        test::pumpFor(350);
    }
    // Clicks the middle of the button.
    void clickButton(const Button& button) { click(button, button.width / 2, button.height / 2); }
    // A cell of a list's row.
    void clickCell(ListGrid& list, int row, int column) {
        // Columns are laid out first so that the edges read below are current.
        list.layoutColumns();
        const int x = list.columnLeftEdge(column) + list.columns[column].width / 2;
        // Below the header and one pixel, then down by rows from the top visible one to the row's
        // middle. With a 20-pixel header, 18-pixel rows, topRow 0 and row 2: 20 + 1 + 36 + 9 = 66.
        const int y = list.headerHeight + 1 + (row - list.topRow) * list.rowHeight() + list.rowHeight() / 2;
        click(list, x, y);
    }
    void choosePage(int page) {
        clickCell(*d.pageList, page, 0);
        // The click must have moved the page list's focus to the page, or the page was not chosen.
        ASSERT_EQ(d.pageList->focusRow, page);
    }
    // A bit set for each visible widget from index 3 up; indices 0 to 2 are never counted.
    int visibleFrom3() const {
        int mask = 0;
        for (int i = 3; i < SettingsWidgetCount; ++i)
            if (d.window->widgets[i]->visible) mask |= 1 << i;
        return mask;
    }
    // Bits first to last inclusive: range(12, 15) is 0xF000.
    static int range(int first, int last) {
        int mask = 0;
        for (int i = first; i <= last; ++i) mask |= 1 << i;
        return mask;
    }
    // The row colours of the current theme; the tests read folder as registered, image as failed
    // and hidden as switched off.
    const CategoryPalette& colours() const { return themePalette(appState().Theme).categories; }

    // The one settings dialog object; its hwnd is 0 while the dialog is closed.
    SettingsDialog& d = settingsDialog();
    MainWindowEvents events;
    HookLog log;
};

TEST_F(SettingsDialogTest, OpensLeftOfThePlayerOnTheGeneralPageAndEveryPageShowsItsWidgets) {
    EXPECT_EQ(d.window->widgetCount, SettingsWidgetCount);
    RECT client{};
    GetClientRect(d.hwnd, &client);
    EXPECT_EQ(client.bottom - client.top, SettingsClientHeight);
    // The general column on the right runs from y 30 to 569.
    EXPECT_EQ(d.themeList->y, 30);
    EXPECT_EQ(d.smallMargin->y + d.smallMargin->height, 569);
    EXPECT_EQ(d.themeList->x, d.about->x + d.about->width + 9);
    EXPECT_EQ(d.themeList->x + 204 + 9, client.right - client.left);

    struct PageCase {
        int page;
        int widgets;
    };
    // Page 3 shows page 2's widgets 16 to 19 as well as its own; page 0 comes last so the test
    // ends on the general page.
    const PageCase pages[] = {{1, range(12, 15)}, {2, range(16, 19)}, {3, range(16, 25)},
                              {4, range(26, 27)}, {5, range(28, 30)}, {0, range(3, 11)}};
    for (const PageCase& c : pages) {
        SCOPED_TRACE(c.page);
        choosePage(c.page);
        EXPECT_EQ(visibleFrom3(), c.widgets);
    }
    choosePage(2);
    EXPECT_EQ(d.hotkeyList->rowCount, 31);
    EXPECT_STREQ(reinterpret_cast<const char*>(u"动作"),
                 reinterpret_cast<const char*>(d.hotkeyList->columns[1].title));
    choosePage(3);
    // Page 3 refills the same hotkey list with its own 11 rows.
    EXPECT_EQ(d.hotkeyList->rowCount, 11);
    EXPECT_EQ(d.switcherList->rowCount, 1);
    EXPECT_EQ(d.launcherList->rowCount, launchers().count);
    // The switcher's modifier columns line up with the hotkey list's.
    EXPECT_EQ(d.switcherList->columnLeftEdge(2), d.hotkeyList->columnLeftEdge(2));
    // The switcher list sits 9 pixels below a hotkey list 209 pixels tall.
    EXPECT_EQ(d.switcherList->y, d.hotkeyList->y + 209 + 9);
    EXPECT_EQ(d.defaults->y, d.command->y + d.command->height + 9);
    // The second button follows a 94-pixel first button with a 4-pixel gap.
    EXPECT_EQ(d.unregisterAll->x, d.registerAll->x + 94 + 4);
}

TEST_F(SettingsDialogTest, SitsDirectlyLeftOfThePlayerWhenThereIsRoomElseCentred) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const HWND main = mainWindow().window.hwnd;
    struct Case {
        int mainX;
        int dialogX;
    };
    // With the main window at x 900 the dialog fits to its left; at x 500 it does not and is
    // centred in the work area.
    const Case cases[] = {{900, 220}, {500, work.right / 2 - DialogWidth / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainX);
        // Closed first so that open() creates the dialog anew and places it against the main
        // window's new position.
        closeSettingsDialog();
        SetWindowPos(main, 0, c.mainX, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ASSERT_TRUE(test::pumpUntil([&] {
            // The main window's cached x only catches up with the server's move once its bounds
            // are synced; the dialog is placed from that cached value.
            syncBounds(mainWindow().window);
            return mainWindow().window.x == c.mainX;
        }));
        ASSERT_TRUE(open());
        RECT rect{};
        GetWindowRect(d.hwnd, &rect);
        EXPECT_EQ(rect.left, c.dialogX);
    }
    // While nothing plays the load box shows no load.
    test::pumpFor(50);
    // The load box shows zero with three decimals.
    EXPECT_EQ(std::u16string(d.engineLoad->text.view()), u"CPU: 0.000%");
}

TEST_F(SettingsDialogTest, TheAboutTextListsEachCategorysExtensions) {
    FileCategory* modules = fileCategories().at(CategoryModules);
    ASSERT_NE(modules, nullptr);
    std::vector<std::u16string> kept;
    for (const TextBuffer* extension : modules->extensions) kept.emplace_back(extension->view());
    // The category's extensions are saved, the text is built with none and then with two, and the
    // saved list is put back before any check, so a failing check cannot leave the category
    // changed.
    clearExtensions(modules);
    const std::u16string empty = aboutBodyText();
    addExtension(modules, u"mod");
    addExtension(modules, u"xm");
    const std::u16string two = aboutBodyText();
    clearExtensions(modules);
    for (const std::u16string& extension : kept) addExtension(modules, extension.c_str());

    // With no extensions the line holds only "*.".
    EXPECT_NE(empty.find(u"\r\n    Music:\r\n*.\r\n    Meta: *.cue, *.m3u"), std::u16string::npos);
    EXPECT_NE(two.find(u"\r\n    Music:\r\n*.mod, *.xm\r\n    Meta"), std::u16string::npos);
    // rfind with position 0 tests whether the text starts with the heading.
    EXPECT_EQ(two.rfind(u"Quelmor 是一款轻量级、功能强大的音频播放器  \r\n\r\n", 0), 0u);
}

TEST_F(SettingsDialogTest, GeneralOptionsTakeEffectInThePlayerAtOnce) {
    MainWindow& m = mainWindow();
    ASSERT_TRUE(appState().isSpectrum);
    // A click on a check box, then Space and Enter on the focus row.
    clickCell(*d.miscList, 0, 0);
    EXPECT_FALSE(appState().isSpectrum);
    EXPECT_FALSE(m.visualiser->visible);
    EXPECT_EQ(glyphAt(*d.miscList, 0), GlyphCheckOff);
    // The click left the focus on row 0, so Space switches the spectrum back on.
    tap(VK_SPACE);
    EXPECT_TRUE(appState().isSpectrum);
    EXPECT_TRUE(m.visualiser->visible);
    tap(VK_DOWN);
    // Down moves to row 1, and Enter toggles the engine-load display off.
    tap(VK_RETURN);
    EXPECT_FALSE(appState().isCPUUsage);
    EXPECT_FALSE(m.engineLoad->visible);
    // A click on a caption only moves the focus.
    clickCell(*d.miscList, 4, 1);
    EXPECT_TRUE(appState().isOnTop);
    clickCell(*d.miscList, 4, 0);
    EXPECT_FALSE(appState().isOnTop);

    // Themes: the current one changes nothing, another recolours both windows.
    clickCell(*d.themeList, 0, 1);
    EXPECT_EQ(appState().Theme, 1099u);
    // Row 0 is the current theme 1099; row 5 picks 1104, and both windows take the new theme id.
    clickCell(*d.themeList, 5, 1);
    EXPECT_EQ(appState().Theme, 1104u);
    EXPECT_EQ(m.window.themeId, 1104);
    EXPECT_EQ(d.window->themeId, 1104);
    EXPECT_EQ(glyphAt(*d.themeList, 5), GlyphRadioOn);
    EXPECT_EQ(glyphAt(*d.themeList, 0), GlyphRadioOff);
    EXPECT_EQ(d.miscList->rows[0].colour, colours().folder);
    // Row 6 is the show-icons option: the click focuses it and Space switches it off.
    clickCell(*d.themeList, 6, 1);  // "show icons" is no theme
    EXPECT_EQ(appState().Theme, 1104u);
    tap(VK_SPACE);
    EXPECT_FALSE(appState().isShowIcons);
    // With icons off, the file list's first column becomes a hidden number column.
    EXPECT_EQ(m.fileList->columns[0].type, ColumnHiddenNumber);

    // The OSD, tray and shell rows go through the hooks.
    clickCell(*d.osdList, 0, 1);
    EXPECT_EQ(appState().OSDView, 0u);
    clickCell(*d.trayList, 1, 0);
    clickCell(*d.shellList, 0, 0);
    clickCell(*d.shellList, 2, 0);
    // In order: the always-on-top check box, the OSD row, tray row 1, shell row 0 (verb 0) and
    // shell row 2.
    const std::vector<std::string> expected{"normal", "drawOsd", "removeCpu", "verb0", "associate"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_TRUE(appState().isSIOpenFolder);
    EXPECT_EQ(glyphAt(*d.shellList, 0), GlyphCheckOn);

    // Margins: a right press restores the defaults, the left end gives -1.
    appState().marginSmall = 9;
    click(*d.smallMargin, d.smallMargin->width / 2, 10, true);
    // A right press restores 4 for the small margin and 7 for the big one.
    EXPECT_EQ(appState().marginSmall, 4);
    appState().marginBig = 2;
    click(*d.bigMargin, d.bigMargin->width / 2, 10, true);
    EXPECT_EQ(appState().marginBig, 7);
    // A left click at x 1, the left end, gives -1.
    click(*d.smallMargin, 1, 10);
    EXPECT_EQ(appState().marginSmall, -1);

    // The music folder box keeps its hint as content: typing adds to it.
    click(*d.musicFolder, 5, 9);
    // End moves past the hint text, so the typed 'q' is appended to it.
    tap(VK_END);
    type("q");
    const std::u16string folder(appState().MusicFolder.view());
    EXPECT_EQ(folder, u"在此填写你的音乐文件夹路径 (快捷键Ctrl+2，以便快速访问)q");
}

TEST_F(SettingsDialogTest, AudioPluginAndStatisticsPagesActOnClicks) {
    choosePage(1);
    EXPECT_EQ(d.deviceList->rowCount, 3);
    // A disabled device cannot be chosen.
    clickCell(*d.deviceList, 1, 1);
    EXPECT_EQ(d.deviceList->focusRow, 0);
    clickCell(*d.playbackList, 1, 0);
    EXPECT_FALSE(appState().isRememberPosInTrack);
    // Row 0 of the volume list is a radio choice that sets 0 and switches row 2's radio off; row 3
    // is a check box.
    clickCell(*d.volumeList, 0, 1);
    EXPECT_EQ(appState().pVolumeControls, 0u);
    EXPECT_EQ(glyphAt(*d.volumeList, 0), GlyphRadioOn);
    EXPECT_EQ(glyphAt(*d.volumeList, 2), GlyphRadioOff);
    clickCell(*d.volumeList, 3, 0);
    EXPECT_TRUE(appState().isVolumeAutoCenter);

    choosePage(5);
    ASSERT_TRUE(appState().isScrobblerEnabled);
    clickButton(*d.statisticsSwitch);
    EXPECT_FALSE(appState().isScrobblerEnabled);
    EXPECT_EQ(d.statisticsSwitch->toggleState, ToggleOff);
    clickButton(*d.statisticsSwitch);
    EXPECT_TRUE(appState().isScrobblerEnabled);

    choosePage(4);
    // One plugin row for each format the audio engine lists.
    EXPECT_EQ(d.pluginList->rowCount, audioEngine().formatList.count);
}

TEST_F(SettingsDialogTest, KeyCaptureTakesTheNextKeyAndModifiersComeFromTheirColumns) {
    HotkeyEntry& entry = hotkeyTable()[2];
    entry.modifiers = 0;
    entry.key = 0x41;
    choosePage(2);
    ListGrid& list = *d.hotkeyList;
    // Every modifier column of row 2 switched on by clicks.
    for (int column = 2; column <= 5; ++column) clickCell(list, 2, column);
    EXPECT_EQ(entry.modifiers, std::uint32_t(MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN));
    for (int column = 2; column <= 5; ++column) EXPECT_EQ(glyphAt(list, 2, column), GlyphCheckOn);

    // Ctrl+Enter arms nothing; Enter does, and the next key is taken.
    tapWith(VK_CONTROL, VK_RETURN);
    // captureState is 0 when idle and 2 while the next key is awaited.
    EXPECT_EQ(d.captureState, 0);
    tap(VK_RETURN);
    EXPECT_EQ(d.captureState, 2);
    // While a capture is armed, the list's focus colour differs from the theme's; it returns once
    // the key is taken.
    EXPECT_NE(list.focusTop, themePalette(appState().Theme).list.focusTop);
    tap(VK_F5);
    EXPECT_EQ(d.captureState, 0);
    EXPECT_EQ(entry.key, std::uint32_t(VK_F5));
    // Column 6 of row 2 shows the captured key's name.
    EXPECT_EQ(std::u16string(list.cellText(6, 2)), u"F5");
    EXPECT_EQ(list.focusTop, themePalette(appState().Theme).list.focusTop);
    // Changing the key leaves the entry unregistered until the next registration.
    EXPECT_FALSE(entry.registered);

    // Registering makes the whole combination a system-wide hotkey.
    clickButton(*d.registerAll);
    EXPECT_TRUE(hotkeyTable()[2].registered);
    EXPECT_EQ(d.hotkeyList->rows[2].colour, colours().folder);

    // Escape can be taken too; afterwards it closes the dialog. (The page
    // was filled again: the focus is back on the first row.)
    clickCell(list, 2, 1);
    tap(VK_RETURN);
    tap(VK_ESCAPE);
    ASSERT_NE(d.hwnd, HWND{0});
    EXPECT_EQ(entry.key, std::uint32_t(VK_ESCAPE));
    // A click on an action name cancels a capture without a change.
    const std::uint32_t key3 = hotkeyTable()[3].key;
    tap(VK_RETURN);
    // Enter armed the focus row; the click on row 3's name disarms it, so F6 changes nothing.
    clickCell(list, 3, 1);
    EXPECT_EQ(d.captureState, 0);
    tap(VK_F6);
    EXPECT_EQ(hotkeyTable()[3].key, key3);
    // With nothing armed, Escape closes the dialog.
    tap(VK_ESCAPE);
    EXPECT_EQ(d.hwnd, HWND{0});
    EXPECT_EQ(settingsWindowHandle(), HWND{0});
}

TEST_F(SettingsDialogTest, ABindingAnotherClientHoldsShowsAsFailedUntilItRegisters) {
    choosePage(2);
    {
        test::OtherClient other("8:26", OtherClientTest);  // Win+Up, hotkey 1 by default
        ASSERT_EQ(other.answer, "held");
        clickButton(*d.registerAll);
        // Hotkey 1 cannot be registered while the other client holds its combination; the others,
        // such as hotkey 4, still register, and the rows take the failed and registered colours.
        EXPECT_FALSE(hotkeyTable()[1].registered);
        EXPECT_TRUE(hotkeyTable()[4].registered);
        EXPECT_EQ(d.hotkeyList->rows[1].colour, colours().image);
        EXPECT_EQ(d.hotkeyList->rows[4].colour, colours().folder);
    }
    // Once the other client's object goes out of scope, the pump gives the server time, and
    // registering again succeeds for hotkey 1.
    test::pumpFor(100);
    clickButton(*d.registerAll);
    EXPECT_EQ(d.hotkeyList->rows[1].colour, colours().folder);
    // Off and on again counts as not registered until the next registration.
    clickCell(*d.hotkeyList, 4, 0);
    EXPECT_EQ(d.hotkeyList->rows[4].colour, colours().hidden);
    tap(VK_SPACE);
    EXPECT_EQ(d.hotkeyList->rows[4].colour, colours().image);
    clickButton(*d.unregisterAll);
    // Unregistering puts every row back to not registered, shown in the failed colour.
    EXPECT_FALSE(hotkeyTable()[1].registered);
    EXPECT_EQ(d.hotkeyList->rows[1].colour, colours().image);
}

TEST_F(SettingsDialogTest, LauncherEntriesAreAddedEditedAndRemoved) {
    choosePage(3);
    const int before = launchers().count;
    ListGrid& list = *d.launcherList;
    click(*d.command, 5, 9);
    // Ctrl+A selects the box's text, so the typed command replaces it.
    tapWith(VK_CONTROL, 'A');
    type("xclock");
    // Shift+Enter adds the command as a new entry at the end and focuses it.
    tapWith(VK_SHIFT, VK_RETURN);
    ASSERT_EQ(launchers().count, before + 1);
    EXPECT_EQ(std::u16string(launchers().at(before)->commandLine.view()), u"xclock");
    EXPECT_EQ(list.rowCount, before + 1);
    EXPECT_EQ(list.focusRow, before);

    // The focused entry's command line follows Enter in the command box.
    clickCell(list, 1, 1);
    // Clicking a row loads that entry's command line into the box.
    EXPECT_EQ(std::u16string(d.command->text.view()), std::u16string(launchers().at(1)->commandLine.view()));
    click(*d.command, 5, 9);
    tap(VK_END);
    type("x");
    // Plain Enter changes the focused entry in place: the count stays the same.
    tap(VK_RETURN);
    EXPECT_EQ(launchers().count, before + 1);
    EXPECT_EQ(std::u16string(launchers().at(1)->commandLine.view()).back(), u'x');
    EXPECT_EQ(list.focusRow, 1);

    // The delete button removes the focused entry, or every selected one.
    const std::u16string third(launchers().at(2)->commandLine.view());
    // With no rows selected, the focused entry 1 is removed and the third entry moves up into its
    // place.
    clickButton(*d.remove);
    EXPECT_EQ(launchers().count, before);
    EXPECT_EQ(std::u16string(launchers().at(1)->commandLine.view()), third);
    // Rows are selected directly, not by clicks; the three selected ones are removed and the
    // focused but unselected row 1 stays and becomes the first.
    for (int r : {0, 2, 3}) list.rows[r].selected = 1;
    const std::u16string kept(launchers().at(1)->commandLine.view());
    clickButton(*d.remove);
    EXPECT_EQ(launchers().count, before - 3);
    EXPECT_EQ(list.rowCount, before - 3);
    EXPECT_EQ(std::u16string(launchers().at(0)->commandLine.view()), kept);

    // Defaults on page 3 bring the entries back, not the player's hotkeys.
    hotkeyTable()[0].key = 0x42;
    // On page 3 the defaults button restores only the launcher entries; the changed hotkey key is
    // left as set.
    clickButton(*d.defaults);
    EXPECT_EQ(launchers().count, before);
    EXPECT_EQ(hotkeyTable()[0].key, 0x42u);
}

TEST_F(SettingsDialogTest, OneDialogAtATimeAndOpeningAndClosingDoesNotGrow) {
    const HWND first = d.hwnd;
    openSettingsDialog();
    // Opening again while open keeps the same window.
    EXPECT_EQ(d.hwnd, first);
    auto cycle = [&] {
        SendMessageW(d.hwnd, WM_CLOSE, 0, 0);
        // WM_CLOSE is sent, not posted, so the dialog is already gone when SendMessageW returns.
        EXPECT_EQ(settingsWindowHandle(), HWND{0});
        openSettingsDialog();
        test::pumpFor(5);
    };
    // Ten warm-up cycles put one-time allocations into the baseline before memory is measured.
    for (int i = 0; i < 10; ++i) cycle();
    const long before = residentKilobytes();
    for (int i = 0; i < 100; ++i) cycle();
    const long after = residentKilobytes();
    std::printf("resident memory before %ld kB, after 100 dialogs %ld kB\n", before, after);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer build keeps freed blocks aside; its leak check covers it.
    EXPECT_LT(after - before, 1024);
#endif
}

}  // namespace
