// Cue tracks played on the "No sound" device: a track starts at its INDEX 01
// inside its file and stops at its end; tracks list into the play list and
// the file browser; an embedded sheet lists like a .cue file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/cue_track.h"
#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/cue_listing.h"
#include "media/cue_sheet.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Records what the engine reports: the seek bar length in milliseconds and the six text rows shown
// for the track.
struct Events : EngineEvents {
    int seekBarLength = 0;
    std::array<std::u16string, 6> rows;
    void setSeekBarLength(int milliseconds) override { seekBarLength = milliseconds; }
    void showTrackRows(const std::array<std::u16string, 6>& shown) override { rows = shown; }
};

// Gives listCueTracksIntoPlayList a grid to fill as the play list.
struct Host : MediaHost {
    ListGrid* grid = nullptr;
    ListGrid* playList() override { return grid; }
};

// Index times are minutes:seconds:frames at 75 frames a second. Track 2 starts at 1000 ms, and
// track 3's INDEX 01 00:02:37 is 2000 + 37 * 1000 / 75 = 2493 ms. Track 2 ends at track 3's INDEX
// 00, 2000 ms.
const char* const Sheet =
    "PERFORMER \"Band\"\r\nTITLE \"Record\"\r\nREM DATE 2001\r\n"
    "FILE \"album.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    PERFORMER \"Guest\"\r\n    INDEX 01 00:01:00\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Third\"\r\n    INDEX 00 00:02:00\r\n    INDEX 01 00:02:37\r\n";

class CuePlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        // The sheet names album.wav; only album.flac exists.
        test::makeAudio(*dir_, "album.flac", "sine=frequency=440:duration=4:sample_rate=44100", "-ac 2");
        test::writeFile(*dir_ / "album.cue", Sheet);
        test::writeFile(*dir_ / "slash.cue", "FILE \"album.wav\" WAVE\r\n"
                                             "  TRACK 01 AUDIO\r\n    TITLE \"AC/DC\"\r\n    INDEX 01 00:00:00\r\n"
                                             "  TRACK 02 AUDIO\r\n    TITLE \"B/C/D\"\r\n    INDEX 01 00:01:00\r\n");
        // A 3-second file whose sheet sits in its CUESHEET tag: an untitled track 1, and track 2
        // titled Later starting at 2 s.
        test::makeAudio(*dir_, "embedded.flac", "sine=frequency=440:duration=3",
                        "-metadata CUESHEET=\"FILE x.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
                        "TRACK 02 AUDIO\r\nTITLE Later\r\nINDEX 01 00:02:00\r\n\"");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // Each test starts from reset state with the events sink installed, the engine running on
        // device 0 and the cue track opener in place. TearDown undoes these in reverse order and
        // clears the now-playing path and track offset so no test inherits them.
        resetAppState(appState());
        appState().OSDView = 2;
        setEngineEvents(&events_);
        ASSERT_TRUE(startEngine(audioEngine()));
        restartEngine(audioEngine(), 0);  // "No sound"
        installCueTrackOpener();
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        setCueTrackOpener(nullptr);
        setEngineEvents(nullptr);
        setNowPlayingPath(u"");
        audioEngine().trackStartMs = 0;
    }
    // Joins a name onto the shared temporary folder as a UTF-16 path.
    static std::u16string path(const std::string& name) { return utf8ToUtf16((*dir_ / name).string()); }

    Events events_;
    static test::TempDir* dir_;
};

test::TempDir* CuePlaybackTest::dir_ = nullptr;

TEST_F(CuePlaybackTest, SecondTrackPlaysFromItsStartToItsEndInsideTheFile) {
    // A virtual track path is the sheet's path, a slash, then the track's listed name.
    const std::u16string track = path("album.cue") + u"/02 Second.wav";
    EXPECT_TRUE(isVirtualTrackPath(track.c_str()));
    EXPECT_FALSE(isVirtualTrackPath(path("gone.wav").c_str()));  // a folder is no sheet
    setNowPlayingPath(track.c_str());
    ASSERT_TRUE(playNowPlaying(true));
    EXPECT_EQ(audioEngine().trackStartMs, 1000);
    EXPECT_EQ(events_.seekBarLength, 1000);  // to track 3's INDEX 00
    // The real path opened is album.flac, the file found in place of the sheet's album.wav.
    EXPECT_EQ(appState().pathReal.view(), path("album.flac"));
    // rows[0] joins title and number. rows[1] holds the track's own performer over the sheet's,
    // rows[2] the sheet title and rows[3] its REM DATE.
    EXPECT_EQ(events_.rows[0], u"Second.02");
    EXPECT_EQ(events_.rows[1], u"Guest");
    EXPECT_EQ(events_.rows[2], u"Record");
    EXPECT_EQ(events_.rows[3], u"2001");
    // Position counts from the track's start, not from 1000 ms into the file.
    EXPECT_NEAR(positionMs(), 0, 30);

    startPlayback();
    auto started = std::chrono::steady_clock::now();
    int lastPosition = 0;
    // Polls every 10 ms for up to 4 s, the file's length, keeping the last position seen while
    // status stays 0.
    while (playbackStatus() == 0 && std::chrono::steady_clock::now() - started < 4s) {
        lastPosition = positionMs();
        std::this_thread::sleep_for(10ms);
    }
    auto played = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(playbackStatus(), 2);  // stopped at the track's end, though the file goes on
    EXPECT_NEAR(lastPosition, 1000, 150);
    // Under 2 s of wall time shows playback ended at the track's end near 1000 ms, not at the
    // file's 4000 ms end.
    EXPECT_LT(played, 2s);
}

TEST_F(CuePlaybackTest, LastTrackRunsToTheFileEndAndAMissingTrackDoesNotPlay) {
    TrackInfo record;
    ASSERT_TRUE(loadCueSheet(record, path("album.cue").c_str()));
    ASSERT_TRUE(openCueTrack(u"03 Third.wav", record));
    // Track 3 starts at its INDEX 01, 2493 ms, not at its INDEX 00. Being the last track it runs
    // to the file's end: 4000 - 2493 = 1507 ms.
    EXPECT_EQ(audioEngine().trackStartMs, 2493);
    EXPECT_NEAR(events_.seekBarLength, 4000 - 2493, 30);
    EXPECT_EQ(record.length, events_.seekBarLength);  // the statistics know the track's own length

    // The sheet is loaded into record again before the next lookup.
    ASSERT_TRUE(loadCueSheet(record, path("album.cue").c_str()));
    EXPECT_FALSE(openCueTrack(u"07 None.wav", record));
    setNowPlayingPath((path("album.cue") + u"/09 Gone.wav").c_str());
    test::MessageBoxRecorder boxes;
    // A missing track fails quietly: it plays nothing and shows no message box.
    EXPECT_FALSE(playNowPlaying(true));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CuePlaybackTest, TracksListIntoThePlayListAndTheFileBrowser) {
    TrackInfo record;
    ASSERT_TRUE(loadCueSheet(record, path("embedded.flac").c_str()));
    EXPECT_TRUE(record.sheetIsUtf8);
    EXPECT_NEAR(record.length, 3000, 30);

    ListGrid grid(0, 0, 300, 200, nullptr);
    ASSERT_TRUE(setUpPlayListColumns(grid));
    Host host;
    host.grid = &grid;
    setMediaHost(&host);
    setNowPlayingPath((path("embedded.flac") + u"/02 Later.wav").c_str());
    // Both tracks are listed. The now-playing path names track 2, so row 1 becomes the current
    // row.
    EXPECT_EQ(listCueTracksIntoPlayList(record), 2);
    // The extension is the first FILE name's, even for a sheet inside its audio file.
    EXPECT_EQ(rowPath(0), path("embedded.flac") + u"/01 Track 01.wav");
    // Track 1 runs from 0 to track 2's start at 2000 ms, and track 2 runs to the file's end at
    // 3000 ms.
    EXPECT_EQ(playListItem(0).duration, 2000);
    EXPECT_NEAR(playListItem(1).duration, 1000, 30);
    EXPECT_EQ(playOrderState().nowPlaying, 1);  // the track playing became the current row
    setMediaHost(nullptr);

    ListGrid files(0, 0, 300, 200, nullptr);
    ASSERT_TRUE(setupFileList(files));
    FileBrowser browser;
    browser.list = &files;
    setNowPlayingPath((path("album.cue") + u"/02 Second [Guest].wav").c_str());
    ASSERT_TRUE(loadCueSheet(record, path("album.cue").c_str()));
    listCueTracksIntoFileBrowser(record, browser);
    // The browser's path becomes the sheet path with a trailing slash, so the sheet is browsed
    // like a folder.
    EXPECT_EQ(browser.path.view(), path("album.cue") + u"/");
    // Four rows: the .. entry first, then the three tracks.
    ASSERT_EQ(files.rowCount, 4);
    EXPECT_EQ(std::u16string(files.cellText(FileNameColumn, 0)), u"..");
    // Track 2 carries its own performer in brackets. Because this name matches the now-playing
    // path, its icon is the now-playing category's.
    EXPECT_EQ(std::u16string(files.cellText(FileNameColumn, 2)), u"02 Second [Guest].wav");
    EXPECT_EQ(files.cell(FileIconColumn, 2)->value, fileCategories().at(CategoryNowPlaying)->icon);
}

TEST_F(CuePlaybackTest, ATitleWithASlashIsOneNameInsideItsSheet) {
    TrackInfo record;
    ASSERT_TRUE(loadCueSheet(record, path("slash.cue").c_str()));
    ListGrid files(0, 0, 300, 200, nullptr);
    ASSERT_TRUE(setupFileList(files));
    FileBrowser browser;
    browser.list = &files;
    listCueTracksIntoFileBrowser(record, browser);
    ASSERT_EQ(files.rowCount, 3);
    // Each slash in a title becomes U+2215, so the name stays a single path component.
    EXPECT_EQ(std::u16string(files.cellText(FileNameColumn, 2)), u"02 B\u2215C\u2215D.wav");

    // The name the browser and the play list give, and the title as written
    // (a path saved or handed in so), both play the track.
    const std::u16string sheet = path("slash.cue");
    for (const std::u16string& name : {std::u16string(files.cellText(FileNameColumn, 2)), std::u16string(u"02 B/C/D.wav")}) {
        SCOPED_TRACE(utf16ToUtf8(name));
        const std::u16string virtualPath = sheet + u"/" + name;
        EXPECT_TRUE(isVirtualTrackPath(virtualPath.c_str()));
        // virtualTrackSlash returns the index of the slash that follows the sheet path, which
        // equals that path's length, even when the name holds more slashes.
        EXPECT_EQ(virtualTrackSlash(virtualPath.c_str()), sheet.size());
        setNowPlayingPath(virtualPath.c_str());
        EXPECT_TRUE(playNowPlaying(true));
        EXPECT_EQ(audioEngine().trackStartMs, 1000);
    }
    // A missing file below a folder is no track, however deep.
    for (const std::u16string& missing : {path("gone/x.wav"), path("gone/deeper/x.wav"), path("album.flac")})
        EXPECT_FALSE(isVirtualTrackPath(missing.c_str())) << utf16ToUtf8(missing);
}

TEST_F(CuePlaybackTest, SingleFileSheetMergesWithItsAudioEntry) {
    ListGrid files(0, 0, 300, 200, nullptr);
    ASSERT_TRUE(setupFileList(files));
    // Every category is enabled so the folder listing includes every file in the folder.
    for (FileCategory* category : fileCategories().categories) category->enabled = true;
    ASSERT_TRUE(listFolder(files, fileCategories(), dir_->path().u16string().c_str(), true));
    // Merging folds album.cue into the row of its audio file, named album.flac | cue, even though
    // the sheet's FILE line names album.wav. The separate album.cue and album.flac rows disappear.
    mergeCueEntries(files, dir_->path().u16string().c_str());
    ASSERT_GE(files.findRow(FileNameColumn, u"album.flac | cue"), 0);
    EXPECT_LT(files.findRow(FileNameColumn, u"album.cue"), 0);
    EXPECT_LT(files.findRow(FileNameColumn, u"album.flac"), 0);
    // mergedEntrySheet maps the merged name back to the sheet path and gives an empty string for a
    // plain file.
    EXPECT_EQ(mergedEntrySheet(path("album.flac | cue")), path("album.cue"));
    EXPECT_EQ(mergedEntrySheet(path("album.flac")), u"");
}

}  // namespace
