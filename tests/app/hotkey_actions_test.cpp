// The hotkey actions on the real main window, each reached through a real
// key press on a private X server with a window manager: the player volume,
// showing and hiding, bar and window mode, a launcher entry, the numbers that
// leave the player alone, and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_procedure.h"
#include "core/app_state.h"
#include "media/play_list.h"
#include "platform/input_synthesis.h"
#include "platform/message_queue.h"
#include "platform/process_launch.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/recording_window.h"
#include "tests/support/xvfb.h"
#include "tools/hotkeys.h"
#include "tools/launchers.h"
#include "tools/window_tools.h"
#include "ui/main_window.h"

namespace {

struct QuietEvents : MainWindowEvents {
    bool engineStarted() override { return true; }
    std::uint32_t readVolume(bool& muted) override {
        muted = false;
        return 0;
    }
    void applyVolume(std::uint32_t) override {}
};

void pressCombination(UINT modifiers, UINT key) {
    const UINT held[] = {MOD_WIN, MOD_CONTROL, MOD_ALT, MOD_SHIFT};
    const UINT keys[] = {VK_LWIN, VK_LCONTROL, VK_LMENU, VK_LSHIFT};
    for (int i = 0; i < 4; ++i)
        if (modifiers & held[i]) keybd_event(static_cast<BYTE>(keys[i]), 0, 0, 0);
    keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
    for (int i = 3; i >= 0; --i)
        if (modifiers & held[i]) keybd_event(static_cast<BYTE>(keys[i]), 0, KEYEVENTF_KEYUP, 0);
}

class HotkeyActions : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        playOrderState() = PlayOrderState{};
        ProcedureHooks hooks;
        hooks.endPlayer = [this] { ++endings; };
        setProcedureHooks(std::move(hooks));
        ASSERT_TRUE(createMainWindow(mainWindowProcedure, &events));
        showWindow(0, m.window);
        test::pumpFor(150);
        setDefaultHotkeys();
        setDefaultLaunchers();
        registerHotkeys(m.window.hwnd);
        registerLaunchers(m.window.hwnd);
        WindowToolHooks tools;
        tools.mainWindow = [] { return mainWindow().window.hwnd; };
        tools.applyOnTop = setTopmost;
        setWindowToolHooks(std::move(tools));
        previousStart = setProcessStartHook([this](const std::vector<std::u16string>& arguments) {
            started.push_back(arguments);
            return true;
        });
    }
    void TearDown() override {
        setProcessStartHook(previousStart);
        setWindowToolHooks({});
        unregisterHotkeys(m.window.hwnd);
        unregisterLaunchers(m.window.hwnd);
        destroyMainWindow();
        setProcedureHooks({});
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    template <typename Done>
    bool pressUntil(UINT modifiers, UINT key, Done done) {
        pressCombination(modifiers, key);
        return test::pumpUntil(done, 3000);
    }

    MainWindow& m = mainWindow();
    QuietEvents events;
    int endings = 0;
    std::vector<std::vector<std::u16string>> started;
    ProcessStartHook previousStart;
};

TEST_F(HotkeyActions, EachKindOfActionThroughAKeyPress) {
    AppState& state = appState();
    ASSERT_TRUE(hotkeyTable()[24].registered);

    state.PlayerVolume = 65535;
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_SUBTRACT, [&] { return state.PlayerVolume == 65535 - 3276; }));
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_ADD, [&] { return state.PlayerVolume == 65535; }));

    ASSERT_TRUE(state.isVisible);
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_ESCAPE, [&] { return !state.isVisible; }));
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_ESCAPE, [&] { return state.isVisible; }));

    // Bar mode from a hidden window shows it first.
    hideMainWindow(true);
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_OEM_3, [&] { return state.isSmall; }));
    EXPECT_TRUE(state.isVisible);
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_OEM_3, [&] { return !state.isSmall; }));

    // Launcher entry 5 (Win+X) starts its program.
    EXPECT_TRUE(pressUntil(MOD_WIN, 0x58, [&] { return !started.empty(); }));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::vector<std::u16string>{u"gedit"});

    // Win+Shift+T: the on-top tool acts on the foreground window, here the
    // player's own, whose setting it turns.
    ASSERT_TRUE(test::pumpUntil([&] { return GetForegroundWindow() == mainWindow().window.hwnd; }));
    const bool onTop = state.isOnTop;
    EXPECT_TRUE(pressUntil(MOD_WIN | MOD_SHIFT, 0x54, [&] { return state.isOnTop != onTop; }));

    // The system volume and on-screen display keys leave the player's own
    // volume and window alone (here no mixer or display window is set up),
    // and the composition switch changes nothing.
    const std::uint32_t volume = state.PlayerVolume;
    pressCombination(0, VK_VOLUME_UP);
    pressCombination(MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F1);
    pressCombination(MOD_WIN, VK_NUMPAD0);
    test::pumpFor(200);
    EXPECT_EQ(state.PlayerVolume, volume);
    EXPECT_TRUE(state.isVisible);
    EXPECT_EQ(endings, 0);

    // The favourites key closes the player.
    EXPECT_TRUE(pressUntil(0, VK_BROWSER_FAVORITES, [&] { return endings == 1; }));
}

TEST_F(HotkeyActions, BarModeGivesTheForegroundBackToTheWindowThatHadIt) {
    // The player was last activated while another window had the foreground.
    test::RecordingWindow other(300, 300, 80, 60);
    ASSERT_TRUE(test::takeFocus(other.hwnd()));
    ASSERT_TRUE(test::pumpUntil([&] { return GetForegroundWindow() == other.hwnd(); }, 3000));
    SendMessageW(m.window.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_EQ(rememberedForegroundWindow(), other.hwnd());

    EXPECT_TRUE(pressUntil(MOD_WIN, VK_OEM_3, [&] { return appState().isSmall; }));
    EXPECT_TRUE(test::pumpUntil([&] { return GetForegroundWindow() == other.hwnd(); }, 3000));
    // Back to window mode, the player comes to the foreground.
    EXPECT_TRUE(pressUntil(MOD_WIN, VK_OEM_3, [&] { return !appState().isSmall; }));
    EXPECT_TRUE(test::pumpUntil([&] { return GetForegroundWindow() == m.window.hwnd; }, 3000));
}

}  // namespace
