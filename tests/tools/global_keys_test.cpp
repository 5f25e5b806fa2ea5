// System-wide hotkeys, launcher hotkeys and the layout switcher on a private
// X server with a window manager, driven by synthesized key presses as a user
// would press them anywhere on the desktop. A second client of the display is
// this test program run again (OtherClient), which takes a key or the
// switcher first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/input_synthesis.h"
#include "platform/keyboard_layout.h"
#include "platform/message_queue.h"
#include "platform/process_launch.h"
#include "platform/virtual_key_codes.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/other_client.h"
#include "tests/support/recording_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"

namespace {

using test::OtherClientTask;
// The other client's side, below.
constexpr const char* OtherClientTest = "OtherClient.TakesWhatItIsAskedFor";

void tap(UINT key) {
    keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
}

// Presses the key with the MOD_* modifiers held.
void pressCombination(UINT modifiers, UINT key) {
    const UINT held[] = {MOD_WIN, MOD_CONTROL, MOD_ALT, MOD_SHIFT};
    const UINT keys[] = {VK_LWIN, VK_LCONTROL, VK_LMENU, VK_LSHIFT};
    for (int i = 0; i < 4; ++i)
        if (modifiers & held[i]) keybd_event(static_cast<BYTE>(keys[i]), 0, 0, 0);
    tap(key);
    for (int i = 3; i >= 0; --i)
        if (modifiers & held[i]) keybd_event(static_cast<BYTE>(keys[i]), 0, KEYEVENTF_KEYUP, 0);
}

// The other client's side: runs only when started by OtherClient.
TEST(OtherClient, TakesWhatItIsAskedFor) {
    const char* task = std::getenv(OtherClientTask);
    if (!task) GTEST_SKIP() << "run as the second client of the global key tests";
    // The parent's display, inherited through DISPLAY.
    test::RecordingWindow window(0, 0, 20, 20);
    bool held = false;
    if (std::string(task) == "switcher") {
        keyboardSwitcher().modifiers = 0;
        installSwitcher();
        held = keyboardSwitcher().active;
    } else {
        unsigned modifiers = 0, key = 0;
        held = std::sscanf(task, "%x:%x", &modifiers, &key) == 2 &&
               RegisterHotKey(window.hwnd(), 1, modifiers, key);
    }
    std::printf("answer:%s\n", held ? "held" : "refused");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    removeSwitcher();
}

class GlobalKeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(inputSynthesisAvailable());
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
        window = std::make_unique<test::RecordingWindow>(40, 40, 120, 90);
        ASSERT_TRUE(test::takeFocus(window->hwnd()));
    }
    void TearDown() override {
        unregisterHotkeys(window->hwnd());
        unregisterLaunchers(window->hwnd());
        removeSwitcher();
        window.reset();
        test::pumpFor(20);
    }

    // The WM_HOTKEY messages that arrive within the time.
    std::vector<MSG> hotkeysAfter(int waitMs, std::size_t wanted = 1) {
        test::pumpUntil([&] { return window->messagesOf(WM_HOTKEY).size() >= wanted; }, waitMs);
        return window->messagesOf(WM_HOTKEY);
    }

    std::unique_ptr<test::RecordingWindow> window;
};

TEST_F(GlobalKeys, PressesReachTheWindowAsHotkeysWhateverTheLockKeysAndNeverTheFocusedWindow) {
    struct Case {
        int id;
        UINT modifiers;
        UINT key;
    };
    const Case cases[] = {
        {1, MOD_WIN, VK_UP},
        {3, 0, VK_MEDIA_PLAY_PAUSE},
        {11, MOD_WIN | MOD_CONTROL, VK_LEFT},
        {31, MOD_CONTROL | MOD_ALT, VK_NUMPAD0},
        {35, MOD_WIN | MOD_SHIFT, 0x45},
        {41, MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F1},
    };
    for (const Case& c : cases) ASSERT_TRUE(RegisterHotKey(window->hwnd(), c.id, c.modifiers, c.key)) << c.id;
    for (UINT lock : {0u, UINT(VK_CAPITAL), UINT(VK_NUMLOCK)}) {
        if (lock) tap(lock);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "id " << c.id << " lock " << lock);
            window->clear();
            pressCombination(c.modifiers, c.key);
            const auto got = hotkeysAfter(3000);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].wParam, WPARAM(c.id));
            EXPECT_EQ(got[0].lParam, MAKELPARAM(c.modifiers, c.key));
            test::pumpFor(30);
            for (const MSG& m : window->messagesIn(WM_KEYDOWN, WM_SYSKEYUP))
                EXPECT_NE(m.wParam, WPARAM(c.key)) << "the key reached the focused window";
        }
        if (lock) tap(lock);
    }
    // Other modifiers with a registered key are no hotkey.
    window->clear();
    pressCombination(MOD_CONTROL, VK_UP);
    EXPECT_TRUE(hotkeysAfter(300).empty());
    // A released registration is gone, and the key can be registered again.
    EXPECT_TRUE(UnregisterHotKey(window->hwnd(), 1));
    EXPECT_FALSE(UnregisterHotKey(window->hwnd(), 1));
    pressCombination(MOD_WIN, VK_UP);
    EXPECT_TRUE(hotkeysAfter(300).empty());
    EXPECT_TRUE(RegisterHotKey(window->hwnd(), 2, MOD_WIN, VK_UP));
    // The same combination twice in this process is refused, as on any desktop.
    EXPECT_FALSE(RegisterHotKey(window->hwnd(), 7, MOD_WIN, VK_UP));
    for (int id : {2, 3, 11, 31, 35, 41}) UnregisterHotKey(window->hwnd(), id);
}

TEST_F(GlobalKeys, AKeyAnotherProgramHoldsStaysUnregisteredUntilItIsFree) {
    {
        test::OtherClient other("8:26", OtherClientTest);  // Win+Up
        ASSERT_EQ(other.answer, "held");
        registerHotkeys(window->hwnd());
        EXPECT_FALSE(hotkeyTable()[1].registered);
        EXPECT_TRUE(hotkeyTable()[4].registered);  // Win+Space is free
        pressCombination(MOD_WIN, VK_UP);
        EXPECT_TRUE(hotkeysAfter(300).empty());
        // A refused registration left nothing behind: the other program's
        // keys are still its own, and ours are held.
        test::OtherClient second("8:20", OtherClientTest);  // Win+Space
        EXPECT_EQ(second.answer, "refused");
    }
    registerHotkeys(window->hwnd());
    EXPECT_TRUE(hotkeyTable()[1].registered);
    pressCombination(MOD_WIN, VK_UP);
    const auto got = hotkeysAfter(3000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, WPARAM(1));
}

TEST_F(GlobalKeys, SwitchedOffBindingsAreNotRegisteredAndUnregisteringFreesEveryKey) {
    hotkeyTable()[4].modifiers |= HotkeySwitchedOff;  // Win+Space
    registerHotkeys(window->hwnd());
    EXPECT_FALSE(hotkeyTable()[4].registered);
    EXPECT_TRUE(hotkeyTable()[8].registered);
    {
        test::OtherClient other("8:20", OtherClientTest);
        EXPECT_EQ(other.answer, "held");
    }
    unregisterHotkeys(window->hwnd());
    for (const auto& entry : hotkeyTable()) EXPECT_FALSE(entry.registered);
    test::OtherClient other("8:28", OtherClientTest);  // Win+Down was ours until now
    EXPECT_EQ(other.answer, "held");
}

TEST_F(GlobalKeys, LauncherEntriesAnswerFromTheirFirstIdentifierOn) {
    launchers().freeAll();
    const struct {
        const char16_t* command;
        UINT modifiers;
        UINT key;
    } entries[] = {
        {u"first", MOD_WIN | MOD_ALT, 0x31},
        {u"second --flag", MOD_WIN | MOD_ALT, 0x32},
        {u"third", MOD_WIN | MOD_ALT | HotkeySwitchedOff, 0x33},
    };
    for (const auto& e : entries) {
        LauncherEntry* entry = appendNewLauncher();
        entry->commandLine.assign(e.command);
        entry->modifiers = e.modifiers;
        entry->key = e.key;
    }
    registerLaunchers(window->hwnd());
    EXPECT_TRUE(launchers().at(0)->registered);
    EXPECT_TRUE(launchers().at(1)->registered);
    EXPECT_FALSE(launchers().at(2)->registered);
    pressCombination(MOD_WIN | MOD_ALT, 0x32);
    pressCombination(MOD_WIN | MOD_ALT, 0x33);
    const auto got = hotkeysAfter(3000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, WPARAM(0x10000));
    // Defaults replace the entries and give their keys back.
    setDefaultLaunchers();
    test::OtherClient other("9:31", OtherClientTest);
    EXPECT_EQ(other.answer, "held");
}

TEST(RunCommand, LongCommandLinesAreKeptWholeAndMissingProgramsFailQuietly) {
    std::vector<std::u16string> started;
    ProcessStartHook previous = setProcessStartHook([&](const std::vector<std::u16string>& arguments) {
        started = arguments;
        return true;
    });
    const std::u16string longArgument(400, u'x');
    EXPECT_TRUE(runCommand((u"program " + longArgument).c_str()));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], longArgument);
    setProcessStartHook(previous);
    EXPECT_FALSE(runCommand(u"/nonexistent/quelmor-no-such-program --now"));
}

// The layout switcher on two layouts (us, ru).
class LayoutSwitcher : public GlobalKeys {
protected:
    void SetUp() override {
        GlobalKeys::SetUp();
        ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
        test::pumpFor(100);
        ASSERT_EQ(foregroundKeyboardLanguage(), 1033);
    }
    void TearDown() override {
        GlobalKeys::TearDown();
        EXPECT_EQ(std::system("setxkbmap -layout us"), 0);
    }
    // The text the focused window gets for the letter key A.
    std::u16string typedA() {
        // Typed text goes to the focused window only; a window manager that
        // was still starting may have moved the focus since.
        EXPECT_TRUE(test::takeFocus(window->hwnd()));
        window->clear();
        tap(0x41);
        test::pumpUntil([&] { return !window->messagesOf(WM_CHAR).empty(); }, 2000);
        const auto chars = window->messagesOf(WM_CHAR);
        return chars.empty() ? u"" : std::u16string(1, static_cast<char16_t>(chars[0].wParam));
    }
    bool languageBecomes(WORD language) {
        return test::pumpUntil([&] { return foregroundKeyboardLanguage() == language; }, 2000);
    }
};

TEST_F(LayoutSwitcher, SwitchedOffByDefaultSoCapsLockWorks) {
    installSwitcher();
    EXPECT_FALSE(keyboardSwitcher().active);
    tap(VK_CAPITAL);
    EXPECT_EQ(typedA(), u"A");
    tap(VK_CAPITAL);
    EXPECT_EQ(typedA(), u"a");
}

TEST_F(LayoutSwitcher, CapsLockCyclesTheLayoutsAndNeverLocks) {
    keyboardSwitcher().modifiers = 0;
    test::MessageBoxRecorder boxes;
    installSwitcher();
    ASSERT_TRUE(keyboardSwitcher().active);
    tap(VK_CAPITAL);
    EXPECT_TRUE(languageBecomes(1049));
    EXPECT_EQ(typedA(), u"ф");
    // Shift does not matter; the key never reaches the focused window.
    pressCombination(MOD_SHIFT, VK_CAPITAL);
    EXPECT_TRUE(languageBecomes(1033));
    EXPECT_EQ(typedA(), u"a");
    // With Alt it is a system key: taken, but no switch.
    pressCombination(MOD_ALT, VK_CAPITAL);
    test::pumpFor(200);
    EXPECT_EQ(foregroundKeyboardLanguage(), 1033);
    EXPECT_EQ(typedA(), u"a");
    for (const MSG& m : window->messagesIn(WM_KEYDOWN, WM_SYSKEYUP)) EXPECT_NE(m.wParam, WPARAM(VK_CAPITAL));
    EXPECT_TRUE(boxes.boxes().empty());
    // Removed, Caps Lock is itself again.
    removeSwitcher();
    EXPECT_FALSE(keyboardSwitcher().active);
    tap(VK_CAPITAL);
    EXPECT_EQ(typedA(), u"A");
    tap(VK_CAPITAL);
}

TEST_F(LayoutSwitcher, ASecondPlayerLeavesTheSwitcherToTheFirstSilently) {
    keyboardSwitcher().modifiers = 0;
    test::MessageBoxRecorder boxes;
    {
        test::OtherClient first("switcher", OtherClientTest);
        ASSERT_EQ(first.answer, "held");
        installSwitcher();
        EXPECT_FALSE(keyboardSwitcher().active);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // Once the first has gone, the switcher can be had.
    installSwitcher();
    EXPECT_TRUE(keyboardSwitcher().active);
    test::OtherClient late("switcher", OtherClientTest);
    EXPECT_EQ(late.answer, "refused");
}

TEST_F(LayoutSwitcher, AKeyAnotherProgramHoldsFailsOnceWithAMessage) {
    keyboardSwitcher().modifiers = 0;
    keyboardSwitcher().key = VK_F9;
    test::MessageBoxRecorder boxes;
    test::OtherClient other("0:78", OtherClientTest);  // F9
    ASSERT_EQ(other.answer, "held");
    installSwitcher();
    EXPECT_FALSE(keyboardSwitcher().active);
    EXPECT_EQ(boxes.countWithText(u"KeyboardLayoutSwitcher failed"), 1);
    // Nothing was kept: the mark is free for another player.
    test::OtherClient second("switcher", OtherClientTest);
    EXPECT_EQ(second.answer, "held");
}

}  // namespace
