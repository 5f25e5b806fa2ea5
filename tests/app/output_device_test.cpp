// The running player loses its output device while it plays: the sound
// server behind ALSA's default device is killed. The player says so in a
// message box, plays on without sound and stays responsive.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/pulse_server.h"
#include "tests/support/xvfb.h"

namespace {

bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string settingOf(const std::string& settings, const std::string& key) {
    const std::string line = "\n" + key + " = ";
    const std::size_t at = settings.find(line);
    if (at == std::string::npos) return "";
    const std::size_t start = at + line.size();
    return settings.substr(start, settings.find_first_of("\r\n", start) - start);
}

TEST(OutputDevice, LostWhilePlayingTheRunningPlayerSaysSoAndPlaysOn) {
    ASSERT_TRUE(test::ensureWindowManager());
    test::TempDir dir;
    test::PulseServer server(dir);
    ASSERT_TRUE(server.running()) << test::readFile(dir / "pulse.log");
    const auto song = test::makeAudio(dir, "song.wav", "sine=duration=30", "-ac 2 -ar 44100");
    test::PlayerProcess player;
    test::writeFile(player.folder() / "Settings.ini",
                    "[General]\r\nisRememberPosInTrack = 1\r\nxPos = 40\r\nyPos = 30\r\n");
    const pid_t pid = player.start({song.string()}, {}, server.environment());
    ASSERT_TRUE(player.waitForInstance());
    ASSERT_NE(test::PlayerProcess::windowOf(pid), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    server.kill();
    bool told = false;
    for (int i = 0; i < 100 && !told; ++i) {
        told = runs("xdotool search --onlyvisible --name '^Information$'");
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(told);
    // The box answered, the track goes on from where it was.
    runs("xdotool search --onlyvisible --name '^Information$' windowactivate --sync key Return");
    for (int i = 0; i < 50 && runs("xdotool search --onlyvisible --name '^Information$'"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));

    // Still responsive: it ends as asked, and the position it saved went on
    // for the 3 s since the box was answered.
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player.waitExit(pid, 15000), 0);
    const std::string settings = test::readFile(player.folder() / "Settings.ini");
    EXPECT_GT(std::atoi(settingOf(settings, "lastPlayedPos").c_str()), 3000) << settings;
}

}  // namespace
