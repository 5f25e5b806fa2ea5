// The settings dialog inside the running player, driven from outside with
// the keyboard as a user does: F9 opens and closes it, one dialog at a time,
// and what is changed on its pages reaches Settings.ini when the player
// ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool runs(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

class SettingsPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media_);
    }

    pid_t startPlayer() {
        const pid_t pid = player_.start({});
        EXPECT_TRUE(player_.waitForInstance());
        window_ = test::PlayerProcess::windowOf(pid);
        EXPECT_NE(window_, 0u);
        for (int i = 0; i < 500 && !fs::exists(player_.folder() / "Settings.ini"); ++i) sleepMs(20);
        return pid;
    }
    std::string settings() const { return test::readFile(player_.folder() / "Settings.ini"); }

    // The player's visible dialog windows, one id a line.
    std::string dialogIds(pid_t pid) const {
        return output("for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
                      " 2>/dev/null); do [ \"$(xdotool getwindowname $w)\" = '设置' ] && echo $w; done");
    }
    int dialogs(pid_t pid) const {
        int count = 0;
        for (char c : dialogIds(pid)) count += c == '\n';
        return count;
    }
    bool waitForDialogs(pid_t pid, int wanted) const {
        for (int i = 0; i < 200; ++i) {
            if (dialogs(pid) == wanted) return true;
            sleepMs(25);
        }
        return false;
    }
    bool pressF9InThePlayer() const {
        return runs("xdotool windowactivate --sync " + std::to_string(window_) + " key --clearmodifiers F9");
    }
    // Keys for the dialog, which has the keyboard.
    bool keys(pid_t pid, const std::string& sequence) const {
        const std::string dialog = dialogIds(pid);
        if (dialog.empty()) return false;
        const std::string id = dialog.substr(0, dialog.find('\n'));
        return runs("xdotool windowactivate --sync " + id + " && sleep 0.2 && xdotool key --delay 80 " +
                    sequence);
    }

    test::TempDir media_;
    test::PlayerProcess player_;
    unsigned long window_ = 0;
};

TEST_F(SettingsPlayerTest, F9TogglesOneDialogAndItsChangesAreSavedAtExit) {
    const pid_t pid = startPlayer();
    const std::string first = settings();
    ASSERT_EQ(test::settingOf(first, "isSpectrum", "General"), "1");
    ASSERT_EQ(test::settingOf(first, "isSmoothPause", "General"), "1");

    ASSERT_TRUE(pressF9InThePlayer());
    ASSERT_TRUE(waitForDialogs(pid, 1));
    ASSERT_TRUE(pressF9InThePlayer());
    ASSERT_TRUE(waitForDialogs(pid, 0));
    ASSERT_TRUE(pressF9InThePlayer());
    ASSERT_TRUE(waitForDialogs(pid, 1));
    sleepMs(300);
    EXPECT_EQ(dialogs(pid), 1);

    // General page: the fifth list in tab order is the miscellaneous one,
    // whose first row shows the spectrum.
    ASSERT_TRUE(keys(pid, "Tab Tab Tab Tab Tab space"));
    // Audio page: the third list is the playback list.
    ASSERT_TRUE(keys(pid, "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Down Tab Tab Tab space"));
    // Hotkey page: the first hotkey switched off.
    ASSERT_TRUE(keys(pid, "shift+Tab shift+Tab shift+Tab Down Tab space"));
    // Hotkey settings page: a launcher entry added from the command box.
    ASSERT_TRUE(keys(pid, "shift+Tab Down Tab Tab Tab Tab ctrl+a x c l o c k shift+Return"));
    // Escape closes the dialog; the edits stay.
    ASSERT_TRUE(keys(pid, "Escape"));
    ASSERT_TRUE(waitForDialogs(pid, 0));

    fs::remove(player_.folder() / "Settings.ini");
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    const std::string saved = settings();
    EXPECT_EQ(test::settingOf(saved, "isSpectrum", "General"), "0");
    EXPECT_EQ(test::settingOf(saved, "isSmoothPause", "General"), "0");
    const unsigned long long before = std::stoull(test::settingOf(first, "00", "HotKeys"), nullptr, 16);
    const unsigned long long after = std::stoull(test::settingOf(saved, "00", "HotKeys"), nullptr, 16);
    EXPECT_EQ(after, before | (0x10ull << 32));
    const int launchersBefore = std::stoi(test::settingOf(first, "Number", "HotKeysManager"));
    EXPECT_EQ(std::stoi(test::settingOf(saved, "Number", "HotKeysManager")), launchersBefore + 1);
    EXPECT_NE(saved.find("xclock"), std::string::npos);
}

}  // namespace
