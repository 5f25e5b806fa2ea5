// Deleting from the file browser of the running player, as a person does it:
// the file focused, Delete pressed, the box answered with Enter. Delete puts
// the file in the Trash with its info file and leaves its neighbour alone;
// Shift+Delete asks a question that Enter answers with No.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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

bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 15000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (condition()) return true;
        sleepMs(50);
    }
    return condition();
}

const std::string BoxSearch = "xdotool search --onlyvisible --name '^Delete$'";

class FileDelete : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(home_);
        fs::create_directories(music());
        for (const char* name : {"Song A", "Song B"})
            test::makeAudio(home_, std::string("music/") + name + ".wav", "sine=duration=1", "-ac 1 -ar 8000");
    }
    fs::path music() const { return home_ / "music"; }
    fs::path trash() const { return home_ / "data" / "Trash"; }

    // A key to the player's focused widget, then the delete box answered
    // with Enter; false when no box came or it stayed.
    bool keyThenEnterInTheBox(const std::string& key) {
        if (!runs("xdotool windowactivate --sync " + std::to_string(window_) + " key --clearmodifiers " + key))
            return false;
        if (!waitFor([] { return runs(BoxSearch); })) {
            ADD_FAILURE() << "no box after " << key;
            return false;
        }
        // Enter to the box once it has the focus (the window manager may
        // give it a moment after mapping it).
        for (int attempt = 0; attempt < 10; ++attempt) {
            runs(BoxSearch + " windowactivate --sync key Return");
            if (waitFor([] { return !runs(BoxSearch); }, 1500)) return true;
        }
        ADD_FAILURE() << "the box after " << key << " stayed";
        return false;
    }

    test::TempDir home_;
    test::PlayerProcess player_;
    unsigned long window_ = 0;
};

TEST_F(FileDelete, DeleteMovesTheFocusedFileToTheTrashAndShiftDeleteOpensOnNo) {
    // The file browser opens on the music folder with "Song B.wav" (row 2
    // after ".." and "Song A.wav") focused.
    test::writeFile(player_.folder() / "Settings.ini",
                    "\xEF\xBB\xBF[General]\r\nPath = " + music().string() + "/\r\nFilesTop = 0\r\nFilesSelected = 2\r\n"
                    "Focus = 7\r\nxPos = 40\r\nyPos = 30\r\n");
    const pid_t pid = player_.start({}, {},
                                    {"HOME=" + home_.path().string(), "XDG_DATA_HOME=" + (home_ / "data").string()});
    ASSERT_TRUE(player_.waitForInstance());
    window_ = test::PlayerProcess::windowOf(pid);
    ASSERT_NE(window_, 0u);

    ASSERT_TRUE(keyThenEnterInTheBox("Delete"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(trash() / "files" / "Song B.wav"); }));
    EXPECT_FALSE(fs::exists(music() / "Song B.wav"));
    EXPECT_TRUE(fs::exists(music() / "Song A.wav"));
    const std::string info = test::readFile(trash() / "info" / "Song B.wav.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + fs::canonical(music()).string() + "/Song%20B.wav\nDeletionDate=", 0),
              0u)
        << info;

    // The focus is on "Song A.wav" now: Enter in the permanent question is No.
    ASSERT_TRUE(keyThenEnterInTheBox("shift+Delete"));
    // It is still there for the Trash to take.
    ASSERT_TRUE(keyThenEnterInTheBox("Delete"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(trash() / "files" / "Song A.wav"); }));

    ::kill(pid, SIGTERM);
    EXPECT_EQ(player_.waitExit(pid, 15000), 0);
}

}  // namespace
