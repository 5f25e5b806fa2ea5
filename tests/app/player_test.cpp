// The player program as a user meets it, on a private display with a window
// manager: the first run writes every setting, the end of a session (a
// signal, the window closed with Alt+F4 or its close button, the display
// gone) saves what changed, and the next start brings back the play list,
// the window and the last track at its position.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The value of a key of Settings.ini's General section, or "(missing)".
std::string settingOf(const std::string& settings, const std::string& key) {
    const std::string line = "\n" + key + " = ";
    const std::size_t at = settings.find(line);
    if (at == std::string::npos) return "(missing)";
    const std::size_t start = at + line.size();
    return settings.substr(start, settings.find_first_of("\r\n", start) - start);
}

bool runs(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media_);
    }

    std::string settings() const { return test::readFile(player_.folder() / "Settings.ini"); }
    std::string playList() const { return test::readFile(player_.folder() / "PlayList.dcp"); }

    // Starts the player and waits until it is up (window shown, first save done).
    pid_t startPlayer(const std::vector<std::string>& arguments = {}) {
        fs::remove(player_.folder() / "Settings.ini");
        const pid_t pid = player_.start(arguments);
        EXPECT_TRUE(player_.waitForInstance());
        window_ = test::PlayerProcess::windowOf(pid);
        EXPECT_NE(window_, 0u);
        for (int i = 0; i < 500 && !fs::exists(player_.folder() / "Settings.ini"); ++i) sleepMs(20);
        return pid;
    }
    std::string window() const { return std::to_string(window_); }

    test::TempDir media_;
    test::PlayerProcess player_;
    unsigned long window_ = 0;
};

TEST_F(PlayerTest, FirstRunWritesEverySettingAndEachWayOfEndingSavesAgain) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t pid = startPlayer();
        const std::string first = settings();
        ASSERT_EQ(first.rfind("\xEF\xBB\xBF[General]", 0), 0u) << first;
        for (const char* key : {"isVisible", "Width", "Height", "Theme", "Path", "lastPlayedPos", "isScrobblerEnabled"})
            EXPECT_NE(settingOf(first, key), "(missing)") << key;
        EXPECT_NE(first.find("[HotKeys]"), std::string::npos);
        fs::remove(player_.folder() / "Settings.ini");
        ::kill(pid, signal);
        EXPECT_EQ(player_.waitExit(pid, 15000), 0);
        EXPECT_EQ(settingOf(settings(), "Theme"), settingOf(first, "Theme"));
    }
}

TEST_F(PlayerTest, ClosingTheWindowSavesThePlayListAndTheNextStartShowsItAgain) {
    for (const char* name : {"alpha", "bravo"})
        test::makeAudio(media_, std::string(name) + ".wav", "sine=duration=1", "-ac 1 -ar 8000");
    // A folder given on the command line replaces the play list with its files.
    pid_t pid = startPlayer({media_.path().string()});
    ASSERT_TRUE(runs("xdotool windowactivate --sync " + window() + " key --clearmodifiers alt+F4"));
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    const std::string saved = playList();
    EXPECT_NE(saved.find("/alpha.wav"), std::string::npos);
    EXPECT_NE(saved.find("/bravo.wav"), std::string::npos);
    // The next start loads the rows; the close button of its caption saves
    // them back unchanged.
    pid = startPlayer();
    const std::string geometry = "eval $(xdotool getwindowgeometry --shell " + window() + ")";
    ASSERT_TRUE(runs(geometry + " && xdotool mousemove $((X + WIDTH - 19)) $((Y + 12)) click 1"));
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    EXPECT_EQ(playList(), saved);
}

TEST_F(PlayerTest, TheLastTrackIsOpenedAgainAtItsPosition) {
    const fs::path song = test::makeAudio(media_, "song.wav", "sine=duration=10", "-ac 2 -ar 44100");
    test::writeFile(player_.folder() / "Settings.ini",
                    "[General]\r\nisRememberPosInTrack = 1\r\nlastPlayedFile = " + song.string() +
                        "\r\nlastPlayedPos = 4000\r\nlastPlayedFromPL = 0\r\nxPos = 40\r\nyPos = 30\r\nWidth = 500\r\n"
                        "Height = 600\r\n");
    const pid_t pid = player_.start({});
    ASSERT_TRUE(player_.waitForInstance());
    ASSERT_NE(test::PlayerProcess::windowOf(pid), 0u);
    sleepMs(300);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    const std::string saved = settings();
    EXPECT_EQ(settingOf(saved, "lastPlayedFile"), song.string());
    EXPECT_EQ(settingOf(saved, "lastPlayedPos"), "4000");
    EXPECT_EQ(settingOf(saved, "Width"), "500");
    EXPECT_EQ(settingOf(saved, "Height"), "600");
}

TEST_F(PlayerTest, WithoutSettingsThePlayListFileIsKept) {
    test::makeAudio(media_, "keep.wav", "sine=duration=1", "-ac 1 -ar 8000");
    pid_t pid = startPlayer({media_.path().string()});
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    const std::string saved = playList();
    ASSERT_NE(saved.find("keep"), std::string::npos);
    // Settings.ini lost: the play list is still there after the next run.
    pid = startPlayer();
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    EXPECT_EQ(playList(), saved);
}

TEST_F(PlayerTest, LosingTheDisplaySavesAndEnds) {
    // An X server of the player's own, killed under it.
    std::string display;
    const pid_t server = test::startXServer(display);
    ASSERT_GT(server, 0);
    const pid_t pid = player_.start({}, {}, {"DISPLAY=" + display});
    ASSERT_TRUE(player_.waitForInstance());
    for (int i = 0; i < 500 && !fs::exists(player_.folder() / "Settings.ini"); ++i) sleepMs(20);
    fs::remove(player_.folder() / "Settings.ini");
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
    EXPECT_EQ(settings().rfind("\xEF\xBB\xBF[General]", 0), 0u);
}

TEST_F(PlayerTest, AFifoNamedLikeATrackNeitherHoldsTheStartNorTheEnding) {
    test::makeAudio(media_, "real.wav", "sine=duration=1", "-ac 1 -ar 8000");
    const fs::path fifo = media_.path() / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The folder's files are added at start, their tags read.
    pid_t pid = startPlayer({media_.path().string()});
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    EXPECT_NE(playList().find("real.wav"), std::string::npos);
    // Asked to play, it cannot be opened: the start's box about it shows.
    pid = player_.start({fifo.string()});
    bool boxShown = false;
    for (int i = 0; i < 500 && !(boxShown = runs("xdotool search --name '^" + fifo.string() + "$' >/dev/null")); ++i)
        sleepMs(20);
    EXPECT_TRUE(boxShown);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

TEST_F(PlayerTest, ASessionEndingWhileTheStartShowsABoxLeavesTheFilesAsTheyWere) {
    if (fs::exists("/dev/snd/controlC0")) GTEST_SKIP() << "this machine has a sound card";
    // A session of its own first: every file written, then a changed width.
    test::makeAudio(media_, "kept.wav", "sine=duration=1", "-ac 1 -ar 8000");
    pid_t pid = startPlayer({media_.path().string()});
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0);
    std::string before = settings();
    const std::string widthLine = "\r\nWidth = " + settingOf(before, "Width") + "\r\n";
    ASSERT_NE(before.find(widthLine), std::string::npos);
    before.replace(before.find(widthLine), widthLine.size(), "\r\nWidth = 777\r\n");
    test::writeFile(player_.folder() / "Settings.ini", before);
    const std::string playListBefore = playList();
    const std::string statisticsBefore = test::readFile(player_.folder() / "Scrobbler.dcp");
    ASSERT_NE(playListBefore.find("kept.wav"), std::string::npos);

    // No audio device: the start shows its box, and the session ends under it.
    const fs::path noDevices = media_.path() / "no-devices.conf";
    test::writeFile(noDevices, "");
    pid = player_.start({}, {}, {"ALSA_CONFIG_PATH=" + noDevices.string()});
    ASSERT_TRUE(player_.waitForInstance());
    bool boxShown = false;
    for (int i = 0; i < 250 && !(boxShown = runs("xdotool search --name '^Initialization error$' >/dev/null")); ++i)
        sleepMs(20);
    ASSERT_TRUE(boxShown);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(playList(), playListBefore);
    EXPECT_EQ(test::readFile(player_.folder() / "Scrobbler.dcp"), statisticsBefore);
}

TEST_F(PlayerTest, WithoutADisplayItSaysSoAndLeavesNoPlayerBehind) {
    // No server listens on the first; the second is an empty DISPLAY.
    for (const std::string display : {"DISPLAY=:4093", "DISPLAY="}) {
        const fs::path log = media_.path() / "no-display.log";
        fs::remove(log);
        const pid_t pid = player_.start({}, log.string(), {display});
        EXPECT_EQ(player_.waitExit(pid, 15000), 1) << display;
        EXPECT_NE(test::readFile(log).find("quelmor: cannot open"), std::string::npos) << test::readFile(log);
        EXPECT_FALSE(fs::exists(player_.folder() / "Settings.ini")) << display;
    }
    // The next start on the test display is a player of its own, not a
    // hand-over to one nobody sees.
    const pid_t pid = startPlayer();
    EXPECT_NE(window_, 0u);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

}  // namespace
