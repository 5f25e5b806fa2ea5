// The player started by the desktop for several selected files at once (the
// entries' %F): the first opens, every other one joins the play list, in the
// player that starts and in one that runs already.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopStart, EverySelectedFileReachesThePlayer) {
    ASSERT_TRUE(test::ensureWindowManager());
    ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
    test::TempDir media;
    test::useNullAlsa(media);
    fs::create_directories(media / "one");
    fs::create_directories(media / "two");
    std::vector<std::string> first = {"/f"};
    for (const char* name : {"one/alpha.wav", "one/bravo.wav", "one/charlie.wav"})
        first.push_back(test::makeAudio(media, name, "sine=duration=5", "-ac 1 -ar 8000").string());
    std::vector<std::string> second = {"/f"};
    for (const char* name : {"two/delta.wav", "two/echo.wav"})
        second.push_back(test::makeAudio(media, name, "sine=duration=5", "-ac 1 -ar 8000").string());

    test::PlayerProcess player;
    const pid_t pid = player.start(first);
    ASSERT_TRUE(player.waitForInstance());
    ASSERT_NE(test::PlayerProcess::windowOf(pid), 0u);
    // The second start ends once the running player has handled each file.
    EXPECT_EQ(player.waitExit(player.start(second), 15000), 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player.waitExit(pid, 15000), 0);

    const std::string list = test::readFile(player.folder() / "PlayList.dcp");
    for (const char* name : {"bravo.wav", "charlie.wav", "echo.wav"})
        EXPECT_NE(list.find(name), std::string::npos) << name << " is missing from the play list";
}

}  // namespace
