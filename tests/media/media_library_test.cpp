// The media library end to end, driven like the main window drives it: the
// file browser adds a folder holding an external and an embedded cue sheet
// through the folder-add worker, the list is played in list and shuffled
// order with loops on the "No sound" device, the last row plays to its end
// and stops marked as played, and a restart (save, clear, load PlayList.dcp
// and Scrobbler.dcp) gives the same play list and statistics back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "audio/cue_track.h"
#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "gui/file_browser.h"
#include "media/cue_scan_hooks.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/panel_commands.h"
#include "media/play_list_file.h"
#include "media/play_order.h"
#include "media/play_statistics.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_messages.h"
#include "tests/media/play_list_host.h"
#include "tests/support/audio_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main window as the library sees it: the play list with its statistics
// wiring, the engine's seek bar and the file browser.
struct Window : test::RecordingHost, EngineEvents, CueTrackEvents, PanelHost {
    Window() : files(new ListGrid(0, 0, 300, 200, nullptr)) {
        EXPECT_TRUE(setupFileList(*files));
        browser.list = files.get();
        setEngineEvents(this);
        setCueTrackEvents(this);
        setPanelHost(this);
    }
    ~Window() override {
        setPanelHost(nullptr);
        setCueTrackEvents(nullptr);
        setEngineEvents(nullptr);
    }

    // Statistics: a track is looked up when its interval first starts.
    void startStatisticsInterval() override {
        StatLog& log = statLog();
        if (!log.current) {
            TrackInfo tags;
            const char16_t* playing = nowPlayingPath();
            if (cueTags.sourcePath.empty() || !isVirtualTrackPath(playing)) probeTags(playing, tags);
            beginTrack(log, cueTags.sourcePath.empty() ? tags : cueTags);
            cueTags.clear();
        }
        startInterval(log);
    }
    void closeStatisticsInterval() override {
        closeInterval(statLog());
        endTrack(statLog());
    }
    void cueTrackOpened(const TrackInfo& tags) override {
        cueTags.clear();
        for (auto field : {&TrackInfo::sourcePath, &TrackInfo::title, &TrackInfo::album, &TrackInfo::artist}) {
            if (!(tags.*field).empty()) (cueTags.*field).assign((tags.*field).view());
        }
        cueTags.length = tags.length;
    }
    void setSeekBarLength(int milliseconds) override { seekLength = milliseconds; }
    void repaintPlayList() override { RecordingHost::repaintPlayList(); }
    void repaintSeekBar() override {}
    void repaintVisualiser() override {}
    FileBrowser* fileBrowser() override { return &browser; }

    WidgetPtr<ListGrid> files;
    FileBrowser browser;
    TrackInfo cueTags;
};

std::int64_t clockNow = 0;
// Every reading of the statistics clock is a quarter of a second later.
std::int64_t steppingClock() {
    return clockNow += 2'500'000;
}

class MediaLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        test::useNullAlsa(dir_);
        lib_ = dir_ / "lib";
        fs::create_directories(lib_ / "sub");
        test::makeAudio(dir_, "lib/Album.flac", "sine=frequency=440:duration=2", "-ac 1");
        test::writeFile(lib_ / "Album.cue",
                        "PERFORMER \"Band\"\r\nTITLE \"Record\"\r\nFILE \"Album.wav\" WAVE\r\n"
                        "  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n    INDEX 01 00:00:00\r\n"
                        "  TRACK 02 AUDIO\r\n    TITLE \"Song\"\r\n    INDEX 01 00:01:00\r\n");
        test::makeAudio(dir_, "lib/embedded.flac", "sine=frequency=330:duration=2",
                        "-ac 1 -metadata CUESHEET=\"FILE x.wav WAVE\r\nTRACK 01 AUDIO\r\nTITLE Near\r\n"
                        "INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nTITLE Far\r\nINDEX 01 00:01:00\r\n\"");
        test::makeAudio(dir_, "lib/sub/deep.wav", "sine=frequency=550:duration=0.5", "-ac 1");
        test::makeAudio(dir_, "lib/short.wav", "sine=frequency=660:duration=0.4", "-ac 1");

        resetAppState(appState());
        appState().OSDView = 2;
        appState().isSmoothPause = false;
        FileCategoryTable& table = fileCategories();
        for (std::int32_t i = 0; i < table.categoryCount; ++i) table.at(i)->enabled = true;
        setStatisticsClock(&steppingClock);
        clearStatistics(statLog());
        audioEngine().quietOpen = true;
        ASSERT_TRUE(startEngine(audioEngine()));
        restartEngine(audioEngine(), 0);  // "No sound"
        // The plug-ins come from beside the program; the two files go here.
        setProgramDirectoryOverride(utf8ToUtf16(dir_.path().string() + "/"));
        installCueTrackOpener();
        installCueScanHooks();
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        audioEngine().quietOpen = false;
        setCueTrackOpener(nullptr);
        setCueHooks({});
        setStatisticsClock(nullptr);
        clearStatistics(statLog());
        setProgramDirectoryOverride(u"");
        setNowPlayingPath(nullptr);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int r = 0; r < window.grid->rowCount; ++r) out.push_back(utf16ToUtf8(playListItem(r).name));
        return out;
    }
    int rowNamed(const std::string& name) const {
        const std::vector<std::string> all = names();
        const auto at = std::find(all.begin(), all.end(), name);
        return at == all.end() ? -1 : static_cast<int>(at - all.begin());
    }
    std::vector<int> walk() {
        std::vector<int> rows;
        while (rows.size() < 20 && playNext(false)) rows.push_back(playOrderState().nowPlaying);
        return rows;
    }

    test::TempDir dir_;
    fs::path lib_;
    Window window;
};

TEST_F(MediaLibrary, AddPlayStopAndRestart) {
    // F5 on the "lib" entry of the file browser adds the folder on the worker.
    FileBrowser& browser = window.browser;
    ASSERT_TRUE(showFolder(utf8ToUtf16(dir_.path().string() + "/")));
    window.files->focusRow = window.files->findRow(FileNameColumn, u"lib");
    ASSERT_GT(window.files->focusRow, 0);
    ASSERT_TRUE(fileListEvent(WM_KEYDOWN, VK_F5, 0));
    waitForAddSelection();
    ASSERT_FALSE(listBusy().load());
    (void)browser;

    // The subfolder comes first; each sheet stands for its tracks, and the
    // sheet's audio file is not added again.
    ASSERT_EQ(window.grid->rowCount, 6) << ::testing::PrintToString(names());
    EXPECT_EQ(names()[0], "deep");
    const std::vector<std::string> added = names();
    const std::set<std::string> all(added.begin(), added.end());
    EXPECT_EQ(all, (std::set<std::string>{"deep", "01 Intro", "02 Song", "01 Near", "02 Far", "short"}));
    for (const char* name : {"01 Intro", "02 Song", "01 Near", "02 Far"}) {
        EXPECT_NEAR(playListItem(rowNamed(name)).duration, 1000, 30) << name;
    }
    const std::uint64_t total = playOrderState().totalDuration;
    EXPECT_GT(total, 4800u);

    // List order: every row once, then the end; with the loop a new cycle.
    appState().isShuffle = false;
    EXPECT_EQ(walk(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(window.orders(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    appState().isLoopPlayList = true;
    ASSERT_TRUE(playNext(false));
    EXPECT_EQ(playOrderState().nowPlaying, 0);
    EXPECT_EQ(playOrderState().playedCount, 1u);

    // Shuffle: each row once in some order, then the end; the loop starts over.
    appState().isLoopPlayList = false;
    appState().isShuffle = true;
    ASSERT_TRUE(resetOrder(false));
    const std::vector<int> shuffled = walk();
    EXPECT_EQ(std::set<int>(shuffled.begin(), shuffled.end()), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(shuffled.size(), 6u);
    appState().isLoopPlayList = true;
    EXPECT_TRUE(playNext(false));
    EXPECT_EQ(playOrderState().playedCount, 1u);

    // The second Album track plays to its end inside the file; as the last
    // row of the list (no loop) it stops there, marked as played.
    appState().isLoopPlayList = false;
    appState().isShuffle = false;
    ASSERT_TRUE(resetOrder(false));
    const int last = window.grid->rowCount - 1;
    ASSERT_TRUE(playRow(last, false, false));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (window.playImage == PlayButtonPause && std::chrono::steady_clock::now() < end) {
        tick();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(window.playImage, PlayButtonPlay);
    EXPECT_EQ(playOrderState().nowPlaying, last);
    EXPECT_EQ(window.colour(last), test::PlayedColour);
    EXPECT_LT(window.icon(last), 0);
    EXPECT_EQ(std::u16string(nowPlayingPath()), u"");

    // Statistics: one entry per distinct track, with time listened.
    StatLog& log = statLog();
    ASSERT_GE(log.entries.count, 5);
    std::uint64_t listened = 0;
    for (std::int32_t i = 0; i < log.entries.count; ++i) listened += log.entries.at(i)->listened;
    EXPECT_GT(listened, 0u);

    // Restart: save both files, forget everything, load them again.
    const std::string listImage = playListImage(*window.grid, playOrderState().nowPlaying);
    const std::string statImage = encodeStatistics(log);
    const PlayOrderState before = playOrderState();
    ASSERT_TRUE(savePlayList());
    ASSERT_TRUE(saveStatistics(log));
    window.grid->clearRows(true);
    playOrderState() = PlayOrderState{};
    clearStatistics(log);

    ASSERT_TRUE(loadPlayList(playOrderState()));
    ASSERT_TRUE(loadStatistics(log));
    EXPECT_EQ(playListImage(*window.grid, playOrderState().nowPlaying), listImage);
    EXPECT_EQ(encodeStatistics(log), statImage);
    EXPECT_EQ(playOrderState().nowPlaying, before.nowPlaying);
    EXPECT_EQ(playOrderState().playedCount, before.playedCount);
    EXPECT_EQ(playOrderState().totalDuration, total);

    // The restored list plays on: the cue track rows still resolve.
    appState().isShuffle = false;
    ASSERT_TRUE(resetOrder(false));
    EXPECT_EQ(walk().size(), 6u);
}

}  // namespace
