// The player's options with the real main window on a private X server with
// a window manager: a Settings.ini written as text comes back unchanged
// through load and save, the designed edge cases, the geometry repairs, the
// play list kept without Settings.ini, and the last track resumed on ALSA's
// null device at its position.
#include "app/player_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "core/file_categories.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_folder.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/xvfb.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Builds the text of a Settings.ini with a UTF-8 byte order mark, the [General] header and one
// "key = value" line per pair, each ended by CR LF and kept in the given order. The round-trip
// test compares the saved file against this text, so its layout must match what saveSettings
// writes.
std::string generalSection(const Keys& keys) {
    std::string text = "\xEF\xBB\xBF[General]\r\n";
    for (const auto& [key, value] : keys) text += key + " = " + value + "\r\n";
    return text;
}

// PlayList.dcp with unplayed rows of one second each.
std::string playListFile(const std::vector<std::string>& paths) {
    // Each header line and each field of a row ends in a NUL byte before the CR LF; a row is the
    // path, 1000 for its length and -1, which the comment above calls unplayed.
    std::string text = "\xEF\xBB\xBF[Quelmor 1.0 PlayList]";
    text += '\0';
    text += "\r\n#Elements: " + std::to_string(paths.size());
    text += '\0';
    text += "\r\n#NowPlaying: 0";
    text += '\0';
    text += "\r\n";
    for (const std::string& path : paths) {
        text += path;
        text += '\0';
        text += "1000";
        text += '\0';
        text += "-1";
        text += '\0';
        text += "\r\n";
    }
    return text;
}

// The value of a key in a saved file's General section.
std::string savedValue(const std::string& file, const std::string& key) {
    // The match starts at the CR LF ending the line before, so the header line is never taken for
    // a key. The value starts 5 bytes past the key: 2 for CR LF and 3 for " = ". For "\r\nWidth =
    // 500\r\n" found at 0, from is 10 and the result is "500". A value on the last line with no CR
    // LF after it runs to the end of the file.
    const std::size_t at = file.find("\r\n" + key + " = ");
    if (at == std::string::npos) return "(missing)";
    const std::size_t from = at + key.size() + 5;
    return file.substr(from, file.find("\r\n", from) - from);
}

// Zero-initialised, so the rectangle stays all zero if SystemParametersInfoW fills nothing in.
RECT workArea() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Each test gets fresh application state, default hotkeys, launchers and switcher, file categories
// with wav enabled as lossless, and a shown main window. TearDown undoes these in reverse order,
// and DesignedEdgeCases also calls both by hand between its cases.
class PlayerOptionsTest : public testing::Test {
protected:
    // One directory for the whole suite points ALSA at its null device; the pointer is freed in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        alsa = new test::TempDir;
        test::useNullAlsa(*alsa);
    }
    static void TearDownTestSuite() {
        delete alsa;
        alsa = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
        appState().OSDView = 2;
        playOrderState() = PlayOrderState{};
        buildFileCategories(fileCategories());
        // wav is the only extension added here, and every track in these tests is a wav.
        addExtension(fileCategories().at(CategoryLossless), u"wav");
        fileCategories().at(CategoryLossless)->enabled = true;
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, nullptr));
        installMainWindowHosts();
        showWindow(0, mainWindow().window);
        // Runs the message loop for 100 ms so the window is shown before a test loads settings
        // into it.
        test::pumpFor(100);
    }
    void TearDown() override {
        // The channel is closed before the engine is stopped, and the engine is stopped only if
        // startAudio got as far as setting engineStarted.
        closeChannel();
        if (engineStarted) stopEngine();
        setNowPlayingPath(u"");
        removeMainWindowHosts();
        destroyMainWindow();
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    void startAudio() {
        ASSERT_TRUE(startEngine(audioEngine()));
        // If startEngine fails, the ASSERT returns from this helper only, engineStarted stays
        // false and TearDown does not call stopEngine.
        restartEngine(audioEngine(), 0);  // "No sound"
        engineStarted = true;
    }
    // Load, let the window manager place the window, then save.
    std::string loadAndSave(bool noCommandLinePath = true) {
        loadSettings(noCommandLinePath, false, &playerOptions());
        // The 150 ms of message loop between load and save let the window manager place the
        // window, so the saved xPos and yPos are where it ended up.
        test::pumpFor(150);
        saveSettings(&playerOptions());
        return folder.settings();
    }
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }

    MainWindow& m = mainWindow();
    test::ProgramFolder folder;
    test::TempDir media;
    bool engineStarted = false;
    static test::TempDir* alsa;
};

test::TempDir* PlayerOptionsTest::alsa = nullptr;

// The settings are written in reverse order with an unknown key added, and the saved General
// section must come back byte for byte in the original order and with the original values.
TEST_F(PlayerOptionsTest, SettingsRoundTripThroughTheWindowWithTheSameValues) {
    std::filesystem::create_directory(folder.path() / "music");
    for (const char* name : {"music/a.wav", "music/b.wav", "music/c.wav"})
        test::writeFile(folder.path() / name, "");
    test::writeFile(folder.path() / "PlayList.dcp",
                    playListFile({path("music/a.wav"), path("music/b.wav"), path("music/c.wav")}));
    const Keys general{
        {"isVisible", "1"},
        {"isSmall", "0"},
        {"isMaximized", "0"},
        {"xPos", "100"},
        {"yPos", "80"},
        {"Width", "500"},
        {"Height", "600"},
        {"pSeekHeight", "61"},
        {"pSeekHeightMaximized", "121"},
        {"isSwapPanels", "1"},
        {"marginBig", "7"},
        {"marginSmall", "4"},
        {"LCR", "0"},
        {"RegisteredAssociations", "flac|mp3"},
        {"MusicFolder", path("music")},
        {"globalCP", "1251"},
        {"isShuffle", "0"},
        {"isLoop", "1"},
        {"isLoopPlayList", "1"},
        {"isSeekGraphical", "1"},
        {"PlayerVolume", "40000"},
        {"Theme", "1099"},
        {"isShowIcons", "0"},
        {"isEnlargeFont", "1"},
        {"OSDView", "2"},
        {"pVolumeControls", "2"},
        {"isSIOpenFolder", "0"},
        {"isSIAddFolder", "1"},
        {"isSIWithAudioFiles", "0"},
        {"isShowLanguage", "1"},
        {"isShowCPU", "0"},
        {"isStartDate", "0"},
        {"isTrayUpdateLow", "1"},
        {"isSpectrum", "0"},
        {"isCPUUsage", "0"},
        {"isMergeCue", "0"},
        {"isUseAlbums", "0"},
        {"isOnTop", "0"},
        {"isSmoothPause", "0"},
        {"isRememberPosInTrack", "1"},
        {"isSupressStandby", "0"},
        {"isVolumeAutoCenter", "1"},
        {"isSkipSilence", "1"},
        {"FilesTop", "0"},
        {"FilesSelected", "2"},
        {"Path", path("music") + "/"},
        {"pathReal", ""},
        {"PlayListTop", "0"},
        {"PlayListSelected", "1"},
        {"NowPlaying", "0"},
        {"SpectrumType", "0"},
        {"Focus", "7"},
        {"lastPlayedFile", ""},
        {"lastPlayedPos", "-1"},
        {"lastPlayedFromPL", "0"},
        {"isScrobblerEnabled", "0"},
        {"LyricsSearchHost", ""},
    };
    // Any order is read, and an unknown key disappears at the save.
    Keys shuffled(general.rbegin(), general.rend());
    // Index 10 puts the unknown key among the known ones, neither first nor last.
    shuffled.insert(shuffled.begin() + 10, {"unknownKey", "3"});
    folder.writeSettings(generalSection(shuffled));

    const std::string saved = loadAndSave();
    // Three rows come from PlayList.dcp, focus row 2 from FilesSelected, and the seek bar height
    // from pSeekHeight.
    EXPECT_EQ(m.playListGrid->rowCount, 3);
    EXPECT_EQ(m.fileList->focusRow, 2);
    EXPECT_FALSE(m.visualiser->visible);
    EXPECT_FALSE(m.engineLoad->visible);
    EXPECT_EQ(m.seekBar->height, 61);
    const std::string expected = generalSection(general);
    // The blank line that ends the General section marks where the comparison stops; keeping its
    // first CR LF makes the last line end like the expected text does.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n\r\n") + 2), expected);
}

// Only the keys in saved are checked; every other key of the saved file is ignored.
// noCommandLinePath is passed on to loadSettings.
struct EdgeCase {
    const char* name;
    Keys settings;
    bool noCommandLinePath;
    Keys saved;  // keys of the saved file and their values
};

TEST_F(PlayerOptionsTest, DesignedEdgeCases) {
    const std::vector<EdgeCase> cases{
        {"maximized and small: normal, then small",
         {{"isMaximized", "1"},
          {"isSmall", "1"},
          {"xPos", "40"},
          {"yPos", "30"},
          {"Width", "500"},
          {"Height", "400"}},
         true,
         {{"isSmall", "1"}, {"isMaximized", "0"}, {"Width", "500"}, {"Height", "400"}}},
        {"an internet address is not resumed; its flag is kept",
         {{"lastPlayedFile", "http://127.0.0.1:9/radio"}, {"lastPlayedPos", "5000"}, {"lastPlayedFromPL", "1"}},
         true,
         {{"lastPlayedFile", "http://127.0.0.1:9/radio"}, {"lastPlayedPos", "-1"}, {"lastPlayedFromPL", "1"}}},
        {"a command-line path replaces the last played keys",
         {{"lastPlayedFile", "/old.wav"},
          {"lastPlayedPos", "5000"},
          {"lastPlayedFromPL", "1"},
          {"pathReal", "/old.wav"}},
         false,
         {{"lastPlayedFile", ""}, {"lastPlayedPos", "-1"}, {"lastPlayedFromPL", "0"}, {"pathReal", ""}}},
        {"a visualiser mode other than 0 is spectrum",
         {{"SpectrumType", "5"}},
         true,
         {{"SpectrumType", "1"}}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window and state by tearing down and setting up again inside one
        // test; after the last case gtest's own TearDown cleans up.
        TearDown();
        SetUp();
        folder.writeSettings(generalSection(c.settings));
        const std::string saved = loadAndSave(c.noCommandLinePath);
        for (const auto& [key, value] : c.saved) EXPECT_EQ(savedValue(saved, key), value) << key;
        // The engine is never started in this test, so no case may leave an open channel.
        EXPECT_EQ(audioEngine().channel.load(), 0u);
        // The small window is one bar of 18 pixels.
        const bool small = savedValue(saved, "isSmall") == "1";
        // In the first case the file asks for maximized and small together; the saved file keeps
        // isSmall 1 with isMaximized 0, and the window is the small bar.
        EXPECT_EQ(appState().isSmall, small);
        if (small) {
            EXPECT_EQ(m.window.height, SmallHeight);
        }
    }
}

// Without Width and Height the built size of 426 by 566 is used, and a position far off screen is
// pulled back onto the work area. With a work area 1024 wide starting at the top, x becomes 598
// and y becomes 0.
TEST_F(PlayerOptionsTest, WindowGeometryIsRepaired) {
    const RECT work = workArea();
    // No size: the built size; a position from a larger screen: on the work area.
    folder.writeSettings(generalSection({{"xPos", "5000"}, {"yPos", "-3000"}}));
    const std::string saved = loadAndSave();
    EXPECT_EQ(savedValue(saved, "Width"), "426");
    EXPECT_EQ(savedValue(saved, "Height"), "566");
    EXPECT_EQ(savedValue(saved, "xPos"), std::to_string(work.right - 426));
    EXPECT_EQ(savedValue(saved, "yPos"), std::to_string(work.top));
}

TEST_F(PlayerOptionsTest, WithoutSettingsThePlayListIsKeptAndTheWindowCentred) {
    test::writeFile(folder.path() / "a.wav", "");
    test::writeFile(folder.path() / "PlayList.dcp", playListFile({path("a.wav")}));
    // loadSettings returns false when there is no Settings.ini, yet the play list file is still
    // read into the grid.
    EXPECT_FALSE(loadSettings(true, false, &playerOptions()));
    test::pumpFor(150);
    EXPECT_EQ(m.playListGrid->rowCount, 1);
    const RECT work = workArea();
    // The expected centre is computed by startRect from the built size, with KeepValue for both
    // coordinates.
    const RECT centred = startRect(KeepValue, KeepValue, 426, 566, work);
    saveSettings(&playerOptions());
    const std::string saved = folder.settings();
    EXPECT_EQ(savedValue(saved, "xPos"), std::to_string(centred.left));
    EXPECT_EQ(savedValue(saved, "yPos"), std::to_string(centred.top));
    // The first save keeps the play list.
    const std::string list = test::readFile(folder.path() / "PlayList.dcp");
    EXPECT_NE(list.find("#Elements: 1"), std::string::npos);
}

TEST_F(PlayerOptionsTest, TheLastTrackResumesAtItsPositionWithoutPlaying) {
    // The engine is started on "No sound" first, so the resumed track can open a channel.
    startAudio();
    const std::filesystem::path wav =
        test::makeAudio(media, "tone.wav", "sine=frequency=440:duration=5:sample_rate=44100");
    test::writeFile(folder.path() / "other.wav", "");
    test::writeFile(folder.path() / "PlayList.dcp", playListFile({path("other.wav"), wav.string()}));
    folder.writeSettings(generalSection({{"lastPlayedFile", wav.string()},
                                         {"lastPlayedPos", "2500"},
                                         {"lastPlayedFromPL", "1"},
                                         {"NowPlaying", "1"},
                                         {"OSDView", "1"}}));
    MainWindowHooks hooks;
    // Static because the hook is a lambda without captures; it is reset after the hooks are set,
    // since a static keeps its count across repeated runs of the test.
    static int osdShown = 0;
    hooks.showOsd = [] { ++osdShown; };
    setMainWindowHooks(hooks);
    osdShown = 0;

    const std::string saved = loadAndSave();
    // The hooks are cleared before any assertion can return early, so no later test sees them.
    setMainWindowHooks({});
    ASSERT_NE(audioEngine().channel.load(), 0u);
    EXPECT_EQ(playbackStatus(), 1);  // opened, never started
    // Within 30 ms of the stored 2500; the seek bar maximum of 5000 is the 5-second tone in
    // milliseconds.
    EXPECT_NEAR(positionMs(), 2500, 30);
    EXPECT_EQ(m.seekBar->maximum, 5000);
    EXPECT_EQ(osdShown, 0);  // a resume shows no OSD
    EXPECT_EQ(appState().OSDView, 1u);
    EXPECT_EQ(playOrderState().nowPlaying, 1);
    EXPECT_TRUE(playOrderState().fromPlayList);
    // Row 1 of the play list, the one NowPlaying names, takes the now-playing category colour.
    EXPECT_EQ(m.playListGrid->rows[1].colour, fileCategories().at(CategoryNowPlaying)->colour);
    // The saved position is again within 30 ms, so the save reads back the position the resume
    // set.
    EXPECT_NEAR(std::stoi(savedValue(saved, "lastPlayedPos")), 2500, 30);
    EXPECT_EQ(savedValue(saved, "lastPlayedFromPL"), "1");
    EXPECT_EQ(savedValue(saved, "NowPlaying"), "1");
}

}  // namespace
