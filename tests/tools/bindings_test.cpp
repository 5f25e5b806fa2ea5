/*
 * Tests the hotkey table, the launcher list and the keyboard switcher, which keep their state
 * between tests. The fixture therefore resets all three to defaults before each test and gives it
 * a ProgramFolder whose settings file is written and read back. Bindings are stored as hex text,
 * with the modifiers above bit 32 and the key in the low 32 bits. For example, "05 = 20000004D"
 * loads as MOD_CONTROL with key 0x4D, and modifiers 0 leave only the key digits, as in "00 = B1".
 * Saved files start with the UTF-8 byte-order mark and use CRLF line ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/settings_store.h"
#include "platform/virtual_key_codes.h"
#include "tests/support/program_folder.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"

namespace {

using test::ProgramFolder;

class Bindings : public ::testing::Test {
protected:
    void SetUp() override {
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
    }
    ProgramFolder folder;
};

TEST_F(Bindings, HotkeyDefaults) {
    const auto& table = hotkeyTable();
    // 0x8 is MOD_WIN shifted above bit 32, and 0x26 is VK_UP.
    EXPECT_EQ(packBinding(table[1].modifiers, table[1].key), 0x800000026ull);  // Win+Up
    EXPECT_EQ(table[0].key, VK_MEDIA_PREV_TRACK);
    EXPECT_EQ(table[0].modifiers, 0u);
    EXPECT_EQ(table[6].key, 0x43u);
    EXPECT_EQ(table[27].key, VK_OEM_3);
    EXPECT_EQ(table[41].modifiers, unsigned(MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    EXPECT_EQ(table[41].key, VK_F1);
    EXPECT_EQ(std::u16string(table[27].actionName), u"切换“栏-窗口”模式");
    for (const auto& entry : table) EXPECT_EQ(entry.modifiers & HotkeySwitchedOff, 0u);
}

TEST_F(Bindings, HotkeysLoadSwitchedOffBindingAndKeepAbsentDefaults) {
    folder.writeSettings("[HotKeys]\r\n00 = 10000000B1\r\n05 = 20000004D\r\n");
    // Set before loading so that setDefaultHotkeys can be seen clearing the registered flag
    // afterwards.
    hotkeyTable()[3].registered = true;
    loadHotkeys();
    const auto& table = hotkeyTable();
    // The 0x10 above bit 32 in "10000000B1" comes back as HotkeySwitchedOff, while the key keeps
    // its value.
    EXPECT_EQ(table[0].modifiers, HotkeySwitchedOff);
    EXPECT_EQ(table[0].key, VK_MEDIA_PREV_TRACK);
    EXPECT_EQ(table[5].modifiers, unsigned(MOD_CONTROL));
    EXPECT_EQ(table[5].key, 0x4Du);
    EXPECT_EQ(table[1].key, VK_UP);  // absent: default
    setDefaultHotkeys();
    EXPECT_FALSE(hotkeyTable()[3].registered);
    EXPECT_EQ(hotkeyTable()[0].modifiers, 0u);
}

TEST_F(Bindings, HotkeysWithoutSectionKeepDefaults) {
    folder.writeSettings("[General]\r\nisVisible = 1\r\n");
    loadHotkeys();
    EXPECT_EQ(hotkeyTable()[8].key, VK_DOWN);
    EXPECT_EQ(hotkeyTable()[8].modifiers, unsigned(MOD_WIN));
}

TEST_F(Bindings, HotkeysSaveAllFortyTwoInOrder) {
    saveHotkeys();
    std::string file = folder.settings();
    // rfind at position 0 checks that the file begins with this text.
    ASSERT_EQ(file.rfind("\xEF\xBB\xBF[HotKeys]\r\n00 = B1\r\n01 = 800000026\r\n", 0), 0u);
    EXPECT_NE(file.find("40 = 80000000D\r\n41 = 700000070\r\n"), std::string::npos);
    // The last 16 bytes are exactly "41 = 700000070\r\n": entry 41 is Ctrl+Alt+Shift (7) with F1
    // (0x70), and nothing follows it.
    EXPECT_EQ(file.substr(file.size() - 16), "41 = 700000070\r\n");
}

TEST(VolumeStep, FinerNearSilence) {
    struct Case {
        int direction;
        std::uint32_t value;
        std::uint32_t expected;
    };
    // 5 % of 65535 is 3276, 3 % is 1966, 2 % is 1310 and 1 % is 655, each rounded down. The step
    // size depends on the current level, and direction -2 takes two steps.
    const std::vector<Case> cases{
        {-1, 65535, 65535 - 3276},  // above 10 %: 5 % steps
        {+1, 65535, 65535},         // clamped at the top
        {-1, 0, 0},                 // clamped at the bottom
        {+1, 0, 655},               // at silence: 1 %
        {+1, 3000, 3000 + 1310},    // 4 %: 2 % steps
        {+1, 5000, 5000 + 1966},    // 7 %: 3 % steps
        {-1, 5000, 5000 - 1966},    // 7 %: 3 % steps down
        {-1, 2000, 2000 - 655},     // 3 %: 1 % steps down
        {-2, 65535, 65535 - 3276 * 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volumeStep(c.direction, c.value, 65535), c.expected) << c.direction << " from " << c.value;

    std::uint32_t volume = 65535;
    for (int i = 0; i < 10; ++i) volume = volumeStep(-1, volume, 65535);
    EXPECT_GT(volume, 0u);
}

TEST(KeyNames, OwnTableThenKeyboardCaptions) {
    struct Case {
        std::uint32_t code;
        std::u16string name;
    };
    for (const auto& c : std::vector<Case>{{0xAB, u"浏览器收藏夹"},
                                          {0xB3, u"播放/暂停"},
                                          {0x5F, u"Sleep"},
                                          {VK_UP, u"Up"},
                                          {VK_F1, u"F1"},
                                          {VK_F24, u"F24"},
                                          {0x41, u"A"},
                                          {VK_NUMPAD0, u"Num 0"},
                                          {VK_ESCAPE, u"Esc"},
                                          {VK_CAPITAL, u"Caps Lock"}}) {
        TextBuffer name;
        keyName(name, c.code);
        EXPECT_EQ(name.view(), c.name) << c.code;
    }
}

TEST_F(Bindings, LauncherDefaults) {
    auto& list = launchers();
    ASSERT_EQ(list.count, 6);
    EXPECT_EQ(list.items[0]->commandLine.view(), u"x-www-browser");
    EXPECT_EQ(list.items[2]->commandLine.view(), u"x-terminal-emulator -e mc");
    EXPECT_EQ(list.items[0]->key, VK_BROWSER_HOME);
    EXPECT_EQ(list.items[1]->modifiers, unsigned(MOD_SHIFT));
    EXPECT_EQ(list.items[3]->modifiers, unsigned(MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(list.items[5]->key, 0x58u);
    EXPECT_FALSE(list.items[5]->registered);
}

TEST_F(Bindings, LaunchersRoundTripAndFallBack) {
    folder.writeSettings(
        "[HotKeysManager]\r\nNumber = 3\r\n00 = 1000000041\r\n00s = xterm -e top\r\n"
        "01 = 200000042\r\n02s = gimp\r\n");
    // Number = 3 limits the list to three entries, and each missing field takes a fallback. Entry
    // 01 has no 01s, so it gets "x-terminal-emulator". Entry 02 has no binding, so it gets MOD_WIN
    // with key 0x41, as the saved "02 = 800000041" shows.
    loadLaunchers();
    auto& list = launchers();
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.items[0]->modifiers, HotkeySwitchedOff);
    EXPECT_EQ(list.items[0]->commandLine.view(), u"xterm -e top");
    EXPECT_EQ(list.items[1]->commandLine.view(), u"x-terminal-emulator");  // no 01s
    EXPECT_EQ(list.items[1]->key, 0x42u);
    EXPECT_EQ(list.items[2]->modifiers, unsigned(MOD_WIN));   // no 02: a new entry's binding
    EXPECT_EQ(list.items[2]->commandLine.view(), u"gimp");

    std::filesystem::remove(folder.settingsFile());
    saveLaunchers();
    // Saving writes every field of every entry, fallbacks included, so the file holds both lines
    // for each of the three entries.
    EXPECT_EQ(folder.settings(),
              "\xEF\xBB\xBF[HotKeysManager]\r\nNumber = 3\r\n00 = 1000000041\r\n00s = xterm -e top\r\n"
              "01 = 200000042\r\n01s = x-terminal-emulator\r\n02 = 800000041\r\n02s = gimp\r\n");
}

TEST_F(Bindings, LaunchersWithZeroOrDamagedCount) {
    folder.writeSettings("[HotKeysManager]\r\nNumber = 0\r\n");
    loadLaunchers();
    // A zero count falls back to the six default launchers.
    EXPECT_EQ(launchers().count, 6);
    // A count far beyond what the section holds never builds more entries than lines.
    folder.writeSettings("[HotKeysManager]\r\nNumber = 4000000000\r\n00s = one\r\n");
    loadLaunchers();
    EXPECT_LE(launchers().count, 2);
    EXPECT_EQ(launchers().items[0]->commandLine.view(), u"one");
}

TEST_F(Bindings, SwitcherDefaultsAndRoundTrip) {
    EXPECT_EQ(keyboardSwitcher().modifiers, 0x10u);
    EXPECT_EQ(keyboardSwitcher().key, VK_CAPITAL);
    EXPECT_EQ(std::u16string(keyboardSwitcher().caption), u"切换系统键盘布局");
    keyboardSwitcher().modifiers = 0;
    keyboardSwitcher().key = VK_SCROLL;
    saveSwitcher();
    // Modifiers 0 with VK_SCROLL (0x91) save as a plain "91".
    EXPECT_EQ(folder.settings(), "\xEF\xBB\xBF[KeyboardLayoutSwitcher]\r\n\xE9\x94\xAE\xE5\x80\xBC = 91\r\n");
    // Resetting to defaults before loading shows that the values come from the file, not from
    // memory.
    setDefaultSwitcher();
    loadSwitcher();
    EXPECT_EQ(keyboardSwitcher().modifiers, 0u);
    EXPECT_EQ(keyboardSwitcher().key, VK_SCROLL);
}

}  // namespace
