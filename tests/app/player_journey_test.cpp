// The built player driven as a person drives it, on a private display with a
// window manager: keys typed through XTEST, the clipboard read by another X
// client, the window read back as pixels. Browsing a folder, type-to-search
// and the running clock of a playing track.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/desktop_tools.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/player_process.h"
#include "tests/support/ppm_image.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

bool runs(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Polls `done` every 100 ms for at most timeoutMs.
template <typename Done>
bool waitFor(Done done, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The clipboard's text as another client reads it, CR LF lines split.
std::vector<std::string> clipboardLines() {
    const std::string text = test::capture("timeout 5 xclip -o -selection clipboard 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The value of a key of Settings.ini, -1 when missing.
int settingNumber(const std::string& settings, const std::string& key) {
    return test::numberAfter(settings, "\n" + key + " = ");
}

class PlayerJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        ASSERT_TRUE(fs::exists(test::PlayerProcess::builtProgram()));
        test::useNullAlsa(media_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            EXPECT_EQ(player_.waitExit(pid_, 10000), 0);
        }
    }

    // Starts the player with these General settings and waits for its window.
    void start(const std::string& general, const std::vector<std::string>& arguments = {}) {
        test::writeFile(player_.folder() / "Settings.ini",
                        "\xEF\xBB\xBF[General]\r\nisShowCPU = 0\r\nOSDView = 0\r\n" + general);
        pid_ = player_.start(arguments);
        ASSERT_TRUE(player_.waitForInstance());
        window_ = test::PlayerProcess::windowOf(pid_);
        ASSERT_NE(window_, 0u);
    }
    // Keys (xdotool names) typed into the player's window.
    bool type(const std::string& keys) const {
        return runs("xdotool windowactivate --sync " + std::to_string(window_) +
                    " key --clearmodifiers --delay 30 " + keys);
    }

    test::TempDir media_;
    test::PlayerProcess player_;
    pid_t pid_ = 0;
    unsigned long window_ = 0;
};

// A folder of more than 16 entries, made in a scrambled order: folders come
// first, each group in natural order (2 before 10); typing a name finds it;
// both are read back through the key column Ctrl+C copies.
TEST_F(PlayerJourney, AFolderListsFoldersFirstInNaturalOrderAndTypingFindsAName) {
    const fs::path library = media_ / "library";
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (int i = 1; i <= 10; ++i) folders.push_back("Disc " + std::to_string(i));
    for (int i = 1; i <= 12; ++i) files.push_back("Track " + std::to_string(i) + ".wav");
    std::vector<std::string> made = folders;
    made.insert(made.end(), files.begin(), files.end());
    std::shuffle(made.begin(), made.end(), std::mt19937(23));
    for (const std::string& name : made) {
        if (name.starts_with("Disc"))
            fs::create_directories(library / name);
        else
            test::writeFile(library / name, "");
    }
    start("Path = " + library.string() + "/\r\nFocus = 7\r\n");

    ASSERT_TRUE(type("T r a c k space 7 Escape ctrl+c"));
    EXPECT_TRUE(waitFor([] { return clipboardLines() == std::vector<std::string>{"Track 7.wav"}; }, 5000))
        << "clipboard after searching: " << test::capture("xclip -o -selection clipboard");

    // Keypad * selects every row; Ctrl+C copies their names in list order
    // (whether ".." counts as selected is no matter here).
    ASSERT_TRUE(type("KP_Multiply ctrl+c"));
    std::vector<std::string> expected = folders;
    expected.insert(expected.end(), files.begin(), files.end());
    const auto entries = [] {
        std::vector<std::string> lines = clipboardLines();
        std::erase(lines, "..");
        return lines;
    };
    EXPECT_TRUE(waitFor([&] { return entries() == expected; }, 5000))
        << "clipboard after selecting all: " << test::capture("xclip -o -selection clipboard");
}

// With the default 45-pixel seek bar the position is written into the last
// row of the track information list: while a track plays, that corner of the
// window shows one picture after another.
TEST_F(PlayerJourney, ThePositionTextRunsWhileATrackPlays) {
    const fs::path track = test::makeAudio(media_, "clock.wav", "sine=frequency=440:duration=30");
    start("isSpectrum = 0\r\nisSeekGraphical = 1\r\npSeekHeight = 45\r\n", {track.string()});
    // The first save after the start writes every setting, the margin too.
    int margin = -1;
    EXPECT_TRUE(waitFor(
        [&] {
            return (margin = settingNumber(test::readFile(player_.folder() / "Settings.ini"), "marginBig")) >=
                   0;
        },
        10000));
    if (margin < 0) margin = 7;

    // The track information list lies between the panels and the seek bar,
    // left of the volume slider; only its position row changes while
    // playing (the visualiser is off, the time list hidden at this height).
    const RECT at = test::placementOf(window_);
    const int width = at.right - at.left;
    const int height = at.bottom - at.top;
    const int bottom = height - 45 - margin - 6;
    const int top = bottom - 92 - 3 * margin;
    ASSERT_GT(top, 0);
    const fs::path shot = media_ / "clock.ppm";
    std::set<std::vector<unsigned char>> seen;
    const bool running = waitFor(
        [&] {
            const std::string command = fs::read_symlink("/proc/self/exe").parent_path().string() +
                                        "/quelmor_screen_probe " + std::to_string(at.left) + " " +
                                        std::to_string(at.top + top) + " " + std::to_string(width / 2) + " " +
                                        std::to_string(bottom - top) + " " + shot.string();
            test::Image image;
            if (runs(command) && test::readPpm(shot.string(), image)) seen.insert(image.rgb);
            return seen.size() >= 4;
        },
        15000);
    EXPECT_TRUE(running) << "distinct pictures of the position row: " << seen.size();
}

}  // namespace
