// The header route for tags and lengths must give what the decoder gives:
// a table of generated files, each read both ways.
#include <gtest/gtest.h>

#include <string>

#include "audio/engine.h"
#include "audio/fast_probe.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"

namespace {

// The seven metadata arguments shared by most tagged cases, so that both routes must read the same
// title, artist, album, genre, year, track and comment.
const std::string Tags =
    "-metadata title=Song -metadata artist=Singer -metadata album=Record -metadata genre=Jazz "
    "-metadata date=1999 -metadata track=7 -metadata comment=Note";

// One generated file: the output name, the generator's source filter and the encoder arguments
// used to make it.
struct Case {
    const char* name;
    const char* source;
    std::string arguments;
    bool headersTell;  // the header route alone gives the length
};

// The three entries with headersTell false are the two MP3s written with -write_xing 0 and the
// 32-bit float WAV. For these, probeFromHeaders must return false, yet fastProbe must still match
// the decoder.
const Case Cases[] = {
    {"cbr_v23.mp3", "sine=frequency=440:duration=2.3", "-c:a libmp3lame -b:a 128k -id3v2_version 3 " + Tags,
     true},
    {"vbr_xing_v24.mp3", "sine=frequency=440:duration=3.1", "-c:a libmp3lame -q:a 4 -id3v2_version 4 " + Tags,
     true},
    {"vbr_no_header.mp3", "sine=frequency=440:duration=1.7", "-c:a libmp3lame -q:a 4 -write_xing 0 " + Tags,
     false},
    {"cbr_no_header.mp3", "sine=frequency=440:duration=1.7", "-c:a libmp3lame -b:a 96k -write_xing 0", false},
    {"id3v1_only.mp3", "sine=frequency=440:duration=1.2", "-c:a libmp3lame -b:a 64k -id3v2_version 0", true},
    {"both_tags.mp3", "sine=frequency=440:duration=1.2",
     "-c:a libmp3lame -b:a 64k -write_id3v1 1 -metadata title=Both -metadata genre=Rock", true},
    {"mono_22k.mp3", "sine=frequency=440:duration=2.5:sample_rate=22050",
     "-c:a libmp3lame -ac 1 -q:a 6 " + Tags, true},
    {"tagged.flac", "sine=frequency=440:duration=2.2",
     "-c:a flac " + Tags + " -metadata CUESHEET=\"FILE x WAVE\"", true},
    {"tagged.ogg", "sine=frequency=440:duration=1.9", "-c:a libvorbis " + Tags, true},
    {"stereo.wav", "sine=frequency=440:duration=1.3", "-ac 2 -c:a pcm_s16le", true},
    {"mono_8bit.wav", "sine=frequency=440:duration=0.77:sample_rate=11025", "-ac 1 -c:a pcm_u8", true},
    {"float.wav", "sine=frequency=440:duration=0.5", "-c:a pcm_f32le", false},
};

// Compares every field in both records, with the decoder's value as the expectation. A null
// sheetText counts as an empty string, so a null on one side and "" on the other compare equal.
void expectSameRecord(const TrackInfo& decoder, const TrackInfo& fast) {
    EXPECT_EQ(fast.title.view(), decoder.title.view());
    EXPECT_EQ(fast.artist.view(), decoder.artist.view());
    EXPECT_EQ(fast.album.view(), decoder.album.view());
    EXPECT_EQ(fast.year.view(), decoder.year.view());
    EXPECT_EQ(fast.genre.view(), decoder.genre.view());
    EXPECT_EQ(fast.comment.view(), decoder.comment.view());
    EXPECT_EQ(fast.trackNumber.view(), decoder.trackNumber.view());
    EXPECT_EQ(fast.length, decoder.length);
    EXPECT_EQ(fast.sourcePath.view(), decoder.sourcePath.view());
    EXPECT_EQ(fast.sheetBytes, decoder.sheetBytes);
    EXPECT_EQ(std::string(fast.sheetText ? fast.sheetText : ""),
              std::string(decoder.sheetText ? decoder.sheetText : ""));
}

// A 128-byte ID3v1 block appended to a file.
void appendId3v1(const std::filesystem::path& path) {
    // The layout is "TAG" and then fixed-width fields padded with NULs: 3 + 30 + 30 + 30 + 4 + 28,
    // then a zero byte, the track byte and the genre byte, which makes 128 bytes. The zero byte
    // before the track is the ID3v1.1 marker for a track number.
    std::string block = "TAG";
    auto field = [&](const std::string& text, std::size_t width) {
        block += text;
        // Each text must fit its width. A longer text would make width - text.size() wrap around
        // as an unsigned value.
        block.append(width - text.size(), '\0');
    };
    field("Song", 30);
    field("Singer", 30);
    field("Record", 30);
    field("1999", 4);
    field("Note", 28);
    block.push_back('\0');
    block.push_back(7);  // track
    block.push_back(8);  // Jazz
    // The block goes after the audio, so it forms the file's last 128 bytes.
    test::writeFile(path, test::readFile(path) + block);
}

// An APEv2 tag (items and footer, no header) appended to a file.
void appendApeTag(const std::filesystem::path& path, const std::string& key, const std::string& value) {
    // Writes v as four little-endian bytes, the byte order APEv2 uses for its integers.
    auto le32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string items;
    // One item: the value length, item flags 0, the key, a terminating NUL, and then the value.
    le32(items, static_cast<std::uint32_t>(value.size()));
    le32(items, 0);
    items += key;
    items.push_back('\0');
    items += value;
    // The footer is "APETAGEX" (8 bytes), then version 2000, tag size, item count 1, flags 0 and 8
    // reserved bytes, which makes 32 bytes.
    std::string footer = "APETAGEX";
    le32(footer, 2000);
    // The tag size counts the items plus the 32-byte footer. It has no header to count.
    le32(footer, static_cast<std::uint32_t>(items.size() + 32));
    le32(footer, 1);
    le32(footer, 0);
    footer.append(8, '\0');
    test::writeFile(path, test::readFile(path) + items + footer);
}

class FastProbeTest : public ::testing::Test {
protected:
    // The files are built once for the whole suite. The length test below adds its own files to
    // the same directory.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        for (const Case& c : Cases) test::makeAudio(*dir_, c.name, c.source, c.arguments);
        // This file was encoded with -id3v2_version 0, so the appended block is its only tag.
        appendId3v1(*dir_ / "id3v1_only.mp3");
        // The file carries an ID3v2 title "Id3" at its front and, once the tag is appended, an APE
        // title at its end.
        test::makeAudio(*dir_, "ape.mp3", "sine=frequency=440:duration=1",
                        "-c:a libmp3lame -b:a 64k -metadata title=Id3");
        appendApeTag(*dir_ / "ape.mp3", "Title", "From APE");
        // Three unreadable inputs: 5000 'x' bytes under an MP3 name, and the first 30 bytes of a
        // real FLAC file. The third, missing.mp3, is never created.
        test::writeFile(*dir_ / "text.mp3", std::string(5000, 'x'));
        test::writeFile(*dir_ / "cut.flac", test::readFile(*dir_ / "tagged.flac").substr(0, 30));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Every test starts from a reset application state with a running engine. The ASSERT ends the
    // test if the engine fails to start.
    void SetUp() override {
        resetAppState(appState());
        ASSERT_TRUE(startEngine(audioEngine()));
    }
    void TearDown() override { stopEngine(); }
    // The probe functions take UTF-16 paths, so the temporary path is converted from UTF-8.
    static std::u16string path(const char* name) { return utf8ToUtf16((*dir_ / name).string()); }

    static test::TempDir* dir_;
};

test::TempDir* FastProbeTest::dir_ = nullptr;

// For each file: the decoder probe must succeed, the header route's result must equal headersTell,
// and fastProbe must succeed and match the decoder. Where the headers tell, the header record must
// match the decoder as well.
TEST_F(FastProbeTest, AgreesWithTheDecoder) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        TrackInfo decoder;
        ASSERT_TRUE(probeTags(path(c.name).c_str(), decoder));
        TrackInfo headers;
        EXPECT_EQ(probeFromHeaders(path(c.name).c_str(), headers), c.headersTell);
        TrackInfo fast;
        ASSERT_TRUE(fastProbe(path(c.name).c_str(), fast));
        expectSameRecord(decoder, fast);
        if (c.headersTell) expectSameRecord(decoder, headers);
        // Without a frame count the decoder knows no length (0); the
        // header route then has nothing better to agree with.
        if (c.headersTell) {
            // Lengths are in milliseconds. The shortest case with headersTell true lasts 0.77 s
            // (770 ms), so 400 is below every one of them.
            EXPECT_GT(fast.length, 400);
        }
    }
}

TEST_F(FastProbeTest, TagBlocksAndDamagedFiles) {
    TrackInfo ape;
    // Both routes must report the APE title, not the ID3v2 title.
    ASSERT_TRUE(probeFromHeaders(path("ape.mp3").c_str(), ape));
    EXPECT_EQ(ape.title.view(), u"From APE");
    TrackInfo decoder;
    ASSERT_TRUE(probeTags(path("ape.mp3").c_str(), decoder));
    expectSameRecord(decoder, ape);

    TrackInfo v1;
    ASSERT_TRUE(fastProbe(path("id3v1_only.mp3").c_str(), v1));
    EXPECT_EQ(v1.title.view(), u"Song");
    EXPECT_EQ(v1.genre.view(), u"Jazz");
    EXPECT_EQ(v1.trackNumber.view(), u"7");

    // For each unreadable or absent file, the header route must refuse it, and fastProbe must
    // succeed or fail exactly as the decoder does.
    for (const char* name : {"text.mp3", "cut.flac", "missing.mp3"}) {
        SCOPED_TRACE(name);
        TrackInfo record;
        EXPECT_FALSE(probeFromHeaders(path(name).c_str(), record));
        EXPECT_EQ(fastProbe(path(name).c_str(), record), probeTags(path(name).c_str(), record));
    }
}

}  // namespace

namespace {

// An encoder spends few bits on a quiet start: without a VBR header the first
// frame's bit rate says nothing about the rest. A constant bit rate keeps the
// first frame's measure.
TEST_F(FastProbeTest, AVariableBitRateWithoutAHeaderIsMeasuredByItsFrames) {
    // Silence for the first 2 s, then noise until 8 s, at 44100 Hz. The commas are escaped for the
    // filter parser.
    const char* const QuietThenNoise = "aevalsrc=if(lt(t\\,2)\\,0\\,random(0)-0.5):d=8:s=44100";
    struct Length {
        const char* name;
        std::string arguments;
    } const lengths[] = {
        {"quiet_vbr.mp3", "-c:a libmp3lame -q:a 4 -write_xing 0"},
        {"quiet_cbr.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0"},
        {"quiet_vbr_tagged.mp3", "-c:a libmp3lame -q:a 4 -write_xing 0 -write_id3v1 1 -metadata title=End"},
    };
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.name);
        test::makeAudio(*dir_, l.name, QuietThenNoise, l.arguments);
        TrackInfo record;
        ASSERT_TRUE(fastProbe(path(l.name).c_str(), record));
        // The source lasts 8 s, so the length must fall within 150 ms of 8000 ms, with or without
        // an ID3v1 tag at the end.
        EXPECT_NEAR(record.length, 8000, 150);
    }
}

}  // namespace
