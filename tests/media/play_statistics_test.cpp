// Play statistics: entries and intervals by a clock the test moves, the
// Scrobbler.dcp bytes, damaged files, and the texts of the statistics table.
#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "media/play_statistics.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "tests/support/program_folder.h"

namespace {

using namespace std::string_literals;

// Test clock in ticks of 100 ns: advanceMs multiplies by 10000, so 1000 ms moves it by 10,000,000.
// The statistics code reads it through fakeClock, and SetUp resets it before each test.
std::int64_t fakeNow = 0;
std::int64_t fakeClock() {
    return fakeNow;
}
void advanceMs(std::int64_t milliseconds) {
    fakeNow += milliseconds * 10000;
}

// A null text leaves that TrackInfo field as constructed, because fill skips it, which lets a test
// play an untagged track.
struct Track {
    const char16_t* title;
    const char16_t* artist;
    const char16_t* album;
    const char16_t* genre;
    const char16_t* year;
    std::int32_t length;
};

void fill(TrackInfo& record, const Track& track) {
    auto set = [](TextBuffer& field, const char16_t* text) {
        if (text) field.assign(text);
    };
    set(record.title, track.title);
    set(record.artist, track.artist);
    set(record.album, track.album);
    set(record.genre, track.genre);
    set(record.year, track.year);
    record.length = track.length;
}

class PlayStatisticsTest : public ::testing::Test {
protected:
    // The clock is installed and started at a large value before any play, so the one-hour step
    // back in PausesAndClockChangesAddNothing (36,000,000,000 ticks) still stays above zero.
    void SetUp() override {
        resetAppState(appState());
        setStatisticsClock(fakeClock);
        fakeNow = 130000000000000000;
    }
    void TearDown() override {
        // Passing nullptr hands timing back from fakeClock, so no later test reads this test's
        // time.
        setStatisticsClock(nullptr);
        clearStatistics(log_);
    }
    // Begin track, start, listen, close, end: one whole play.
    void play(const Track& track, std::int64_t milliseconds) {
        TrackInfo record;
        fill(record, track);
        beginTrack(log_, record);
        startInterval(log_);
        advanceMs(milliseconds);
        closeInterval(log_);
        endTrack(log_);
    }
    // at() goes through the entries' pointers, so the reference stays tied to the entry that log_
    // owns.
    StatEntry& entry(int index) { return *log_.entries.at(index); }

    StatLog log_;
};

const Track Song{u"Song", u"Singer", u"Album", u"Pop", u"1999", 200000};

TEST_F(PlayStatisticsTest, TracksAreMatchedByLengthAndTags) {
    play(Song, 1000);
    play(Song, 2500);
    ASSERT_EQ(log_.entries.count, 1);
    EXPECT_EQ(entry(0).listened, 3500u);

    play({u"Song", u"Singer", u"Album", u"Pop", u"1999", 201000}, 10);  // another edit
    play({nullptr, nullptr, nullptr, nullptr, nullptr, 200000}, 20);    // untagged, same length
    play({u"Song", u"Singer", u"Album", nullptr, u"", 200000}, 30);     // genre and year unknown
    play({u"Song", u"Singer", u"Album", u"Rock", u"1999", 200000}, 40);
    play({u"song", u"Singer", u"Album", u"Pop", u"1999", 200000}, 50);  // ordinal, not ignoring case
    ASSERT_EQ(log_.entries.count, 4);
    // 3550 = 3500 + 20 + 30: the untagged play and the one with an unknown genre and year join
    // entry 0 at the same length. The other edit, "Rock" and "song" make entries 1 to 3.
    EXPECT_EQ(entry(0).listened, 3550u);
    EXPECT_EQ(entry(1).length, 201000);
    EXPECT_EQ(entry(2).genre.view(), u"Rock");
    EXPECT_EQ(entry(3).title.view(), u"song");
    EXPECT_EQ(entry(0).year.view(), u"1999");
    EXPECT_EQ(entry(0).artist.view(), u"Singer");
}

TEST_F(PlayStatisticsTest, PausesAndClockChangesAddNothing) {
    TrackInfo record;
    fill(record, Song);
    beginTrack(log_, record);
    startInterval(log_);
    advanceMs(4000);
    closeInterval(log_);  // pause
    advanceMs(600000);
    startInterval(log_);  // resume
    advanceMs(1000);
    closeInterval(log_);  // pause again, then stop while paused
    advanceMs(60000);
    // Closing an interval that is already closed adds nothing, so the 60000 ms after the second
    // pause is not counted. The listened time is 4000 + 1000.
    closeInterval(log_);
    endTrack(log_);
    EXPECT_EQ(entry(0).listened, 5000u);

    beginTrack(log_, record);
    startInterval(log_);
    advanceMs(-3600000);  // the clock is set back an hour
    // A negative interval is not subtracted. The track stays current and timing stays on.
    closeInterval(log_);
    EXPECT_EQ(entry(0).listened, 5000u);
    EXPECT_EQ(log_.current, &entry(0));
    EXPECT_TRUE(log_.timing);

    endTrack(log_);
    appState().isScrobblerEnabled = false;
    beginTrack(log_, record);
    startInterval(log_);
    advanceMs(1000);
    closeInterval(log_);
    // With the scrobbler off, startInterval does not start timing, so nothing is added.
    EXPECT_FALSE(log_.timing);
    EXPECT_EQ(entry(0).listened, 5000u);
}

TEST_F(PlayStatisticsTest, FileBytesAndRoundTrip) {
    // The header is 26 bytes (a 3-byte mark plus a 23-character tag), then NUL and CRLF. Every
    // line ends this way.
    const std::string header = "\xEF\xBB\xBF[Quelmor 1.0 Scrobbler]\0\r\n"s;
    EXPECT_EQ(encodeStatistics(log_), header + "#Elements: 0\0\r\n"s);

    play({u"Песня", u"Singer", nullptr, u"Pop", nullptr, 200000}, 650000);
    play({u"Two", nullptr, nullptr, nullptr, nullptr, 0}, 255);
    // Each row holds artist, title, album, genre and year, then the length in decimal and the
    // listened milliseconds in hex: 650000 = 0x9EB10 and 255 = 0xFF. Missing tags stay empty
    // between zeros, and titles are UTF-8.
    std::string expected = header + "#Elements: 2\0\r\n"s +
                           "Singer\0\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F\0\0Pop\0\0"
                           "200000\0"
                           "9EB10\0\r\n"s +
                           "\0Two\0\0\0\0"
                           "0\0"
                           "FF\0\r\n"s;
    std::string bytes = encodeStatistics(log_);
    EXPECT_EQ(bytes, expected);

    test::ProgramFolder folder;
    ASSERT_TRUE(saveStatistics(log_));
    EXPECT_EQ(test::readFile(folder.path() / "Scrobbler.dcp"), expected);
    StatLog loaded;
    ASSERT_TRUE(loadStatistics(loaded));
    EXPECT_EQ(encodeStatistics(loaded), expected);
    EXPECT_EQ(loaded.entries.at(0)->title.view(), u"Песня");
    EXPECT_EQ(loaded.entries.at(0)->listened, 650000u);
    EXPECT_EQ(loaded.entries.at(1)->length, 0);
}

TEST_F(PlayStatisticsTest, DamagedFilesKeepTheReadableRows) {
    play(Song, 1000);
    play({u"B", u"b", u"b", u"b", u"b", 5}, 7);
    play({u"C", u"c", u"c", u"c", u"c", 6}, 8);
    const std::string whole = encodeStatistics(log_);
    std::string lfOnly = whole;
    // Erasing one byte at each "\r\n" drops the CR and keeps the LF.
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    std::string bigCount = whole;
    // The 12 replaced characters are exactly "#Elements: 3".
    bigCount.replace(bigCount.find("#Elements: 3"), 12, "#Elements: 2000000000");
    std::string smallCount = whole;
    smallCount.replace(smallCount.find("#Elements: 3"), 12, "#Elements: 1");

    // Worked cuts: dropping 6 bytes removes "6\0" "8\0" and "\r\n" of row C, so that row is left
    // out. 35 bytes is the 29-byte header line plus "#Eleme". 26 bytes is the header without its
    // NUL and CRLF. Losing the 3-byte mark or one letter of the tag makes the file invalid.
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        int rows;
    } cases[] = {
        {"whole", whole, true, 3},
        {"last row cut", whole.substr(0, whole.size() - 6), true, 2},
        {"cut inside the count", whole.substr(0, 35), true, 0},
        {"count larger than the rows", bigCount, true, 3},
        {"count smaller than the rows", smallCount, true, 1},
        {"line feeds only", lfOnly, true, 3},
        {"header only", whole.substr(0, 26), true, 0},
        {"no mark", whole.substr(3), false, 0},
        {"wrong header", "\xEF\xBB\xBF[Quelmor 1.0 Scrobblex]" + whole.substr(26), false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatLog loaded;
        // This stray entry must be gone after every decode, whether it fails or not, since each
        // case expects exactly c.rows.
        loaded.entries.appendNew();  // a load replaces what was there
        EXPECT_EQ(decodeStatistics(loaded, c.bytes), c.valid);
        ASSERT_EQ(loaded.entries.count, c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(loaded.entries.at(0)->title.view(), u"Song");
            EXPECT_EQ(loaded.entries.at(0)->length, 200000);
        }
        if (c.rows == 3) {
            // Row 2 is track C, played for 8 ms.
            EXPECT_EQ(loaded.entries.at(2)->listened, 8u);
        }
    }
}

TEST_F(PlayStatisticsTest, MissingFileLeavesTheLogAndUnwritableFolderReports) {
    test::ProgramFolder folder;
    play(Song, 1000);
    // A missing file returns false and leaves the played entry in place.
    EXPECT_FALSE(loadStatistics(log_));
    EXPECT_EQ(log_.entries.count, 1);

    test::MessageBoxRecorder boxes;
    // A nonexistent folder makes saving fail. The test expects one system-modal error box whose
    // text starts with code 2, and the log kept.
    setProgramDirectoryOverride(utf8ToUtf16((folder.path() / "gone").string() + "/"));
    EXPECT_FALSE(saveStatistics(log_));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Error occurred");
    EXPECT_EQ(boxes.boxes()[0].text.rfind(u"Error code \"2\":\n", 0), 0u);
    EXPECT_EQ(boxes.boxes()[0].flags, MB_SYSTEMMODAL | MB_ICONERROR);
    EXPECT_EQ(log_.entries.count, 1);
}

TEST_F(PlayStatisticsTest, TableTexts) {
    play({u"T", u"A", u"L", u"G", u"Y", 200000}, 650000);
    play({u"Long", nullptr, nullptr, nullptr, nullptr, 1000}, 7384000);
    play({u"Zero", nullptr, nullptr, nullptr, nullptr, 0}, 65000);
    auto rows = statisticsRows(log_);
    ASSERT_EQ(rows.size(), 3u);
    // Artist comes before title. 650000 ms shows as 10:50. The last column is listened divided by
    // length, truncated: 650000 / 200000 = 3.
    EXPECT_EQ(rows[0], (StatRowTexts{u"A", u"T", u"L", u"G", u"Y", u"10:50", u"3"}));
    // 7384000 ms is 2 h 3 min 4 s, and 7384000 / 1000 = 7384.
    EXPECT_EQ(rows[1][5], u"2:03:04");
    EXPECT_EQ(rows[1][6], u"7384");
    EXPECT_EQ(rows[2][5], u"01:05");
    // A zero length gives "0" rather than dividing by it. Under an hour, minutes are two digits
    // (01:05).
    EXPECT_EQ(rows[2][6], u"0");
    // One ms below an hour stays in minutes, and exactly an hour gains the hour field.
    EXPECT_EQ(formatListened(3599999), u"59:59");
    EXPECT_EQ(formatListened(3600000), u"1:00:00");
}

}  // namespace
