// Stream information: format names, the bitrate's rounding, ICY headers, and
// the cells written for real files on the "No sound" device.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"

namespace {

// Records each cell by its (row, column), where the last write wins, and keeps the room given to
// the status row. top starts at 4 so that a test can see whether a refresh moves it.
struct RecordedList : TrackInfoList {
    std::map<std::pair<int, int>, std::u16string> cells;
    int statusRoom = 0;
    int repaints = 0;
    int top = 4;
    int tagRecords = 0;
    void setInfoCell(int row, int column, const std::u16string& text, int room) override {
        cells[{row, column}] = text;
        if (row == InfoStatusRow) statusRoom = room;
    }
    void repaintInfoList() override { ++repaints; }
    int infoTopRow() override { return top; }
    void setInfoTopRow(int row) override { top = row; }
    void tagsRead(const TrackInfo&) override { ++tagRecords; }
    // Uses operator[], so a cell never written reads as an empty string.
    std::u16string at(int row, int column = 1) { return cells[{row, column}]; }
};

// Keeps only the last rows shown.
struct RecordedView : EngineEvents {
    std::array<std::u16string, 6> rows;
    void showTrackRows(const std::array<std::u16string, 6>& shown) override { rows = shown; }
};

// The same unknown code gives "Unknown" for a live channel and "Audio Codec" otherwise. Code 0
// also gives "Audio Codec".
TEST(StreamInformation, FormatNamesByTypeCode) {
    const struct {
        DWORD code;
        bool live;
        const char16_t* name;
    } cases[] = {
        {0x10005, true, u"MPEG layer 3"},
        {0x10002, false, u"OGG Vorbis"},
        {0x50001, true, u"Integer PCM WAVE"},
        {0x10900, true, u"FLAC"},
        {0x20003, true, u"FastTracker 2"},
        {0x20103, true, u"MO3 (FastTracker 2)"},
        {0x20100, true, u"MO3 (Generic MOD (Unknown Music))"},
        {0x12345, true, u"Unknown"},
        {0x12345, false, u"Audio Codec"},
        {0, false, u"Audio Codec"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(streamFormatName(c.code, 0, c.live), c.name) << std::hex << c.code;
    }
}

// The expected values treat the size as bytes: 128 * 125 * 10 bytes over 10 s gives 128 kbit/s,
// and adding a half gives 128.5.
TEST(StreamInformation, BitrateAddsAHalfThenRoundsHalvesToEven) {
    EXPECT_EQ(fileBitrate(3850000, 240.0), 129);    // 128.33 + 0.5
    EXPECT_EQ(fileBitrate(128 * 125 * 10, 10.0), 128);  // 128.5 rounds to the even 128
    EXPECT_EQ(fileBitrate(129 * 125 * 10, 10.0), 130);  // 129.5 rounds to the even 130
    // A zero length and an all-ones size both give 0.
    EXPECT_EQ(fileBitrate(1000, 0.0), 0);              // no length: no division by zero
    EXPECT_EQ(fileBitrate(static_cast<QWORD>(-1), 10.0), 0);
}

TEST(StreamInformation, IcyHeadersGiveBitrateAndGenre) {
    std::u16string genre;
    // The headers are NUL-separated strings ending in an empty one. The blank and the plus before
    // 128 must still parse as 128.
    const char headers[] = "ICY 200 OK\0icy-genre:Jazz Radio\0icy-br: +128\0\0";
    EXPECT_EQ(icyBitrate(headers, &genre), 128);
    EXPECT_EQ(genre, u"Jazz Radio");
    genre.clear();
    EXPECT_EQ(icyBitrate("icy-name:x\0\0", &genre), 0);  // no "icy-br:"
    EXPECT_TRUE(genre.empty());
    EXPECT_EQ(icyBitrate(nullptr, &genre), 0);
}

// The mono WAV, the tagged MP3 and the XM module are made once. Each test opens a file and then
// calls refreshTrackInfo to fill the cells.
class StreamInformationFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        test::makeAudio(*dir_, "mono.wav", "sine=frequency=440:duration=2:sample_rate=44100", "-ac 1 -c:a pcm_s16le");
        test::makeAudio(*dir_, "song.mp3", "sine=frequency=440:duration=4", "-ac 2 -b:a 128k -metadata title=Song");
        test::writeXmModule(*dir_ / "tune.xm");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        resetAppState(appState());
        appState().OSDView = 2;
        setEngineEvents(&view_);
        setTrackInfoList(&list_);
        ASSERT_TRUE(startEngine(audioEngine()));
    }
    void TearDown() override {
        closeChannel();
        stopEngine();
        setTrackInfoList(nullptr);
        setEngineEvents(nullptr);
    }
    static std::u16string path(const std::string& name) { return utf8ToUtf16((*dir_ / name).string()); }

    RecordedView view_;
    RecordedList list_;
    static test::TempDir* dir_;
};

test::TempDir* StreamInformationFiles::dir_ = nullptr;

// For the bitrate, 44100 Hz × 16 bits × 1 channel gives 705600 bit/s, which is 705.6 kbit/s.
TEST_F(StreamInformationFiles, MonoWaveShowsRateResolutionAndOneChannel) {
    ASSERT_TRUE(openTrack(path("mono.wav").c_str(), false, true));
    refreshTrackInfo(audioEngine());
    EXPECT_EQ(list_.at(InfoFormatRow), u"Integer PCM WAVE");
    EXPECT_EQ(list_.at(InfoRateRow), u"44100 Hz (16 bit)");
    EXPECT_EQ(list_.at(InfoChannelsRow), u"1 Channel");
    EXPECT_EQ(list_.at(InfoBitrateRow), u"706 kbit/s");  // 705.6 + 0.5
    EXPECT_EQ(list_.at(InfoStatusRow), u"");
    EXPECT_EQ(list_.statusRoom, StatusCellRoom);
    EXPECT_EQ(audioEngine().sampleRate, 44100);
    EXPECT_EQ(list_.tagRecords, 1);
    // 4 is RecordedList's starting value, so the refresh must not have called setInfoTopRow with
    // another row.
    EXPECT_EQ(list_.top, 4);  // the top row is kept
}

TEST_F(StreamInformationFiles, ModuleHasNoBitrateAndNothingOpenShowsPlaceholders) {
    ASSERT_TRUE(openTrack(path("tune.xm").c_str(), false, true));
    refreshTrackInfo(audioEngine());
    EXPECT_EQ(list_.at(InfoFormatRow), u"FastTracker 2");
    EXPECT_EQ(list_.at(InfoBitrateRow), u"0 kbit/s");
    EXPECT_EQ(list_.at(InfoChannelsRow), u"2 Channels");

    // After the channel is closed, a refresh shows placeholder rows and the generic format name.
    closeChannel();
    refreshTrackInfo(audioEngine());
    EXPECT_EQ(view_.rows[0], u"标题.№");
    EXPECT_EQ(list_.at(InfoFormatRow), u"Audio Codec");
    EXPECT_EQ(list_.tagRecords, 1);  // placeholders are no track for the statistics
}

TEST_F(StreamInformationFiles, Mp3ShowsItsTagsAndLayer3) {
    ASSERT_TRUE(openTrack(path("song.mp3").c_str(), false, true));
    refreshTrackInfo(audioEngine());
    EXPECT_EQ(view_.rows[0], u"Song");
    EXPECT_EQ(list_.at(InfoFormatRow), u"MPEG layer 3");
    int kbits = std::stoi(utf16ToUtf8(list_.at(InfoBitrateRow)));
    // The file was encoded at 128 kbit/s. The check accepts any value from 125 to 133.
    EXPECT_NEAR(kbits, 129, 4);
}

}  // namespace
