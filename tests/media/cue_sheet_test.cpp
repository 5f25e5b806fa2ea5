// Cue sheet text: keywords, values, times, encodings, virtual names, and the
// audio files tracks resolve to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/app_state.h"
#include "core/file_categories.h"
#include "media/cue_listing.h"
#include "media/cue_sheet.h"
#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

// Each test starts from a reset app state with wav and flac registered as lossless and mp3 as
// lossy; record_ is reused by every load, so it always holds the sheet loaded last.
class CueSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppState(appState());
        buildFileCategories(fileCategories());
        // The flac entry lets a track whose sheet names real.wav resolve to real.flac beside it.
        for (const char16_t* extension : {u"wav", u"flac"}) addExtension(fileCategories().at(CategoryLossless), extension);
        addExtension(fileCategories().at(CategoryLossy), u"mp3");
    }
    // Writes a sheet file and loads it; the record's audio length is set.
    TrackInfo& load(const std::string& bytes, std::int32_t audioLength = 0, const std::string& name = "album.cue") {
        test::writeFile(dir_ / name, bytes);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void and this one returns a reference.
        EXPECT_TRUE(loadCueSheet(record_, path(name).c_str()));
        // Set after loading, so the durations of each file's last track end at the length the test
        // passes.
        record_.length = audioLength;
        return record_;
    }
    // Sheet paths are handed to loadCueSheet as UTF-16.
    std::u16string path(const std::string& name) const { return utf8ToUtf16((dir_ / name).string()); }

    test::TempDir dir_;
    TrackInfo record_;
};

const std::string TwoFiles =
    "REM GENRE \"Jazz\"\r\n"
    "REM DATE 1999\r\n"
    "PERFORMER \"The Band\"\r\n"
    "TITLE \"Album\"\r\n"
    "FILE \"a.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"One\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Two/Three\"\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    INDEX 00 01:00:00\r\n"
    "    INDEX 01 01:02:00\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    INDEX 01 02:00:00\r\n"
    "FILE \"b.wav\" WAVE\r\n"
    "  TRACK 04 AUDIO\r\n"
    "    TITLE \"Four\"\r\n"
    "    INDEX 01 00:10:00\r\n";

TEST_F(CueSheetTest, TimesConvertAt75FramesASecond) {
    const struct {
        const char* text;
        std::int32_t ms;
    } cases[] = {{"05:10:37", 310493}, {"00:00:74", 986}, {"00:02:00", 2000}, {"", 0}, {"99999999999:00:00", INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(cueTimeMs(c.text), c.ms) << c.text;
}

TEST_F(CueSheetTest, TracksEndAtTheNextTrackOfTheirFileOrAtTheAudioLength) {
    TrackInfo& record = load(TwoFiles, 300000);
    EXPECT_EQ(countCueFiles(record), 2);
    // Tracks are looked up by the number at the front of the name; the rest of the name is not
    // compared.
    EXPECT_EQ(cueTrackDuration(u"01 One.wav", record), 60000);       // to track 2's INDEX 00
    EXPECT_EQ(cueTrackDuration(u"02 Two.wav", record), 58000);       // no INDEX 00 after it: INDEX 01
    EXPECT_EQ(cueTrackDuration(u"03 Track 03.wav", record), 180000);  // last of its file: the audio length
    // Track 04 starts at 00:10:00 of b.wav and is the last track of its file, so it runs 300000 -
    // 10000 ms.
    EXPECT_EQ(cueTrackDuration(u"04 Four.wav", record), 290000);     // second file: the audio length
    EXPECT_EQ(cueTrackDuration(u"09 None.wav", record), 0);
    record.length = 0;
    // Track 03 would end at 0 - 120000; the duration is clamped to 0.
    EXPECT_EQ(cueTrackDuration(u"03 x.wav", record), 0);  // unknown length: never negative
}

TEST_F(CueSheetTest, ListingNamesNumbersTitlesAndSkipsMarkedTracks) {
    std::string sheet = TwoFiles;
    // Placed before TRACK 03, the REM belongs to track 02, so the listing keeps 01, 03, 04 and 07.
    sheet.insert(sheet.find("  TRACK 03"), "    REM SKIP\r\n");  // inside track 02's block
    // Appended at the end, track 07 falls under b.wav after track 04.
    sheet += "  TRACK 07 AUDIO\r\n    INDEX 01 00:20:00\r\n";
    CueListing listing = readCueListing(load(sheet, 300000));
    EXPECT_EQ(listing.albumPerformer, u"The Band");
    EXPECT_EQ(listing.extension, u"wav");
    ASSERT_EQ(listing.tracks.size(), 4u);
    EXPECT_EQ(listing.tracks[0].numberText, u"01 ");
    EXPECT_EQ(listing.tracks[0].title, u"One");
    // A track without a TITLE is listed as "Track" plus its number.
    EXPECT_EQ(listing.tracks[1].title, u"Track 03");  // 02 is skipped, 01 before it stays
    EXPECT_EQ(listing.tracks[3].title, u"Track 07");
    // Track 04 starts at 10000 and track 07 at 20000, so 04 lasts 10000 and 07 lasts 300000 -
    // 20000.
    EXPECT_EQ(listing.tracks[2].duration, 10000);  // track 04 now ends where 07 starts
    EXPECT_EQ(listing.tracks[3].duration, 280000);
    // A slash in a title becomes U+2215, so the title stays one path component. An empty extension
    // adds no dot.
    EXPECT_EQ(cueVirtualName(u"02 ", u"Two/Three", u"wav"), u"02 Two\u2215Three.wav");
    EXPECT_EQ(cueVirtualName(u"02 ", u"Two", u""), u"02 Two");
}

TEST_F(CueSheetTest, ValuesLinesAndQuotes) {
    const std::string sheet =
        "TITLE \"Open quote\r\n"      // no closing quote: to the end of the line
        "PERFORMER Plain words  \r\n"
        "\tTRACK 05 AUDIO\r\n"        // a tab is no line start
        "FILE \"x.wav\" WAVE\n"       // LF-only lines read like CR LF
        "  TRACK 01 AUDIO\n"
        "    TITLE \"Lf\"\n"
        "    INDEX 01 00:01:00\n";
    TrackInfo& record = load(sheet, 5000);
    std::string_view text = sheetBytes(record);
    // An unclosed quote takes the rest of the line without the CR, and an unquoted value keeps its
    // trailing spaces.
    EXPECT_EQ(keywordValue(text, findKeyword(text, 0, "TITLE"), "TITLE"), "Open quote");
    EXPECT_EQ(keywordValue(text, findKeyword(text, 0, "PERFORMER"), "PERFORMER"), "Plain words  ");
    CueListing listing = readCueListing(record);
    ASSERT_EQ(listing.tracks.size(), 1u);
    EXPECT_EQ(listing.tracks[0].title, u"Lf");
    // The only track listed is track 01 under x.wav, from 1000 ms to the 5000 ms audio length.
    EXPECT_EQ(listing.tracks[0].duration, 4000);
    // A keyword past its limit does not count.
    EXPECT_EQ(findKeyword(text, 0, "INDEX 01", "FILE"), std::string_view::npos);
}

TEST_F(CueSheetTest, EncodingsGiveTheSameTitles) {
    const std::string utf8 = "FILE \"a.flac\" WAVE\r\nTRACK 01 AUDIO\r\nTITLE \"春天的故事\"\r\nINDEX 01 00:00:00\r\n";
    std::u16string wide = utf8ToUtf16(utf8);
    // UTF-16LE with its byte order mark: the low byte of each unit comes first.
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : wide) {
        utf16.push_back(static_cast<char>(unit & 0xFF));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
    std::string gbk;
    ASSERT_TRUE(encodeCodePage(936, wide, gbk));

    EXPECT_EQ(readCueListing(load("\xEF\xBB\xBF" + utf8)).tracks.at(0).title, u"春天的故事");
    EXPECT_EQ(readCueListing(load(utf16)).tracks.at(0).title, u"春天的故事");
    // The GBK bytes carry no byte order mark, so they are read in the global code page, set here
    // to 936.
    appState().globalCP = 936;
    EXPECT_EQ(readCueListing(load(gbk)).tracks.at(0).title, u"春天的故事");
    // record_ still holds the GBK sheet, whose FILE names a.flac.
    EXPECT_EQ(readCueListing(record_).extension, u"flac");
}

TEST_F(CueSheetTest, AudioFilesResolveInTheSheetsFolderOrAbsoluteOrUnderAnotherExtension) {
    std::filesystem::create_directory(dir_.path() / "other");
    test::writeFile(dir_ / "other" / "abs.wav", "x");
    test::writeFile(dir_ / "abc", "x");
    test::writeFile(dir_ / "real.flac", "x");
    // An absolute path, an unquoted name with a BINARY type, a path with a backslash, and a name
    // that exists only under another extension.
    const std::string sheet = "FILE \"" + (dir_ / "other" / "abs.wav").string() + "\" WAVE\r\nTRACK 01 AUDIO\r\n" +
                              "FILE abc BINARY\r\nTRACK 02 AUDIO\r\n" +
                              "FILE \"sub\\real.wav\" WAVE\r\nTRACK 03 AUDIO\r\n" +
                              "FILE \"real.wav\" WAVE\r\nTRACK 04 AUDIO\r\n";
    TrackInfo& record = load(sheet);
    const struct {
        const char16_t* track;
        std::string expected;
        bool found;
    } cases[] = {
        {u"01", (dir_ / "other" / "abs.wav").string(), true},
        {u"02", (dir_ / "abc").string(), true},
        {u"03", (dir_ / "sub" / "real.wav").string(), false},  // backslashes are separators
        {u"04", (dir_ / "real.flac").string(), true},          // .wav only exists as .flac
    };
    for (const auto& c : cases) {
        std::u16string audio;
        // A path is returned even when no such file exists. findAudioFile reports whether one
        // exists and can rewrite the path, as in case 04.
        ASSERT_TRUE(cueTrackAudioFile(c.track, record, audio));
        EXPECT_EQ(findAudioFile(audio), c.found) << utf16ToUtf8(audio);
        if (c.found) {
            EXPECT_EQ(utf16ToUtf8(audio), c.expected);
        }
    }
    std::u16string none;
    // The sheet has no track 05.
    EXPECT_FALSE(cueTrackAudioFile(u"05", record, none));
}

TEST_F(CueSheetTest, DamagedSheetsListWhatTheyCan) {
    // The explicit length 26 keeps both NUL bytes and ends the text before the last quote.
    const std::string cases[] = {"", "TRACK", "TRACK 01", "FILE \"", "INDEX 01 ::::\r\nTRACK 01 AUDIO\r\nINDEX 01",
                                 std::string("TRACK 01\0AUDIO\r\nTITLE \"a\0b\"", 26)};
    // No result is checked; each damaged sheet only has to load, list, time and resolve without
    // crashing.
    for (const std::string& sheet : cases) {
        TrackInfo& record = load(sheet, 1000);
        CueListing listing = readCueListing(record);
        cueTrackDuration(u"01", record);
        std::u16string audio;
        cueTrackAudioFile(u"01", record, audio);
    }
    EXPECT_EQ(readCueListing(load("REM only\r\n")).tracks.size(), 0u);
    EXPECT_FALSE(loadCueSheet(record_, path("missing.cue").c_str()));
    // A FIFO with a sheet's name is no sheet: refused at once, not waited on.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.cue").c_str(), 0600), 0);
    // The FIFO's name ends in .cue, yet loadCueSheet refuses it at once.
    EXPECT_FALSE(loadCueSheet(record_, path("fifo.cue").c_str()));
}

}  // namespace
