// Carrying out requests on the real main window under a window manager, with
// the engine on ALSA's null device: the four modes on a file and a folder,
// cue sheets, the quick succession of plain opens, Ctrl and a running scan
// keeping the PlayList, and the location box's typed paths and addresses.
#include "app/hand_over.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/cue_track.h"
#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "media/cue_scan_hooks.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"
#include "tests/support/plain_main_procedure.h"
#include "tests/support/xvfb.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;

// Each address handed to the stream connector lands here; SetUp and every TypedLocations case
// clear it, so a check sees only the calls made since.
std::vector<std::u16string> connections;
// Set as the stream connector in SetUp, so an address is only recorded, never connected; the
// engine argument is ignored and the addresses are copied into a u16string, so they must end in a
// null character.
void recordConnection(AudioEngine&, const char16_t* addresses) {
    connections.emplace_back(addresses);
}

// Two tracks on one FILE line, with %s for the audio file's stem; the tests expect their rows as
// "01 One" and "02 Two".
const char* const Sheet =
    "FILE \"%s.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:00:30\r\n";

// Only the first %s is replaced, and Sheet has exactly one; sheetFor("Album") gives a FILE line
// naming "Album.wav".
std::string sheetFor(const std::string& stem) {
    std::string text = Sheet;
    text.replace(text.find("%s"), 2, stem);
    return text;
}

// Every expected path goes through the same pathToUtf16 the player's own strings are compared
// with, so the two sides agree for any byte in the name.
std::u16string u16(const fs::path& path) {
    return pathToUtf16(path.string());
}

// lib/top.wav, lib/music/{a.wav, b.wav, sub/c.wav}, lib/cue/{Album.wav,
// Album.cue, Upper.wav, Upper.CUE, embedded.flac}.
class HandOver : public ::testing::Test {
protected:
    // The library is built once for the whole suite in a heap TempDir; Upper.CUE covers an
    // upper-case extension, and embedded.flac carries its sheet in a CUESHEET tag whose first
    // track has no title and whose second is "Later".
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        fs::create_directories(*dir_ / "lib/music/sub");
        fs::create_directories(*dir_ / "lib/cue");
        for (const char* name : {"lib/top.wav", "lib/music/a.wav", "lib/music/b.wav", "lib/music/sub/c.wav",
                                 "lib/cue/Album.wav", "lib/cue/Upper.wav"}) {
            test::makeAudio(*dir_, name, "sine=frequency=440:duration=1", "-ac 1");
        }
        test::writeFile(*dir_ / "lib/cue/Album.cue", sheetFor("Album"));
        test::writeFile(*dir_ / "lib/cue/Upper.CUE", sheetFor("Upper"));
        test::makeAudio(
            *dir_, "lib/cue/embedded.flac", "sine=frequency=440:duration=1",
            "-ac 1 -metadata CUESHEET=\"FILE x.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
            "TRACK 02 AUDIO\r\nTITLE Later\r\nINDEX 01 00:00:30\r\n\"");
        lib_ = dir_->path() / "lib";
        music_ = lib_ / "music";
    }
    // Deletes the suite's TempDir and clears the pointer, which SetUpTestSuite sets again on the
    // next run.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The window sits far off-screen, the connector is replaced before the engine starts, and the
    // cue hooks are installed before the window exists; the focus is taken only after 100 ms of
    // pumping, once the window is shown. wav and flac are registered under the lossless category,
    // the kinds of file the library holds.
    void SetUp() override {
        ASSERT_TRUE(test::ensureWindowManager());
        resetAppState(appState());
        appState().xPos = -100000;
        appState().yPos = -100000;
        appState().OSDView = 2;
        appState().isSmoothPause = false;
        playOrderState() = PlayOrderState{};
        audioEngine().quietOpen = true;
        setStreamConnector(recordConnection);
        connections.clear();
        ASSERT_TRUE(startEngine(audioEngine()));
        installCueScanHooks();
        installCueTrackOpener();
        ASSERT_TRUE(createMainWindow(test::plainMainWindowProcedure, nullptr));
        showWindow(0, mainWindow().window);
        test::pumpFor(100);
        ASSERT_TRUE(test::takeFocus(mainWindow().window.hwnd));
        for (const char16_t* extension : {u"wav", u"flac"})
            addExtension(fileCategories().at(CategoryLossless), extension);
    }
    // Waits for any add still on the worker before listBusy is cleared and the window destroyed,
    // then puts connectionState, the connector, the cue opener and the now-playing path back so
    // the next test starts from SetUp's state.
    void TearDown() override {
        waitForAddSelection();
        listBusy() = false;
        closeChannel();
        stopEngine();
        audioEngine().quietOpen = false;
        audioEngine().connectionState = ConnectionState::Idle;
        setStreamConnector(nullptr);
        setCueTrackOpener(nullptr);
        setNowPlayingPath(nullptr);
        destroyMainWindow();
        playOrderState() = PlayOrderState{};
        resetAppState(appState());
    }

    // Builds the record processHandOver takes, with the UTF-16 path copied into its path buffer,
    // then waits for the folder-add worker so the rows are final when the test reads them.
    static void request(HandOverMode mode, const fs::path& path) {
        HandOverRecord record;
        record.mode = mode;
        const std::u16string text = u16(path);
        std::copy(text.begin(), text.end(), record.path);
        processHandOver(record);
        waitForAddSelection();  // F5 and F6 add on the folder-add worker
    }
    // A PlayList row that is already there before the request.
    static void keepRow() { appendRow(u16(lib_).append(u"/").c_str(), u"keep", u"wav", 1000, false); }

    // The name column of each row in row order, as UTF-8.
    static std::vector<std::string> playListNames() {
        std::vector<std::string> names;
        ListGrid& grid = *mainWindow().playListGrid;
        for (int r = 0; r < grid.rowCount; ++r) names.push_back(utf16ToUtf8(grid.cellText(PlayListName, r)));
        return names;
    }
    // The folder the FileList shows, ending in a slash as the expectations below write it.
    static std::u16string fileListPath() { return std::u16string(mainWindow().browser.path.view()); }
    // The name cell of the FileList's focused row, ".." when the parent entry has the focus.
    static std::string fileListFocus() {
        const ListGrid& list = *mainWindow().fileList;
        return utf16ToUtf8(list.cellText(FileNameColumn, list.focusRow));
    }
    // A now-playing path counts only while playbackStatus() is 0; a path that is set but not
    // playing gives the empty string.
    static std::u16string playing() {
        return nowPlayingPath() && playbackStatus() == 0 ? nowPlayingPath() : u"";
    }
    // Null when focusIndex is negative, i.e. no widget has the focus.
    static Widget* focused() {
        GuiWindow& window = mainWindow().window;
        return window.focusIndex >= 0 ? window.widgets[window.focusIndex] : nullptr;
    }

    static test::TempDir* dir_;
    static fs::path lib_;
    static fs::path music_;
};

test::TempDir* HandOver::dir_ = nullptr;
fs::path HandOver::lib_;
fs::path HandOver::music_;

TEST_F(HandOver, EachModeOnAFileAndOnAFolder) {
    enum class Focus { Unchanged, FileList, PlayList };
    struct Case {
        const char* name;
        HandOverMode mode;
        bool folder;  // music/ itself, else music/a.wav
        std::vector<std::string> rows;
        const char* plays;  // under lib/, or "" for nothing
        const char* shows;  // the FileList's folder under lib/ ("" for lib/ itself)
        const char* focus;  // its focused entry
        Focus widget;
    };
    // Each case gives the rows, the played file under lib/, the FileList's folder and focused
    // entry, and the widget expected to hold the focus.
    const Case cases[] = {
        {"open file", HandOverMode::Open, false, {"keep"}, "music/a.wav", "", "..", Focus::Unchanged},
        {"open folder", HandOverMode::Open, true, {"c", "a", "b"}, "", "music/", "..", Focus::FileList},
        {"nearby file",
         HandOverMode::OpenNearby,
         false,
         {"a", "b"},
         "music/a.wav",
         "music/",
         "a.wav",
         Focus::PlayList},
        {"nearby folder", HandOverMode::OpenNearby, true, {"top"}, "", "", "music", Focus::PlayList},
        {"follow file",
         HandOverMode::Follow,
         false,
         {"keep"},
         "music/a.wav",
         "music/",
         "a.wav",
         Focus::FileList},
        {"follow folder", HandOverMode::Follow, true, {"keep"}, "", "music/", "..", Focus::FileList},
        {"add file", HandOverMode::Add, false, {"keep", "a"}, "", "music/", "a.wav", Focus::FileList},
        {"add folder", HandOverMode::Add, true, {"keep", "c", "a", "b"}, "", "music/", "..", Focus::PlayList},
    };
    MainWindow& window = mainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the library folder, one kept row, nothing playing and no stamp.
        ASSERT_TRUE(showFolder(u16(lib_) + u"/"));
        window.playListGrid->clearRows(true);
        window.playListGrid->focusRow = 0;
        playOrderState() = PlayOrderState{};
        keepRow();
        closeChannel();
        setNowPlayingPath(nullptr);
        window.caption->timeStamp = SYSTEMTIME{};
        // The focus starts on the location box, so Focus::Unchanged means it stays there.
        setFocus(window.location->index, window.window, false);

        request(c.mode, c.folder ? music_ : music_ / "a.wav");
        EXPECT_EQ(playListNames(), c.rows);
        // An empty plays field means nothing may be playing afterwards.
        EXPECT_EQ(playing(), *c.plays ? u16(lib_ / c.plays) : u"");
        EXPECT_EQ(fileListPath(), u16(lib_) + u"/" + pathToUtf16(c.shows));
        EXPECT_EQ(fileListFocus(), c.focus);
        // Indexed by the Focus value: Unchanged is 0 (location), FileList 1, PlayList 2, the order
        // the enum declares.
        Widget* const widgets[] = {window.location, window.fileList, window.playListGrid};
        EXPECT_EQ(focused(), widgets[static_cast<int>(c.widget)]);
        // Painting is back on for both lists; only a plain open stamps the time.
        EXPECT_TRUE(window.fileList->visible && window.playListGrid->visible);
        // The stamp was cleared to all-zero at the start of the case, so a nonzero year shows the
        // request stamped it.
        EXPECT_EQ(window.caption->timeStamp.wYear != 0, c.mode == HandOverMode::Open);
    }

    // A path that is not there (any more) changes nothing.
    request(HandOverMode::Open, lib_ / "gone.wav");
    // After the loop the rows are those of the "add folder" case; neither missing path may change
    // them.
    request(HandOverMode::Add, lib_ / "gone");
    EXPECT_EQ(playListNames(), (std::vector<std::string>{"keep", "c", "a", "b"}));
    EXPECT_TRUE(window.fileList->visible && window.playListGrid->visible);
}

TEST_F(HandOver, CueSheetsInAnyCaseMoveTheFileListAndReplaceOnlyWhenNearby) {
    struct Case {
        HandOverMode mode;
        const char* sheet;
        bool merge;         // isMergeCue: the sheet is listed under its audio file's entry
        const char* focus;  // the FileList's focused entry
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {HandOverMode::Open, "Album.cue", true, "Album.wav | cue", {"keep"}},
        {HandOverMode::Add, "Upper.CUE", false, "Upper.CUE", {"keep"}},
        {HandOverMode::OpenNearby, "Album.cue", true, "Album.wav | cue", {"01 One", "02 Two"}},
        {HandOverMode::OpenNearby, "Upper.CUE", false, "Upper.CUE", {"01 One", "02 Two"}},
        {HandOverMode::OpenNearby, "Upper.CUE", true, "Upper.wav | cue", {"01 One", "02 Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // With isMergeCue the FileList shows the sheet under its audio file ("Album.wav | cue");
        // without it the sheet is an entry of its own ("Upper.CUE").
        appState().isMergeCue = c.merge;
        mainWindow().playListGrid->clearRows(true);
        playOrderState() = PlayOrderState{};
        keepRow();
        request(c.mode, lib_ / "cue" / c.sheet);
        EXPECT_EQ(playListNames(), c.rows);
        EXPECT_EQ(fileListPath(), u16(lib_ / "cue") + u"/");
        EXPECT_EQ(fileListFocus(), c.focus);
        EXPECT_EQ(playing(), u"");
    }

    // An audio file with an embedded sheet, nearby: its tracks replace the
    // list, and nothing plays.
    request(HandOverMode::OpenNearby, lib_ / "cue" / "embedded.flac");
    // The embedded sheet's first track has no TITLE, so its row falls back to "01 Track 01".
    EXPECT_EQ(playListNames(), (std::vector<std::string>{"01 Track 01", "02 Later"}));
    EXPECT_EQ(fileListFocus(), "embedded.flac");
    EXPECT_EQ(playing(), u"");
    EXPECT_EQ(focused(), mainWindow().playListGrid);
}

// Moves the stamp back by ms milliseconds within the day.
void stampEarlier(SYSTEMTIME& stamp, int ms) {
    // Milliseconds since midnight; 01:00:00.020 with ms = 50 gives 3600020 - 50 = 3599970, which
    // becomes 00:59:59.970.
    int total = ((stamp.wHour * 60 + stamp.wMinute) * 60 + stamp.wSecond) * 1000 + stamp.wMilliseconds;
    // Clamped at 0, so the stamp never moves into the previous day and the date fields stay as
    // they are.
    total = std::max(0, total - ms);
    stamp.wMilliseconds = static_cast<WORD>(total % 1000);
    stamp.wSecond = static_cast<WORD>(total / 1000 % 60);
    stamp.wMinute = static_cast<WORD>(total / 60000 % 60);
    // No modulo is needed here: total is below one day, so the hour stays below 24.
    stamp.wHour = static_cast<WORD>(total / 3600000);
}

// The second open either counts as quick (within the succession time, so b is added as a row and a
// keeps playing) or plays b with the list left empty.
TEST_F(HandOver, APlainOpenRightAfterAnotherIsAdded) {
    struct Case {
        const char* name;
        int earlierMs;    // how long before the second open the first one ended
        bool laterInDay;  // the stamp lies after the current time of day (a run through midnight)
        bool secondPlays;
    };
    const Case cases[] = {
        {"50 ms apart", 50, false, false},
        {"150 ms apart", 150, false, true},
        {"through midnight", 0, true, true},
    };
    MainWindow& window = mainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.playListGrid->clearRows(true);
        playOrderState() = PlayOrderState{};
        window.caption->timeStamp = SYSTEMTIME{};
        request(HandOverMode::Open, music_ / "a.wav");
        ASSERT_EQ(playing(), u16(music_ / "a.wav"));
        SYSTEMTIME& stamp = window.caption->timeStamp;
        ASSERT_NE(stamp.wYear, 0);
        stampEarlier(stamp, c.earlierMs);
        // Moves the stamp one hour on, wrapping 23 to 0, to stand for a first open that seems to
        // lie after the current time of day; the second open must then play.
        if (c.laterInDay) stamp.wHour = static_cast<WORD>((stamp.wHour + 1) % 24);
        request(HandOverMode::Open, music_ / "b.wav");
        EXPECT_EQ(playing(), u16(music_ / (c.secondPlays ? "b.wav" : "a.wav")));
        EXPECT_EQ(playListNames(),
                  c.secondPlays ? std::vector<std::string>{} : std::vector<std::string>{"b"});
    }
}

TEST_F(HandOver, CtrlOrARunningScanKeepsThePlayList) {
    struct Case {
        const char* name;
        bool ctrl;
        bool busy;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"plain", false, false, {"c", "a", "b"}},
        {"ctrl held", true, false, {"keep", "c", "a", "b"}},
        {"scan running", false, true, {"keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow().playListGrid->clearRows(true);
        playOrderState() = PlayOrderState{};
        keepRow();
        // listBusy marks a running folder scan, during which the open must leave the PlayList
        // alone.
        listBusy() = c.busy;
        {
            // HeldKey holds Ctrl only within these braces; a null pointer means no key is held,
            // and the hold ends before the rows are checked.
            std::unique_ptr<test::HeldKey> ctrl(c.ctrl ? new test::HeldKey(VK_CONTROL) : nullptr);
            request(HandOverMode::Open, music_);
        }
        listBusy() = false;
        EXPECT_EQ(playListNames(), c.rows);
        // In all three cases the FileList moves to the folder; only the rows differ.
        EXPECT_EQ(fileListPath(), u16(music_) + u"/");
    }
    // Emptying inverts the selection first: the rows the user had selected
    // stay. While a scan writes the rows the list is left alone.
    ListGrid& grid = *mainWindow().playListGrid;
    // The loop's last case left just "keep", so this makes two rows, with only the second
    // selected.
    keepRow();
    grid.focusRow = 0;
    grid.rows[0].selected = 0;
    grid.rows[1].selected = 1;
    // While busy, emptyPlayListForReplacement must leave both rows and their selection exactly as
    // they were.
    listBusy() = true;
    emptyPlayListForReplacement();
    listBusy() = false;
    ASSERT_EQ(grid.rowCount, 2);
    EXPECT_TRUE(!grid.rows[0].selected && grid.rows[1].selected);
    grid.rows[0].selected = 0;
    grid.rows[1].selected = 1;
    // Not busy: the selection is inverted and the now selected first row removed, leaving the row
    // the user had selected.
    emptyPlayListForReplacement();
    EXPECT_EQ(grid.rowCount, 1);
    // 1000 is the duration keepRow gives the one row left, so the total drops with the removed
    // row.
    EXPECT_EQ(playOrderState().totalDuration, 1000u);
}

TEST_F(HandOver, TypedLocations) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string plays;  // "" for nothing
        std::u16string shows;  // the FileList's folder
    };
    const std::u16string a = u16(music_ / "a.wav");
    // recordConnection only records the address, so the port is never contacted.
    const std::u16string address = u"http://127.0.0.1:9/radio";
    const std::u16string start = u16(lib_) + u"/";
    // Typed text may carry quotes and trailing blanks around a path; a lone quote, a missing path
    // and an address leave the FileList on the start folder and play nothing locally.
    const Case cases[] = {
        {"address", address, u"", start},
        {"quoted file", u"\"" + a + u"\"  ", a, u16(music_) + u"/"},
        {"folder", u16(music_ / "sub"), u"", u16(music_ / "sub") + u"/"},
        {"file", u16(lib_ / "top.wav"), u16(lib_ / "top.wav"), start},
        {"lone quote", u"\"", u"", start},
        {"nothing there", u16(lib_ / "nowhere"), u"", start},
    };
    MainWindow& window = mainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showFolder(start));
        closeChannel();
        setNowPlayingPath(nullptr);
        // Cleared so the check below sees only what this case's open stored.
        appState().lastPlayedFile.assign(u"");
        connections.clear();
        openTypedLocation(c.text);
        EXPECT_EQ(playing(), c.plays);
        EXPECT_EQ(fileListPath(), c.shows);
        EXPECT_TRUE(window.location->visible);
        if (!c.plays.empty()) {
            EXPECT_EQ(appState().lastPlayedFile.view(), c.plays);
            // The focused entry is the file's name after the last slash, e.g. "a.wav" for
            // ".../music/a.wav".
            EXPECT_EQ(fileListFocus(), utf16ToUtf8(c.plays.substr(c.plays.rfind(u'/') + 1)));
            EXPECT_EQ(focused(), window.fileList);
        }
    }
    // The address went to the stream connection, as the last played entry.
    openTypedLocation(address);
    EXPECT_EQ(connections, std::vector<std::u16string>{address});
    EXPECT_EQ(appState().lastPlayedFile.view(), address);
}

}  // namespace
