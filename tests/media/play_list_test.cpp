// The play list model on a PlayList grid without a window: play-order
// numbers and totals, row styles, taking rows out of the order, reset, mark
// stop, appending the file now playing, the status text. The rows name files
// that do not exist, so every play fails to open and only the model moves.
#include "media/play_list.h"

#include <gtest/gtest.h>

#include "audio/audio_engine.h"
#include "core/app_state.h"
#include "tests/media/play_list_host.h"
#include "tests/support/test_support.h"

namespace {

using test::RecordingHost;

// Every test starts with six rows, a to f, lasting 1000 to 6000 ms, 21000 ms in all. Their
// extensions cover the lossless, lossy and module styles.
class PlayListModel : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppState(appState());
        audioEngine().quietOpen = true;
        host.addRows({{u"a.flac", 1000}, {u"b.mp3", 2000}, {u"c.xm", 3000}, {u"d.mp3", 4000},
                      {u"e.wav", 5000}, {u"f.mp3", 6000}});
    }
    void TearDown() override {
        audioEngine().quietOpen = false;
        // Cleared so that a test which marks the list busy does not block the next one.
        listBusy() = false;
    }
    void select(std::initializer_list<int> rows) {
        // Sets the selection flag directly on the grid row, bypassing any selection handling.
        for (int r : rows) host.grid->rows[r].selected = 1;
    }

    RecordingHost host;
    PlayOrderState& state = playOrderState();
};

TEST_F(PlayListModel, AppendedRowsAreStyledByTypeAndCountTowardsTheTotal) {
    EXPECT_EQ(state.totalDuration, 21000u);
    EXPECT_EQ(host.icon(0), test::LosslessIcon);
    EXPECT_EQ(host.colour(0), test::LosslessColour);
    EXPECT_EQ(host.icon(1), test::LossyIcon);
    EXPECT_EQ(host.icon(2), test::ModuleIcon);
    // No row has been played yet, so every order number is -1.
    EXPECT_EQ(host.orders(), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(rowPath(2), u"/music/c.xm");
    const PlayListItem item = playListItem(4);
    // The folder keeps its trailing slash, and the name has no extension or dot.
    EXPECT_EQ(item.folder, u"/music/");
    EXPECT_EQ(item.name, u"e");
    EXPECT_EQ(item.extension, u"wav");
    EXPECT_EQ(item.duration, 5000);
}

TEST_F(PlayListModel, PlayingRowsNumbersThemAndMovesTheStyle) {
    EXPECT_FALSE(playRow(3, false, false));  // the file is not there
    EXPECT_FALSE(playRow(5, false, false));
    EXPECT_EQ(host.colour(3), test::PlayedColour);
    EXPECT_EQ(host.icon(3), -test::LossyIcon);
    // Playing row 3 again moves it to the end of the order. At first 3 got 0 and 5 got 1; now 5
    // closes the gap as 0 and 3 becomes 1. The played time is 4000 + 6000 = 10000.
    EXPECT_FALSE(playRow(3, false, false));
    EXPECT_EQ(host.order(5), 0);
    EXPECT_EQ(host.order(3), 1);
    EXPECT_EQ(state.playedCount, 2u);
    EXPECT_EQ(state.playedDuration, 10000u);
    EXPECT_EQ(state.nowPlaying, 3);
    EXPECT_EQ(host.grid->focusRow, 3);
    EXPECT_EQ(host.colour(3), test::NowPlayingColour);
    EXPECT_EQ(host.icon(3), test::NowPlayingIcon);
    EXPECT_EQ(host.colour(5), test::PlayedColour);
    EXPECT_EQ(host.icon(5), -test::LossyIcon);
    EXPECT_EQ(appState().lastPlayedFile.view(), u"/music/d.mp3");
    EXPECT_TRUE(state.fromPlayList);
    // The button stays on Play because the open failed.
    EXPECT_EQ(host.playImage, PlayButtonPlay);

    EXPECT_FALSE(playRow(5, true, false));  // keep order: the numbers stay
    EXPECT_EQ(host.order(5), 0);
    EXPECT_EQ(host.order(3), 1);
    EXPECT_EQ(state.playedCount, 2u);
    // Rows 0, 1, 2 and 4 have not been played.
    EXPECT_EQ(unplayedRowCount(), 4u);
}

// The focused row leaves the order along with the selection: in both cases, focus 2 and selection
// 1 clear row 2. Deleting also takes the rows out of the total, 21000 - 2000 - 3000 - 4000 =
// 12000, and moves nowPlaying down by the rows above it. Unmarking renumbers row 3 from 3 to 1 and
// leaves a played time of 1000 + 4000 = 5000.
TEST_F(PlayListModel, TakingRowsOutOfTheOrderClosesTheGaps) {
    struct Case {
        const char* name;
        bool deleting;
        std::initializer_list<int> selected;
        int focus;
        std::vector<std::int32_t> orders;
        int nowPlaying;
        std::uint64_t total, played;
        std::uint32_t playedCount;
    };
    const Case cases[] = {
        // The now-playing row and two above it go: now playing drops by two.
        {"delete", true, {1, 3}, 2, {0, -1, -1, -1, -1, -1}, 1, 12000, 1000, 1},
        // Un-marking keeps now playing and the total, and lowers the played time.
        {"unmark", false, {1}, 2, {0, -1, -1, 1, -1, -1}, 3, 21000, 5000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case: it resets the play-order state and becomes the media host,
        // so playRow and removeSelectedFromOrder act on its grid.
        RecordingHost fresh;
        fresh.addRows({{u"a.flac", 1000}, {u"b.mp3", 2000}, {u"c.xm", 3000}, {u"d.mp3", 4000},
                       {u"e.wav", 5000}, {u"f.mp3", 6000}});
        for (int row : {0, 1, 2, 3}) playRow(row, false, false);  // numbers 0..3, row 3 now playing
        for (int r : c.selected) fresh.grid->rows[r].selected = 1;
        fresh.grid->focusRow = c.focus;
        ASSERT_TRUE(removeSelectedFromOrder(c.deleting));
        EXPECT_EQ(fresh.orders(), c.orders);
        EXPECT_EQ(state.nowPlaying, c.nowPlaying);
        EXPECT_EQ(state.totalDuration, c.total);
        EXPECT_EQ(state.playedDuration, c.played);
        EXPECT_EQ(state.playedCount, c.playedCount);
        EXPECT_EQ(fresh.colour(1), test::NormalText);
        EXPECT_EQ(fresh.icon(1), test::LossyIcon);  // faded icon made whole again
        // The now-playing row taken out shows its type's icon.
        EXPECT_EQ(fresh.icon(3), c.deleting ? test::LossyIcon : test::NowPlayingIcon);
    }
}

TEST_F(PlayListModel, ResetClearsTheOrderButNotTheTotalAndWaitsForAScan) {
    playRow(1, false, false);
    playRow(4, false, false);
    listBusy() = true;
    // While the list is busy, both calls refuse and leave the order untouched.
    EXPECT_FALSE(resetOrder(true));
    select({1});
    EXPECT_FALSE(removeSelectedFromOrder(true));
    EXPECT_EQ(state.playedCount, 2u);
    listBusy() = false;
    // Cleared so the counts below cover only the reset that succeeds.
    host.calls.clear();
    EXPECT_TRUE(resetOrder(true));
    EXPECT_EQ(host.orders(), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1}));
    // Row 4, e.wav, gets its lossless type style back.
    EXPECT_EQ(host.icon(4), test::LosslessIcon);
    EXPECT_EQ(host.colour(4), test::LosslessColour);
    EXPECT_EQ(state.nowPlaying, 0);
    EXPECT_EQ(state.playedCount, 0u);
    EXPECT_EQ(state.playedDuration, 0u);
    EXPECT_EQ(state.totalDuration, 21000u);
    EXPECT_EQ(unplayedRowCount(), 6u);
    EXPECT_EQ(host.count("repaintPlayList"), 1);
    EXPECT_EQ(host.count("redrawStatus"), 1);

    // With an empty host, the reset still succeeds and the total is 0.
    RecordingHost empty;
    EXPECT_TRUE(resetOrder(false));
    EXPECT_EQ(state.nowPlaying, 0);
    EXPECT_EQ(state.playedCount, 0u);
    EXPECT_EQ(state.totalDuration, 0u);
}

TEST_F(PlayListModel, MarkStopTurnsTheCurrentRowIntoAPlayedOne) {
    playRow(2, false, false);
    setNowPlayingPath(u"/music/c.xm");
    // With the current row's path set, stopping turns that row into a played one, keeps its number
    // 0, clears the path and repaints once.
    markStop(true);
    EXPECT_EQ(host.colour(2), test::PlayedColour);
    EXPECT_EQ(host.icon(2), -test::ModuleIcon);
    EXPECT_EQ(host.order(2), 0);
    EXPECT_EQ(std::u16string(nowPlayingPath()), u"");
    EXPECT_EQ(host.count("repaintPlayList"), 1);
}

TEST_F(PlayListModel, AnAddedRowThatIsTheFilePlayingBecomesTheCurrentRow) {
    // Row 0 is played and stopped first. So the matching row gets order 1, a played count of 2 and
    // a played time of 1000 + 900 = 1900, and the total grows by 700 + 900 to 22600.
    playRow(0, false, false);
    markStop(false);
    state.fromPlayList = false;
    // Playback started from the file browser on a cue track; then its sheet is added.
    setNowPlayingPath(u"/music/Album.cue/02 Song.flac");
    // The folder differs from the now-playing path only in letter case, yet the 02 Song row still
    // matches it.
    ASSERT_TRUE(appendRow(u"/music/album.cue/", u"01 Intro", u"flac", 700, true));
    ASSERT_TRUE(appendRow(u"/music/album.cue/", u"02 Song", u"flac", 900, true));
    EXPECT_EQ(host.order(6), -1);
    EXPECT_EQ(host.order(7), 1);
    EXPECT_EQ(host.colour(7), test::NowPlayingColour);
    EXPECT_EQ(host.icon(7), test::NowPlayingIcon);
    EXPECT_EQ(state.nowPlaying, 7);
    EXPECT_EQ(state.playedCount, 2u);
    EXPECT_EQ(state.playedDuration, 1900u);
    EXPECT_EQ(state.totalDuration, 22600u);
    EXPECT_TRUE(state.fromPlayList);
    // Only one row can become current.
    ASSERT_TRUE(appendRow(u"/music/album.cue/", u"02 Song", u"flac", 900, true));
    EXPECT_EQ(host.order(8), -1);
}

TEST_F(PlayListModel, StatusTextCountsTheSelection) {
    host.status = u"Rows: 6. old";
    host.grid->focusRow = 2;
    updateSelectionStatus();
    // Everything after "Rows: 6." is replaced, here by the focused row 2.
    EXPECT_EQ(host.status, u"Rows: 6.№2");
    select({0, 5});
    updateSelectionStatus();
    // Rows 0 and 5 last 1000 + 6000 = 7000 ms, which shows as 00:07.
    EXPECT_EQ(host.status, u"Rows: 6.№2 (2 = 00:07)");
    host.grid->rows[5].cells[PlayListDuration].value = 3600 * 1000;
    updateSelectionStatus();
    // 3600000 + 1000 = 3601000 ms brings in the hour field.
    EXPECT_EQ(host.status, u"Rows: 6.№2 (2 = 1:00:01)");
}

TEST(PlayListText, DurationsAndPaths) {
    const std::pair<std::uint64_t, const char16_t*> durations[] = {
        {0, u"00:00"}, {59999, u"00:59"}, {61000, u"01:01"}, {3599999, u"59:59"}, {3600000, u"1:00:00"},
        {36061000, u"10:01:01"}};
    // Milliseconds are cut down to whole seconds, so 59999 gives 00:59. Hours appear from 3600000
    // and are not padded.
    for (const auto& [ms, text] : durations) EXPECT_EQ(formatDuration(ms), text) << ms;

    struct Split {
        const char16_t* path;
        const char16_t *folder, *name, *extension;
    };
    // A dot in a folder name is not an extension, and a path with no folder gets "/".
    const Split splits[] = {
        {u"/a/b.c/song.flac", u"/a/b.c/", u"song", u"flac"},
        {u"/a/b.c/README", u"/a/b.c/", u"README", u""},  // no extension: no dot rebuilt
        {u"/a/x.cue/01 A∕B.wav", u"/a/x.cue/", u"01 A∕B", u"wav"},
        {u"/Музыка/песня.mp3", u"/Музыка/", u"песня", u"mp3"},
        {u"song.mp3", u"/", u"song", u"mp3"},
    };
    // A host must exist so that appendRow has a grid.
    RecordingHost host;
    for (const Split& s : splits) {
        std::u16string folder, name, extension;
        splitRowPath(s.path, folder, name, extension);
        EXPECT_EQ(folder, s.folder);
        EXPECT_EQ(name, s.name);
        EXPECT_EQ(extension, s.extension);
        appendRow(folder.c_str(), name.c_str(), extension.c_str(), 0, false);
        // For "song.mp3" the rebuilt path starts with "/" and so differs from the input, so that
        // case is not compared.
        if (folder != u"/") {
            EXPECT_EQ(rowPath(host.grid->rowCount - 1), s.path);
        }
    }
}

}  // namespace
