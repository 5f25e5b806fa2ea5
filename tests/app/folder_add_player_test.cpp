// Folder adds in the running player: a folder given on the command line whose
// subfolders link to each other is added once and the player starts and ends
// as usual, and F5 on a large folder while a track plays adds every file
// while the window keeps repainting, run after run, with the player ending
// cleanly (under the address sanitizer any fault of the worker ends it with
// a report instead).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// Whether a thread of the process carries the name.
bool hasThread(pid_t pid, const std::string& name) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// Waits until the process has (or no longer has) the named thread.
bool waitForThread(pid_t pid, const std::string& name, bool present, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (hasThread(pid, name) != present) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class FolderAddPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media_);
    }
    std::string playList() const { return test::readFile(player_.folder() / "PlayList.dcp"); }
    std::string log() const { return test::readFile(player_.folder() / "log1.txt"); }

    test::TempDir media_;
    test::PlayerProcess player_;
};

// Two folders linking to each other twice each, and a link back to the top:
// a walk that followed them would never end, and the window would never
// show nor a signal be heard.
TEST_F(FolderAddPlayerTest, AFolderWhoseSubfoldersLinkToEachOtherIsAddedOnceAtStart) {
    const fs::path top = media_.path() / "library";
    fs::create_directories(top / "A");
    fs::create_directories(top / "B");
    test::makeAudio(media_, "library/A/alpha.wav", "sine=duration=1", "-ac 1 -ar 8000");
    test::makeAudio(media_, "library/B/bravo.wav", "sine=duration=1", "-ac 1 -ar 8000");
    for (const char* n : {"1", "2"}) {
        fs::create_directory_symlink(top / "B", top / "A" / (std::string("toB") + n));
        fs::create_directory_symlink(top / "A", top / "B" / (std::string("toA") + n));
    }
    fs::create_directory_symlink(top, top / "B" / "up");

    const pid_t pid = player_.start({top.string()}, (player_.folder() / "log1.txt").string());
    ASSERT_NE(test::PlayerProcess::windowOf(pid), 0u) << log();
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 15000), 0) << log();
    const std::string saved = playList();
    EXPECT_EQ(count(saved, "alpha.wav"), 1u) << saved;
    EXPECT_EQ(count(saved, "bravo.wav"), 1u) << saved;
}

TEST_F(FolderAddPlayerTest, F5OnALargeFolderWhileATrackPlaysAddsEveryFile) {
    constexpr int Folders = 4;
    constexpr int FilesEach = 100;
    constexpr int Runs = 4;
    const fs::path big = media_.path() / "big";
    for (int f = 0; f < Folders; ++f) {
        const fs::path folder = big / ("disc " + std::to_string(f));
        fs::create_directories(folder);
        const fs::path first = test::makeAudio(media_, "big/disc " + std::to_string(f) + "/t0.wav",
                                               "sine=duration=0.2", "-ac 1 -ar 8000");
        // Names that need the full text layout, not only cached glyph widths.
        for (int i = 1; i < FilesEach; ++i)
            fs::copy_file(first, folder / ("曲 Трек №" + std::to_string(i) + " لحن.wav"));
    }
    const fs::path song = test::makeAudio(media_, "song.mp3", "sine=frequency=330:duration=120", "-ac 2 -ar 44100");

    // The folder on the command line: its files are the play list and the
    // file browser shows it, focused on its ".." entry, so F5 adds it whole.
    const pid_t pid = player_.start({big.string()}, (player_.folder() / "log1.txt").string());
    ASSERT_TRUE(player_.waitForInstance()) << log();
    const unsigned long window = test::PlayerProcess::windowOf(pid);
    ASSERT_NE(window, 0u) << log();
    // A second start hands the song over: it plays, and its clock repaints.
    // One that came within the quick-succession time (99 ms) of the start's
    // own open would be an add, which moves the file browser to the song:
    // let that time pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const pid_t second = player_.start({song.string()}, (player_.folder() / "log2.txt").string());
    ASSERT_EQ(player_.waitExit(second, 15000), 0);

    for (int run = 1; run <= Runs; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(test::runCommand("xdotool windowactivate --sync " + std::to_string(window) +
                                     " key --clearmodifiers F5"));
        // The add runs on its own thread; wait until it has come and gone.
        waitForThread(pid, "folder add", true, 5000);
        ASSERT_TRUE(waitForThread(pid, "folder add", false, 120000)) << log();
    }
    ::kill(pid, SIGTERM);
    ASSERT_EQ(player_.waitExit(pid, 30000), 0) << log();
    const std::string saved = playList();
    EXPECT_EQ(count(saved, ".wav"), static_cast<std::size_t>(Folders * FilesEach * (1 + Runs)));
    const std::string settings = test::readFile(player_.folder() / "Settings.ini");
    EXPECT_NE(settings.find("lastPlayedFile = " + song.string()), std::string::npos);
}

}  // namespace
