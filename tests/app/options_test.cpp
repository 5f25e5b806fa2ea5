/*
 * Tests the settings reader and writer against the Settings.ini of the fixture's ProgramFolder.
 * saveSettings writes the global app state together with the hotkey, launcher and
 * keyboard-switcher tables, and loadSettings reads them back. SetUp puts all of that global state
 * back to its defaults before each test, and TearDown resets the app state again, so a test
 * depends only on what it sets itself. Other cases cover the OptionsHost hooks around a save and a
 * load, clamping of hand-edited layout sizes, keeping an unusable file aside, and a save killed
 * partway through, whose leftovers removeAbandonedReplacements clears.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/option_limits.h"
#include "platform/atomic_file.h"
#include "tests/support/program_folder.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"

namespace {

using test::ProgramFolder;

// The General section's keys in the order their lines must appear.
const std::vector<std::string> GeneralOrder{
    "isVisible", "isSmall", "isMaximized", "xPos", "yPos", "Width", "Height", "pSeekHeight",
    "pSeekHeightMaximized", "isSwapPanels", "marginBig", "marginSmall", "LCR", "RegisteredAssociations",
    "MusicFolder", "globalCP", "isShuffle", "isLoop", "isLoopPlayList", "isSeekGraphical", "PlayerVolume",
    "Theme", "isShowIcons", "isEnlargeFont", "OSDView", "pVolumeControls", "isSIOpenFolder", "isSIAddFolder",
    "isSIWithAudioFiles", "isShowLanguage", "isShowCPU", "isStartDate", "isTrayUpdateLow", "isSpectrum",
    "isCPUUsage", "isMergeCue", "isUseAlbums", "isOnTop", "isSmoothPause", "isRememberPosInTrack",
    "isSupressStandby", "isVolumeAutoCenter", "isSkipSilence", "FilesTop", "FilesSelected", "Path", "pathReal",
    "PlayListTop", "PlayListSelected", "NowPlaying", "SpectrumType", "Focus", "lastPlayedFile", "lastPlayedPos",
    "lastPlayedFromPL", "isScrobblerEnabled"};

class Options : public ::testing::Test {
protected:
    // Hotkeys, launchers and the switcher are kept apart from AppState with defaults of their own;
    // resetting only the state would carry one test's tables into the next.
    void SetUp() override {
        resetAppState(appState());
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
    }
    void TearDown() override { resetAppState(appState()); }
    ProgramFolder folder;
};

TEST_F(Options, DefaultsGiveTheDesignedFile) {
    saveSettings();
    const std::string file = folder.settings();
    // The file starts with three bytes before the first section header and uses CRLF line ends;
    // the first two keys are checked literally.
    ASSERT_EQ(file.rfind("\xEF\xBB\xBF[General]\r\nisVisible = 1\r\nisSmall = 0\r\n", 0), 0u);

    // Every General key once, in order, then the three other sections each
    // after one empty line.
    std::size_t at = 0;
    for (const auto& key : GeneralOrder) {
        // Searching from just past the previous match forces each key to come after the one before
        // it; the leading CRLF and trailing " = " keep "isLoop" from matching the line of
        // "isLoopPlayList".
        std::size_t next = file.find("\r\n" + key + " = ", at);
        ASSERT_NE(next, std::string::npos) << key << " missing or out of order";
        at = next + 2;
    }
    // Each further section follows one empty line; the defaults show 00 = B1 as the first hotkey
    // and Number = 6 in the launcher section.
    for (const char* header : {"\r\n\r\n[HotKeys]\r\n00 = B1\r\n", "\r\n\r\n[HotKeysManager]\r\nNumber = 6\r\n",
                               "\r\n\r\n[KeyboardLayoutSwitcher]\r\n"}) {
        std::size_t next = file.find(header, at);
        ASSERT_NE(next, std::string::npos) << header;
        at = next;
    }
    EXPECT_NE(file.find("\r\nTheme = 1099\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nPlayerVolume = 65535\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nlastPlayedPos = -1\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nPath = \r\n"), std::string::npos);
    // The last 21 bytes are the final line of the last section, its CRLF included.
    EXPECT_EQ(file.substr(file.size() - 21), "\xE9\x94\xAE\xE5\x80\xBC = 1000000014\r\n");
    // The first '\r' sits directly before the first '\n', so lines end in CRLF, not a lone LF.
    EXPECT_EQ(file.find('\n', 0) - file.find('\r', 0), 1u);
}

TEST_F(Options, SaveThenLoadGivesTheSameValues) {
    AppState& state = appState();
    state.isVisible = false;
    state.xPos = -15;
    state.Width = 640;
    state.LCR = 2;
    state.globalCP = 1251;
    state.isShuffle = false;
    state.PlayerVolume = 1234;
    state.Theme = 1102;
    state.Path.assign(u"/home/user/Музыка/");
    state.MusicFolder.assign(u"/home/user/音乐");
    state.lastPlayedFile.assign(u"/music/a.flac");
    state.lastPlayedPos = 61000;
    state.lastPlayedFromPL = true;
    state.SpectrumType = 5;
    hotkeyTable()[4].modifiers = 0x10 | MOD_WIN;
    appendNewLauncher()->commandLine.assign(u"xterm");
    keyboardSwitcher().modifiers = 0;
    saveSettings();
    // A SpectrumType of 5 is written as 1, and loading gives 1 as well.
    EXPECT_NE(folder.settings().find("\r\nSpectrumType = 1\r\n"), std::string::npos);

    // Resetting between save and load means each value checked below can only have come from the
    // file.
    resetAppState(state);
    setDefaultHotkeys();
    setDefaultLaunchers();
    setDefaultSwitcher();
    ASSERT_TRUE(loadSettings(true, false));
    EXPECT_FALSE(state.isVisible);
    EXPECT_EQ(state.xPos, -15);
    EXPECT_EQ(state.Width, 640);
    EXPECT_EQ(state.LCR, 2);
    EXPECT_EQ(state.globalCP, 1251u);
    EXPECT_FALSE(state.isShuffle);
    EXPECT_EQ(state.PlayerVolume, 1234u);
    EXPECT_EQ(state.Theme, 1102u);
    EXPECT_EQ(state.Path.view(), u"/home/user/Музыка/");
    EXPECT_EQ(state.MusicFolder.view(), u"/home/user/音乐");
    EXPECT_EQ(state.lastPlayedFile.view(), u"/music/a.flac");
    EXPECT_EQ(state.lastPlayedPos, 61000);
    EXPECT_TRUE(state.lastPlayedFromPL);
    EXPECT_EQ(state.SpectrumType, 1u);
    EXPECT_EQ(hotkeyTable()[4].modifiers, 0x10u | MOD_WIN);
    // The six default launchers plus the one added before saving make 7, the added one at index 6.
    ASSERT_EQ(launchers().count, 7);
    EXPECT_EQ(launchers().items[6]->commandLine.view(), u"xterm");
    EXPECT_EQ(keyboardSwitcher().modifiers, 0u);
}

TEST_F(Options, CommandLinePathSkipsTheLastPlayedKeys) {
    folder.writeSettings(
        "[General]\r\nlastPlayedFile = /old.mp3\r\nlastPlayedPos = 500\r\nlastPlayedFromPL = 1\r\n"
        "pathReal = /old.mp3\r\nisSmall = 1\r\nunknownKey = 3\r\nisMaximized = 1\r\n");
    // With false as first argument the last-played keys are not taken from the file and keep their
    // reset values (empty, -1, false), while other keys such as isMaximized are still read.
    bool found = loadSettings(false, false);
    ASSERT_TRUE(found);
    AppState& state = appState();
    EXPECT_TRUE(state.lastPlayedFile.empty());
    EXPECT_EQ(state.lastPlayedPos, -1);
    EXPECT_FALSE(state.lastPlayedFromPL);
    EXPECT_TRUE(state.isMaximized);
    // isSmall is applied at the end of loading by the window, not by the reader.
    EXPECT_FALSE(state.isSmall);
    saveSettings();
    // Keys the reader does not know are dropped, not carried into the next save.
    EXPECT_EQ(folder.settings().find("unknownKey"), std::string::npos);
    EXPECT_NE(folder.settings().find("\r\nlastPlayedPos = -1\r\n"), std::string::npos);
}

TEST_F(Options, MissingFileKeepsDefaultsAndRestoresLaunchers) {
    // With the launchers emptied and no file to read, loading reports false yet restores the six
    // default launchers and leaves Theme at its default 1099.
    launchers().freeAll();
    EXPECT_FALSE(loadSettings(true, false));
    EXPECT_EQ(appState().Theme, 1099u);
    EXPECT_EQ(launchers().count, 6);
}

// A Settings.ini the reader cannot use is not simply written over: it stays
// beside the new one, or, when even that cannot be done, as it is.
TEST_F(Options, AnUnusableFileIsKeptBesideTheNewOne) {
    const std::string unusable = "\xEF\xBB\xBF[Allgemein]\r\nisShuffle = 0\r\n";
    folder.writeSettings(unusable);
    // A file without a General section is unusable, so loading reports false.
    EXPECT_FALSE(loadSettings(true, false));
    saveSettings();
    // The save keeps the unusable content as Settings.ini.bak and writes a new file with a General
    // section.
    EXPECT_EQ(test::readFile(folder.path() / "Settings.ini.bak"), unusable);
    EXPECT_NE(folder.settings().find("[General]"), std::string::npos);

    // Usable now: the next start keeps no copy of it.
    EXPECT_TRUE(loadSettings(true, false));
    saveSettings();
    EXPECT_EQ(test::readFile(folder.path() / "Settings.ini.bak"), unusable);

    ProgramFolder blocked;
    blocked.writeSettings(unusable);
    // A directory at the .bak path blocks the copy, so the save leaves the unusable file in place
    // instead of replacing it.
    std::filesystem::create_directory(blocked.path() / "Settings.ini.bak");
    EXPECT_FALSE(loadSettings(true, false));
    saveSettings();
    EXPECT_EQ(blocked.settings(), unusable);
}

// Sizes edited by hand come into the range the window works with.
TEST_F(Options, LayoutSizesReadAreKeptWorkable) {
    // In the second case a seek height of 100000 becomes 515, -3 becomes 45, a margin of -50
    // becomes -1 and 999 becomes 10, a width of 5 becomes 289, and a height of 3 becomes at least
    // 200.
    struct Case {
        std::int32_t seek, seekMaximized, big, small, width, height;
        std::int32_t wantSeek, wantSeekMaximized, wantBig, wantSmall, wantWidth;
    } cases[] = {
        {45, 103, 7, 4, 426, 566, 45, 103, 7, 4, 426},           // the defaults stay
        {100000, -3, -50, 999, 5, 3, 515, 45, -1, 10, 289},      // out of every range
        {0, 515, -1, 10, 0, -20, 45, 515, -1, 10, 0},            // no stored size stays none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        AppState& state = appState();
        state.pSeekHeight = c.seek;
        state.pSeekHeightMaximized = c.seekMaximized;
        state.marginBig = c.big;
        state.marginSmall = c.small;
        state.Width = c.width;
        state.Height = c.height;
        keepLayoutWorkable(state);
        EXPECT_EQ(state.pSeekHeight, c.wantSeek);
        EXPECT_EQ(state.pSeekHeightMaximized, c.wantSeekMaximized);
        EXPECT_EQ(state.marginBig, c.wantBig);
        EXPECT_EQ(state.marginSmall, c.wantSmall);
        EXPECT_EQ(state.Width, c.wantWidth);
        // A positive height is raised to at least 200 and never lowered; zero or negative heights
        // stay as stored.
        if (c.height > 0) {
            EXPECT_GE(state.Height, std::max(c.height, 200));
        } else {
            EXPECT_EQ(state.Height, c.height);
        }
    }
}

// Records the hook calls: xPos 42 in the written file shows the refresh ran before writing, and
// focusIndex's 9 should end up in Focus after a load.
class RecordingHost : public OptionsHost {
public:
    void refreshStateForSave(AppState& state) override {
        state.xPos = 42;
        ++refreshed;
    }
    void savePlayList() override { ++playListSaves; }
    int focusIndex() const override { return 9; }
    // Keeps whether the General section was found and whether isSmall was read, so the test can
    // check what the reader passed on.
    void applyLoadedOptions(AppState&, bool sectionFound, bool smallRead, bool) override {
        applied = sectionFound;
        small = smallRead;
    }
    int refreshed = 0;
    int playListSaves = 0;
    bool applied = false;
    bool small = false;
};

TEST_F(Options, HostRefreshesBeforeSavingAndAppliesAfterLoading) {
    RecordingHost host;
    saveSettings(&host);
    EXPECT_EQ(host.refreshed, 1);
    EXPECT_EQ(host.playListSaves, 1);
    EXPECT_NE(folder.settings().find("\r\nxPos = 42\r\n"), std::string::npos);

    // A file holding only isSmall = 1 in General, so both flags passed to the host should be true.
    folder.writeSettings("[General]\r\nisSmall = 1\r\n");
    loadSettings(true, false, &host);
    EXPECT_TRUE(host.applied);
    EXPECT_TRUE(host.small);
    EXPECT_EQ(appState().Focus, 9);  // not in the file: the window's focus stays
}


// A player killed at any moment of a save leaves either the whole old
// Settings.ini or the whole new one, never one with sections missing; the
// temporary file it may leave is removed by the next start.
TEST_F(Options, KilledSaveLeavesTheOldOrTheNewFileWhole) {
    appState().Theme = 1001;
    saveSettings();
    const std::string first = folder.settings();
    appState().Theme = 1002;
    saveSettings();
    const std::string second = folder.settings();
    ASSERT_NE(first, second);

    // A fixed seed makes the kill moments repeat from run to run.
    std::minstd_rand random(12345);
    int sawFirst = 0;
    int sawSecond = 0;
    for (int round = 0; round < 150; ++round) {
        int started[2];
        // The pipe lets the child tell the parent once its first save is complete.
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two states in turn until killed; tells the parent once
            // the first save is whole, so a slow start is not taken for a kill.
            for (std::uint32_t theme = 1001;; theme = theme == 1001 ? 1002 : 1001) {
                // The child never leaves this loop; only the kill ends it, at a moment chosen by
                // the parent.
                appState().Theme = theme;
                saveSettings();
                if (started[1] >= 0) {
                    [[maybe_unused]] auto written = ::write(started[1], "s", 1);
                    ::close(started[1]);
                    started[1] = -1;
                }
            }
        }
        ::close(started[1]);
        char signal = 0;
        // With the parent's copy of the write end closed, the read returns 0 instead of blocking
        // if the child dies before writing, and the assert fails.
        ASSERT_EQ(::read(started[0], &signal, 1), 1);
        ::close(started[0]);
        // A save takes a few milliseconds, most of them in the two flushes.
        ::usleep(static_cast<useconds_t>(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child is reaped before the file is read, so nothing is still writing it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string found = folder.settings();
        // Only the whole earlier file or the whole newer one is acceptable; the byte count of
        // anything else is shown.
        ASSERT_TRUE(found == first || found == second) << "round " << round << ": " << found.size() << " bytes";
        (found == first ? sawFirst : sawSecond)++;

        // Clears any temporary file the killed save left; afterwards only Settings.ini and
        // registry may remain in the folder.
        removeAbandonedReplacements(folder.settingsFile().string());
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "Settings.ini" || name == "registry") << "round " << round << ": " << name;
        }
    }
    // Both states were seen, so the kills did land at different moments.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
}

}  // namespace
