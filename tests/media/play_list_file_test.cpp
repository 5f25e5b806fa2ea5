// PlayList.dcp: the exact bytes written, a save and load that keeps every
// row, and loads of files that are wrong, short or damaged.
#include "media/play_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "audio/audio_engine.h"
#include "core/app_state.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "tests/media/play_list_host.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;
using test::RecordingHost;

// The header every file starts with: a UTF-8 byte-order mark, the bracketed title, then NUL, CR,
// LF, which is how every line of the format ends. The s suffix keeps the embedded NUL in the
// string, where a plain literal would stop.
const std::string Header = "\xEF\xBB\xBF[Quelmor 1.0 PlayList]\0\r\n"s;

// The whole file expected for a list: the header, the element count line and the now-playing line,
// then the rows exactly as given. For example, image(0, 4, "") is the header followed by
// "#Elements: 0", NUL CR LF, "#NowPlaying: 4", NUL CR LF.
std::string image(int elements, int nowPlaying, const std::string& rows) {
    return Header + "#Elements: " + std::to_string(elements) + "\0\r\n"s + "#NowPlaying: " +
           std::to_string(nowPlaying) + "\0\r\n"s + rows;
}

// One row: the path, the duration and the play-order number each end in NUL, and the row ends in
// CR LF. For example, row("/m/b.flac", 200, -1) is 19 bytes: 10 for the path and its NUL, 4 for
// "200" and its NUL, and 5 for "-1", NUL, CR, LF.
std::string row(const std::string& path, int duration, int order) {
    return path + "\0"s + std::to_string(duration) + "\0"s + std::to_string(order) + "\0\r\n"s;
}

// Each test starts from reset application state with quietOpen set, and TearDown clears quietOpen
// so it does not carry into other suites.
class PlayListFile : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppState(appState());
        audioEngine().quietOpen = true;
    }
    void TearDown() override { audioEngine().quietOpen = false; }
    // Saves land here and loads read from here: PlayList.dcp in the temporary folder, which the
    // failed-save test sets back as the program directory when it is done.
    std::filesystem::path file() const { return folder.path() / "PlayList.dcp"; }

    // Declared before host, so the folder is built first and destroyed last.
    test::ProgramFolder folder;
    RecordingHost host;
    // The shared play-order state, which host's constructor has just reset to defaults because
    // host is built first.
    PlayOrderState& state = playOrderState();
};

// nowPlaying is written as it stands even when there are no rows. The load then empties the grid,
// including the row added after the save, and sets nowPlaying and the total back to zero.
TEST_F(PlayListFile, AnEmptyListIsTheHeaderAndTwoCounts) {
    state.nowPlaying = 4;
    ASSERT_TRUE(savePlayList());
    EXPECT_EQ(test::readFile(file()), image(0, 4, ""));
    host.addRows({{u"x.mp3", 5}});
    EXPECT_TRUE(loadPlayList(state));
    EXPECT_EQ(host.grid->rowCount, 0);
    EXPECT_EQ(state.nowPlaying, 0);
    EXPECT_EQ(state.totalDuration, 0u);
}

// Rows 3, 1 and 0 are played in that order and get the numbers 0, 1 and 2. Row 2 is never played
// and keeps -1, and the file stores these numbers. Every play fails to open, but the numbering
// still happens.
TEST_F(PlayListFile, SaveAndLoadKeepRowsOrderAndNonAsciiPaths) {
    host.addRows({{u"Музыка/песня.flac", 61000}, {u"日本/曲.mp3", 1500}, {u"notes/README", 0}});
    // The folder, title and extension are given separately. The title holds U+2215 rather than a
    // slash, so the joined path gains no extra folder level.
    appendRow(u"/music/disc.cue/", u"02 A∕B", u"wav", 3000, false);
    playRow(3, false, false);
    playRow(1, false, false);
    playRow(0, false, false);
    // Set directly after the plays. The file keeps this value, and the load keeps it too because
    // row 1 holds a played number.
    state.nowPlaying = 1;
    ASSERT_TRUE(savePlayList());
    EXPECT_EQ(test::readFile(file()),
              image(4, 1,
                    row("/music/Музыка/песня.flac", 61000, 2) + row("/music/日本/曲.mp3", 1500, 1) +
                        row("/music/notes/README", 0, -1) + row("/music/disc.cue/02 A∕B.wav", 3000, 0)));

    // A second host resets the shared play-order state and becomes the media host, so the load
    // fills its fresh grid and not the grid of host.
    RecordingHost loaded;
    ASSERT_TRUE(loadPlayList(state));
    ASSERT_EQ(loaded.grid->rowCount, 4);
    EXPECT_EQ(playListItem(1).duration, 1500);
    EXPECT_EQ(rowPath(0), u"/music/Музыка/песня.flac");
    EXPECT_EQ(rowPath(2), u"/music/notes/README");
    EXPECT_EQ(rowPath(3), u"/music/disc.cue/02 A∕B.wav");
    EXPECT_EQ(loaded.orders(), (std::vector<std::int32_t>{2, 1, -1, 0}));
    // A played row comes back in the played colour with a faded icon.
    EXPECT_EQ(loaded.colour(0), test::PlayedColour);
    // The fading shows as the icon number negated.
    EXPECT_EQ(loaded.icon(0), -test::LosslessIcon);
    EXPECT_EQ(loaded.colour(2), test::LossyColour);
    EXPECT_EQ(loaded.icon(2), test::LossyIcon);
    EXPECT_EQ(state.nowPlaying, 1);
    // Played rows 0, 1 and 3 last 61000 + 1500 + 3000 = 65500 ms. Row 2 adds 0, so the total and
    // the played time are equal.
    EXPECT_EQ(state.playedCount, 3u);
    EXPECT_EQ(state.totalDuration, 65500u);
    EXPECT_EQ(state.playedDuration, 65500u);
    EXPECT_EQ(unplayedRowCount(), 1u);
    EXPECT_GE(loaded.timeRefreshes, 1);
}

TEST_F(PlayListFile, NamesThatAreNotUtf8KeepTheirBytes) {
    // A Latin-1 folder and file name: the bytes on disk, not U+FFFD, go to the file and come back.
    appendRow(pathToUtf16("/music/\xE9t\xE9/").c_str(), pathToUtf16("\xFF").c_str(), u"mp3", 10, false);
    ASSERT_TRUE(savePlayList());
    EXPECT_EQ(test::readFile(file()), image(1, 0, row("/music/\xE9t\xE9/\xFF.mp3", 10, -1)));
    RecordingHost loaded;
    ASSERT_TRUE(loadPlayList(state));
    ASSERT_EQ(loaded.grid->rowCount, 1);
    // Turning the loaded UTF-16 path back into bytes gives the original, so pathToUtf16 and
    // utf16ToPath must undo each other even for bytes that are not UTF-8.
    EXPECT_EQ(utf16ToPath(rowPath(0)), "/music/\xE9t\xE9/\xFF.mp3");
}

// Opening a FIFO for reading normally waits for a writer, so a load that opened it that way would
// hang here. Instead the load must report no file and keep the one row already in the list.
TEST_F(PlayListFile, AFifoUnderTheNameLoadsAsMissingWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    host.addRows({{u"x.mp3", 5}});
    EXPECT_FALSE(loadPlayList(state));
    EXPECT_EQ(host.grid->rowCount, 1);
}

// Each case writes the bytes, adds one stale row and loads. A file with the wrong header returns
// false yet still empties the list, unlike a missing file. A file with the right header loads as
// many whole rows as both the count and the data allow. A nowPlaying that is negative, past the
// rows or on an unplayed row comes back as 0.
TEST_F(PlayListFile, WrongShortAndDamagedFiles) {
    const std::string two = row("/m/a.mp3", 100, 1) + row("/m/b.flac", 200, -1);
    struct Case {
        const char* name;
        std::string bytes;
        bool result;
        int rows;
        int nowPlaying;
        std::uint64_t total;
    };
    // The cuts act on the 19-byte last row. Dropping 4 bytes leaves "/m/b.flac", NUL, "200", NUL
    // and "-". Dropping 16 leaves "/m/". Dropping 2 leaves everything but CR LF, which still
    // counts as a whole row. The header-only case keeps the 25 bytes of mark and title without
    // their NUL CR LF. Unreadable numbers keep the row with duration 0.
    const Case cases[] = {
        {"no byte-order mark", image(2, 0, two).substr(3), false, 0, 0, 0},
        {"other header", "\xEF\xBB\xBF[Quelmor 2.0 PlayList]\0\r\n"s, false, 0, 0, 0},
        {"header only", Header.substr(0, 25), true, 0, 0, 0},
        {"now playing unplayed row", image(2, 1, two), true, 2, 0, 300},
        {"now playing past the rows", image(2, 7, two), true, 2, 0, 300},
        {"now playing negative", image(2, -3, two), true, 2, 0, 300},
        {"count above the rows", image(100000000, 0, two), true, 2, 0, 300},
        {"count below the rows", image(1, 0, two), true, 1, 0, 100},
        {"last row cut in its order", image(2, 0, two).substr(0, image(2, 0, two).size() - 4), true, 1, 0, 100},
        {"last row cut in its path", image(2, 0, two).substr(0, image(2, 0, two).size() - 16), true, 1, 0, 100},
        {"last row without its line end", image(2, 0, two).substr(0, image(2, 0, two).size() - 2), true, 2, 0, 300},
        {"garbage numbers", image(1, 0, "/m/c.mp3\0x\0y\0\r\n"s), true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file(), c.bytes);
        // The stale row is added after the rows left by the previous case, so only a load that
        // clears the grid reaches the expected count.
        host.addRows({{u"stale.mp3", 5}});
        EXPECT_EQ(loadPlayList(state), c.result);
        EXPECT_EQ(host.grid->rowCount, c.rows);
        EXPECT_EQ(state.nowPlaying, c.nowPlaying);
        EXPECT_EQ(state.totalDuration, c.total);
    }
}

TEST_F(PlayListFile, AMissingFileLeavesTheListAndAFailedSaveKeepsTheOldFile) {
    host.addRows({{u"a.mp3", 100}});
    // A missing file returns false and leaves the list as it was.
    EXPECT_FALSE(loadPlayList(state));
    EXPECT_EQ(host.grid->rowCount, 1);

    test::writeFile(file(), "old");
    ::chmod(file().c_str(), 0640);
    // Saving over an existing file keeps that file's permission bits, here 0640, on the file
    // written.
    ASSERT_TRUE(savePlayList());
    struct stat info{};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the permission bits stay

    test::MessageBoxRecorder boxes;
    // With the program directory pointed at a folder that does not exist, the save must fail and
    // show one system-modal error box whose text starts with the error code.
    setProgramDirectoryOverride((folder.path() / "gone/").u16string());
    EXPECT_FALSE(savePlayList());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Error occurred");
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(boxes.boxes()[0].text.rfind(u"Error code \"2\":\n", 0), 0u);
    EXPECT_EQ(boxes.boxes()[0].flags, MB_SYSTEMMODAL | MB_ICONERROR);
    // Restored so the fixture's folder is the program directory again for what follows.
    setProgramDirectoryOverride(folder.path().u16string());
}

// Saving what the file already holds leaves it alone; a changed list is
// written, and a file that could not be replaced is still reported.
TEST_F(PlayListFile, AnUnchangedListLeavesTheFileAndAChangedOneIsWritten) {
    host.addRows({{u"a.mp3", 100}, {u"b.flac", 200}});
    ASSERT_TRUE(savePlayList());
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    ASSERT_TRUE(loadPlayList(state));
    ASSERT_TRUE(savePlayList());
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // The same inode means the file was left in place rather than replaced, because the list
    // loaded from it has not changed.
    EXPECT_EQ(after.st_ino, before.st_ino);

    host.addRows({{u"c.ogg", 300}});
    ASSERT_TRUE(savePlayList());
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // Once a row is added, the inode differs: the save put a new file under the name instead of
    // writing into the old one.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(test::readFile(file()), image(3, 0,
                                            row("/music/a.mp3", 100, -1) + row("/music/b.flac", 200, -1) +
                                                row("/music/c.ogg", 300, -1)));

    if (::geteuid() == 0) return;  // the owner of everything may write anywhere
    test::MessageBoxRecorder boxes;
    ::chmod(folder.path().c_str(), 0500);
    EXPECT_FALSE(savePlayList());
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// A list whose image runs over several of the pieces it is compared in: the
// file is left alone only when it holds the image exactly, whatever part of it
// differs.
TEST_F(PlayListFile, ALongListIsRewrittenWheneverItsFileDiffersAnywhere) {
    for (int i = 0; i < 4000; ++i) {
        const std::u16string name = u"a rather long name for track number " + utf8ToUtf16(std::to_string(i)) + u".flac";
        host.addRows({{name.c_str(), i}});
    }
    ASSERT_TRUE(savePlayList());
    const std::string saved = test::readFile(file());
    // Each row is about 63 bytes: 52 for "/music/a rather long name for track number 1234.flac",
    // plus the NUL, "1234" with its NUL, and "-1" with its ending. So 4000 rows come to about
    // 250000 bytes, above the 196608 bytes of three 64 KiB pieces.
    ASSERT_GT(saved.size(), 3u * 64 * 1024);

    struct Case {
        const char* label;
        std::string held;
        bool kept;
    };
    std::string changedInside = saved;
    // Flipping the lowest bit changes one byte near 125000, in the second piece, and one at the
    // very end, in the fourth.
    changedInside[saved.size() / 2] ^= 1;
    std::string changedAtTheEnd = saved;
    changedAtTheEnd.back() ^= 1;
    // Only identical bytes keep the file. A length off by one byte in either direction, a bare
    // header or an empty file all cause a rewrite.
    const Case cases[] = {
        {"the same bytes", saved, true},
        {"a byte changed half-way", changedInside, false},
        {"the last byte changed", changedAtTheEnd, false},
        {"one byte more", saved + "x", false},
        {"one byte short", saved.substr(0, saved.size() - 1), false},
        {"the header only", saved.substr(0, 60), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        test::writeFile(file(), c.held);
        struct stat before {};
        ASSERT_EQ(::stat(file().c_str(), &before), 0);
        ASSERT_TRUE(savePlayList()) << c.label;
        struct stat after {};
        ASSERT_EQ(::stat(file().c_str(), &after), 0);
        // Whether the inode survived shows whether the file was kept or replaced.
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.label;
        // Every case ends with the file holding the saved image.
        EXPECT_EQ(test::readFile(file()), saved) << c.label;
    }
}

}  // namespace
