// The system volume from the player's side, on a private sound server's
// mixer read back with amixer: the hotkeys pressed on a private X server,
// and the volume slider showing the master line, following changes that
// another program makes.
#include <gtest/gtest.h>

#include "app/main_procedure.h"
#include "audio/system_volume.h"
#include "core/app_state.h"
#include "platform/input_synthesis.h"
#include "platform/message_queue.h"
#include "platform/system_mixer.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/pulse_server.h"
#include "tests/support/xvfb.h"
#include "tools/hotkeys.h"
#include "ui/main_window.h"

namespace {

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

long toRaw(long volume) {
    return (volume * 65536 + 32767) / 65535;
}

class SystemVolumeKeys : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<test::PulseServer>(dir);
        ASSERT_TRUE(server->running()) << test::readFile(dir / "pulse.log");
        server->useInThisProcess();
        ASSERT_TRUE(server->amixer("set Master " + std::to_string(toRaw(40000)) + " unmute"));
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        ASSERT_TRUE(createMainWindow(mainWindowProcedure, playerWindowEvents()));
        showWindow(0, m.window);
        test::pumpFor(150);
        installSystemVolume();
        ASSERT_GE(systemVolume().masterVolumeControl, 0);
        setDefaultHotkeys();
        registerHotkeys(m.window.hwnd);
    }
    void TearDown() override {
        unregisterHotkeys(m.window.hwnd);
        setSystemMixerWatcher({});
        systemMixerClose();
        systemVolume() = SystemVolume{};
        destroyMainWindow();
        resetAppState(appState());
    }

    // Master in the player's units: left, right, and whether it is on.
    struct Master {
        long left = -1, right = -1;
        bool on = false;
    };
    Master master() const {
        Master value;
        if (server->master(value.left, value.right, value.on)) {
            value.left = test::pulseToVolume(value.left);
            value.right = test::pulseToVolume(value.right);
        }
        return value;
    }
    // amixer is a process of its own: it is asked between short pumps, not
    // after every message, or the 10 ms tick would never let the pump end.
    bool pressUntil(UINT modifiers, UINT key, long left, long right, bool on = true) {
        pressCombination(modifiers, key);
        return settlesAt(left, right, on);
    }
    bool postUntil(WPARAM hotkey, long left, long right) {
        PostMessageW(m.window.hwnd, WM_HOTKEY, hotkey, 0);
        return settlesAt(left, right, true);
    }
    bool settlesAt(long left, long right, bool on) {
        for (int i = 0; i < 30; ++i) {
            test::pumpFor(50);
            const Master now = master();
            if (now.left == left && now.right == right && now.on == on) return true;
        }
        return false;
    }

    test::TempDir dir;
    std::unique_ptr<test::PulseServer> server;
    MainWindow& m = mainWindow();
};

TEST_F(SystemVolumeKeys, HotkeysStepTheMasterLineShiftItsBalanceAndMuteIt) {
    ASSERT_TRUE(hotkeyTable()[15].registered);
    // Win+Ctrl+Up and Down: one step of 5 % of the range from 61 %.
    EXPECT_TRUE(pressUntil(MOD_WIN | MOD_CONTROL, VK_UP, 43276, 43276));
    EXPECT_TRUE(pressUntil(MOD_WIN | MOD_CONTROL, VK_DOWN, 40000, 40000));
    // Balance left twice, then right: sixteenths of the louder side. The
    // window manager here owns Win+Shift+Left and Right, so the numbers come
    // as the messages a press would post.
    EXPECT_TRUE(postUntil(18, 40000, 37500));
    EXPECT_TRUE(postUntil(18, 40000, 35000));
    EXPECT_TRUE(postUntil(19, 40000, 37500));
    // Win+Ctrl+Space mutes and unmutes.
    EXPECT_TRUE(pressUntil(MOD_WIN | MOD_CONTROL, VK_SPACE, 40000, 37500, false));
    EXPECT_TRUE(pressUntil(MOD_WIN | MOD_CONTROL, VK_SPACE, 40000, 37500, true));
    // The wave line (Win+Alt+Up, Space) is missing on this mixer: nothing moves.
    pressCombination(MOD_WIN | MOD_ALT, VK_UP);
    pressCombination(MOD_WIN | MOD_ALT, VK_SPACE);
    test::pumpFor(300);
    const Master now = master();
    EXPECT_EQ(now.left, 40000);
    EXPECT_EQ(now.right, 37500);
    EXPECT_TRUE(now.on);
}

TEST_F(SystemVolumeKeys, SliderOnTheMasterLineFollowsAnotherProgram) {
    appState().pVolumeControls = 0;
    volumeTick();
    ASSERT_TRUE(m.volume);
    EXPECT_EQ(m.volume->value, 40000);

    ASSERT_TRUE(server->amixer("set Master " + std::to_string(toRaw(30000))));
    EXPECT_TRUE(test::pumpUntil([&] { return m.volume->value == 30000; }, 3000));
    ASSERT_TRUE(server->amixer("set Master mute"));
    EXPECT_TRUE(test::pumpUntil([&] { return m.volumeMuted; }, 3000));

    // The slider's own changes go to the master line.
    mainWindowEvents().applyVolume(20000);
    const Master now = master();
    EXPECT_EQ(now.left, 20000);
    EXPECT_EQ(now.right, 20000);
}

}  // namespace
