// Play order and transport on ALSA's null device with short generated files:
// list and shuffle order with their ends and loops, the shuffle history,
// rows that fail to open, the end of a track from the 10 ms tick, play and
// pause, and the shutdown after the list (through the hook only).
#include "media/play_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "audio/engine.h"
#include "core/app_state.h"
#include "core/random.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/shutdown.h"
#include "tests/media/play_list_host.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;
using test::RecordingHost;

class PlayOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        for (const char* name : {"0.wav", "1.wav", "2.wav", "3.wav", "4.wav"}) {
            test::makeAudio(*dir_, name, "sine=frequency=440:duration=0.25", "-ac 1");
        }
        test::writeFile(*dir_ / "broken.mp3", std::string(2000, '\x55'));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        resetAppState(appState());
        appState().OSDView = 2;
        appState().isSmoothPause = false;
        audioEngine().quietOpen = true;
        ASSERT_TRUE(startEngine(audioEngine()));
        randomGenerator().seed(7);
        shutdownAfterList() = false;
        setShutdownHook([this](const ShutdownRequest& request) {
            shutdowns.push_back(request);
            return true;
        });
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        audioEngine().quietOpen = false;
        setShutdownHook(nullptr);
        shutdownAfterList() = false;
    }
    // Rows for the given files of the fixture folder.
    void addFiles(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            std::u16string folder, title, extension;
            splitRowPath(utf8ToUtf16((*dir_ / name).string()), folder, title, extension);
            appendRow(folder.c_str(), title.c_str(), extension.c_str(), 250, false);
        }
    }
    void addFive() { addFiles({"0.wav", "1.wav", "2.wav", "3.wav", "4.wav"}); }
    // Calls next until it fails; the rows in the order they started.
    std::vector<int> walk(bool invert = false, int limit = 20) {
        std::vector<int> rows;
        while (static_cast<int>(rows.size()) < limit && playNext(invert)) rows.push_back(state.nowPlaying);
        return rows;
    }
    // Runs the tick as the main window's timer would, until `done` or the
    // time is up.
    template <typename Done>
    void tickUntil(Done done, std::chrono::milliseconds limit = 2s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end && !done()) {
            tick();
            std::this_thread::sleep_for(10ms);
        }
    }
    void tickUntilStopped() {
        tickUntil([this] { return host.playImage == PlayButtonPlay; });
    }

    RecordingHost host;
    PlayOrderState& state = playOrderState();
    std::vector<ShutdownRequest> shutdowns;
    static test::TempDir* dir_;
};

test::TempDir* PlayOrder::dir_ = nullptr;

TEST_F(PlayOrder, ListOrderStartsAtTheTopAndEndsOrLoops) {
    addFive();
    appState().isShuffle = false;
    EXPECT_EQ(walk(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_EQ(host.playImage, PlayButtonPause);
    appState().isLoopPlayList = true;
    EXPECT_TRUE(playNext(false));
    EXPECT_EQ(state.nowPlaying, 0);
    EXPECT_EQ(state.playedCount, 1u);  // a new cycle
    // Shuffle on, inverted: still list order.
    appState().isShuffle = true;
    appState().isLoopPlayList = false;
    EXPECT_EQ(walk(true), (std::vector<int>{1, 2, 3, 4}));
    // Previous walks back by rows.
    EXPECT_TRUE(playPrevious(true));
    EXPECT_EQ(state.nowPlaying, 3);
}

TEST_F(PlayOrder, ShufflePlaysEveryRowOnceAndLoopsIntoANewCycle) {
    addFive();
    const std::vector<int> first = walk();
    EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(first.size(), 5u);
    EXPECT_FALSE(playNext(false));
    appState().isLoopPlayList = true;
    const std::vector<int> second = walk(false, 5);
    EXPECT_EQ(std::set<int>(second.begin(), second.end()), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(state.playedCount, 5u);
}

TEST_F(PlayOrder, ShuffleHistoryGoesBackAndForwardThroughThePlayedRows) {
    addFive();
    const std::vector<int> played = walk(false, 4);
    ASSERT_EQ(played.size(), 4u);
    EXPECT_TRUE(playPrevious(false));
    EXPECT_EQ(state.nowPlaying, played[2]);
    EXPECT_TRUE(playPrevious(false));
    EXPECT_EQ(state.nowPlaying, played[1]);
    EXPECT_TRUE(playNext(false));
    EXPECT_EQ(state.nowPlaying, played[2]);  // the second to last, not a new row
    EXPECT_EQ(state.playedCount, 4u);
    // Back at the first row there is nothing before it.
    playPrevious(false);
    playPrevious(false);
    EXPECT_EQ(state.nowPlaying, played[0]);
    EXPECT_FALSE(playPrevious(false));
}

TEST_F(PlayOrder, RowsThatFailAreSkippedAndAllFailingEndsTheWalk) {
    for (bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle ? "shuffle" : "list");
        RecordingHost fresh;
        appState().isShuffle = shuffle;
        addFiles({"broken.mp3", "0.wav", "missing.wav", "broken.mp3"});
        if (!shuffle) {
            EXPECT_TRUE(playNext(false));  // row 0 fails, row 1 plays
            EXPECT_EQ(state.nowPlaying, 1);
        } else {
            while (state.nowPlaying != 1 && playNext(false)) {
            }
            EXPECT_EQ(state.nowPlaying, 1);
        }
        // The rest fail: each is tried once, then the walk gives up.
        EXPECT_FALSE(playNext(false));
        EXPECT_EQ(state.playedCount, 4u);
    }
    // Walking on skips them without a box each; a row the user picks
    // himself still says why it does not play.
    RecordingHost allBroken;
    addFiles({"broken.mp3", "missing.wav", "broken.mp3"});
    appState().isShuffle = false;
    audioEngine().quietOpen = false;
    test::MessageBoxRecorder boxes;
    EXPECT_FALSE(playNext(false));
    EXPECT_EQ(allBroken.orders(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_FALSE(playPrevious(false));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(audioEngine().quietOpen.load());
    EXPECT_FALSE(playRow(1, false, false));
    EXPECT_EQ(boxes.countWithText(u"Can't play file"), 1);
}

TEST_F(PlayOrder, TheTickPlaysOnAtTheEndOfATrackAndStopsAtTheEndOfTheList) {
    appState().isShuffle = false;
    addFiles({"0.wav", "1.wav"});
    ASSERT_TRUE(playNext(false));
    host.seekLength = 250;
    tickUntil([this] { return state.nowPlaying == 1; });
    EXPECT_EQ(state.nowPlaying, 1);
    EXPECT_EQ(host.playImage, PlayButtonPause);  // the second row plays
    EXPECT_EQ(playbackStatus(), 0);
    tickUntilStopped();
    EXPECT_EQ(host.playImage, PlayButtonPlay);
    EXPECT_EQ(host.colour(1), test::PlayedColour);  // marked stopped
    EXPECT_GE(host.count("closeInterval"), 2);
    EXPECT_TRUE(shutdowns.empty());
}

TEST_F(PlayOrder, AFileFromTheBrowserStopsAtItsEndAndTheShutdownStarts) {
    addFive();
    appState().isShuffle = false;
    ASSERT_TRUE(playNext(false));
    setNowPlayingPath(utf8ToUtf16((*dir_ / "3.wav").string()).c_str());
    ASSERT_TRUE(playCurrentAgain(false));
    EXPECT_FALSE(state.fromPlayList);
    EXPECT_EQ(host.colour(0), test::PlayedColour);  // the old current row was marked played
    shutdownAfterList() = true;
    host.seekLength = 250;
    tickUntilStopped();
    EXPECT_EQ(state.nowPlaying, 0);  // the list did not move on
    ASSERT_EQ(shutdowns.size(), 1u);
    EXPECT_EQ(shutdowns[0].message, ShutdownMessage);
    EXPECT_EQ(shutdowns[0].seconds, 30);
    EXPECT_TRUE(shutdowns[0].forceApplications);
    EXPECT_FALSE(shutdowns[0].restart);
}

TEST_F(PlayOrder, PlayOrPauseStartsPausesAndResumes) {
    addFiles({"0.wav"});
    playOrPause();  // no channel: start
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_EQ(host.playImage, PlayButtonPause);
    playOrPause();
    EXPECT_EQ(playbackStatus(), 1);
    EXPECT_EQ(host.playImage, PlayButtonPlay);
    playOrPause();
    EXPECT_EQ(playbackStatus(), 0);
    EXPECT_EQ(host.playImage, PlayButtonPause);
    EXPECT_EQ(host.count("startInterval"), 2);  // start and resume
    stopPlayback(false, true);
    EXPECT_EQ(playbackStatus(), 2);
    EXPECT_EQ(host.seekLength, 1);
    EXPECT_EQ(host.count("browser+paint"), 1);
}

TEST_F(PlayOrder, AClickAtTheEndOfTheSeekBarAsksForTheNextRow) {
    addFive();
    ASSERT_TRUE(playNext(false));
    host.seekLength = 250;
    seekFromSeekBar(250);
    EXPECT_EQ(host.count("nextHotkey"), 1);
    appState().isLoop = true;
    seekFromSeekBar(250);
    EXPECT_EQ(host.count("nextHotkey"), 1);
    EXPECT_NEAR(positionMs(), 249, 30);
}

}  // namespace
