// The audio library on decoding channels: formats and type codes, lengths,
// exact seeking, sample data, levels, FFT, tags, modules, plug-ins, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/code_page.h"
#include "platform/directory_listing.h"
#include "platform/program_directory.h"
#include "tests/support/audio_fixtures.h"

namespace {

// Shared fixture: SetUpTestSuite renders every input once into a folder that lives for the whole
// suite. TearDownTestSuite calls BASS_PluginFree(0), which frees every plug-in, before deleting
// the folder. Plug-ins loaded by one test therefore stay loaded for the later ones, which is why
// later loads accept BASS_ERROR_ALREADY.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        const test::TempDir& d = *dir_;
        test::makeAudio(d, "pcm16.wav", "sine=frequency=441:duration=2:sample_rate=44100", "-ac 1 -c:a pcm_s16le");
        test::makeAudio(d, "float.wav", "sine=frequency=1000:duration=1:sample_rate=48000", "-ac 2 -c:a pcm_f32le");
        test::makeAudio(d, "tagged.mp3", "sine=frequency=440:duration=3", "-ac 2 -b:a 128k -id3v2_version 3 "
                        "-write_id3v1 1 -metadata title=Song -metadata artist=Singer -metadata genre=Jazz");
        test::makeAudio(d, "vorbis.ogg", "sine=frequency=440:duration=2", "-c:a libvorbis -metadata TITLE=Ogg "
                        "-metadata GENRE=Jazz");
        test::makeAudio(d, "lossless.flac", "sine=frequency=300:duration=2:sample_rate=44100", "-ac 2");
        test::makeAudio(d, "tagged.m4a", "sine=frequency=440:duration=1", "-c:a aac -metadata title=Mp4Title");
        test::writeXmModule(d / "tune.xm");
        // garbage.mp3 is 5000 'x' bytes under an audio name. truncated.mp3 keeps the first third
        // of tagged.mp3, so about one of its three seconds.
        test::writeFile(d / "garbage.mp3", std::string(5000, 'x'));
        std::string mp3 = test::readFile(d / "tagged.mp3");
        test::writeFile(d / "truncated.mp3", mp3.substr(0, mp3.size() / 3));
    }
    static void TearDownTestSuite() {
        BASS_PluginFree(0);
        delete dir_;
        dir_ = nullptr;
    }

    static std::string path(const std::string& name) { return (*dir_ / name).string(); }
    static DWORD decode(const std::string& name, DWORD flags = 0) {
        // BASS_STREAM_DECODE makes a channel that needs no initialised device. Data is pulled with
        // BASS_ChannelGetData rather than played.
        return BASS_StreamCreateFile(false, path(name).c_str(), 0, 0, BASS_STREAM_DECODE | flags);
    }
    // Requests `bytes` of 16-bit data and trims the vector to what came back: got/2 samples, or
    // none when the call returns -1 for an error or the end. For example, asking for 4096 bytes
    // when only 1000 remain gives 500 samples.
    static std::vector<std::int16_t> readSamples(DWORD channel, DWORD bytes) {
        std::vector<std::int16_t> samples(bytes / 2);
        DWORD got = BASS_ChannelGetData(channel, samples.data(), bytes);
        samples.resize(got == static_cast<DWORD>(-1) ? 0 : got / 2);
        return samples;
    }
    static HPLUGIN loadFlacPlugin() {
        // Plug-ins are loaded from the Plugins folder under the program directory. The UTF-16
        // directory is converted to UTF-8 for the narrow BASS call.
        std::string plugin = utf16ToUtf8(programDirectory()) + "Plugins/bassflac.so";
        return BASS_PluginLoad(plugin.c_str(), 0);
    }

    static test::TempDir* dir_;
};

test::TempDir* LibraryTest::dir_ = nullptr;

TEST_F(LibraryTest, BuiltInFormatsReportTheirTypeRateChannelsAndLength) {
    struct Case {
        const char* file;
        DWORD ctype;
        DWORD rate;
        DWORD chans;
        DWORD origres;
        double seconds;
    };
    // The WAV files report their stored sample size in bits as origres. The lossy formats report
    // 0.
    const Case cases[] = {
        {"pcm16.wav", BASS_CTYPE_STREAM_WAV_PCM, 44100, 1, 16, 2.0},
        {"float.wav", BASS_CTYPE_STREAM_WAV_FLOAT, 48000, 2, 32, 1.0},
        {"tagged.mp3", BASS_CTYPE_STREAM_MP3, 44100, 2, 0, 3.0},
        {"vorbis.ogg", BASS_CTYPE_STREAM_OGG, 44100, 1, 0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD channel = decode(c.file);
        ASSERT_NE(channel, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(channel, &info));
        EXPECT_EQ(info.ctype, c.ctype);
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_EQ(info.chans, c.chans);
        EXPECT_EQ(info.origres, c.origres);
        EXPECT_EQ(info.plugin, 0u);
        // The byte length must be a whole number of 16-bit frames. For example, 2 s of mono at
        // 44100 Hz is 176400 bytes, and 176400 % (1 × 2) is 0.
        double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
        EXPECT_NEAR(seconds, c.seconds, 0.06);
        EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE) % (c.chans * 2), 0u);
        EXPECT_TRUE(BASS_StreamFree(channel));
    }
}

TEST_F(LibraryTest, SeekingLandsOnTheAskedSampleOfLosslessFiles) {
    for (const char* file : {"pcm16.wav", "float.wav"}) {
        SCOPED_TRACE(file);
        DWORD straight = decode(file);
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(straight, &info);
        // The first channel reads straight up to target and then 4096 bytes. Those bytes are the
        // reference that a seek on a second channel must reproduce exactly.
        QWORD target = BASS_ChannelSeconds2Bytes(straight, 0.7312);
        std::vector<std::int16_t> skipped = readSamples(straight, static_cast<DWORD>(target));
        ASSERT_EQ(skipped.size() * 2, target);
        std::vector<std::int16_t> expected = readSamples(straight, 4096);

        DWORD seeking = decode(file);
        // Reading 1000 bytes first moves the position away from 0, so the seek has somewhere to
        // come from.
        readSamples(seeking, 1000);
        ASSERT_TRUE(BASS_ChannelSetPosition(seeking, target, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ChannelGetPosition(seeking, BASS_POS_BYTE), target);
        EXPECT_EQ(readSamples(seeking, 4096), expected);
        // A byte position past the end is refused, and the error code names the position as the
        // cause.
        EXPECT_FALSE(BASS_ChannelSetPosition(seeking, BASS_ChannelGetLength(seeking, BASS_POS_BYTE) + 4096, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
        BASS_StreamFree(straight);
        BASS_StreamFree(seeking);
    }
}

TEST_F(LibraryTest, DecodingRunsToTheEndThenReportsEndedAndLoopsWhenAsked) {
    DWORD channel = decode("pcm16.wav");
    QWORD length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    // The buffer is 10000 bytes longer than the stream, so one call drains it and returns exactly
    // the length. The next read gives -1 with BASS_ERROR_ENDED, and the level of an ended channel
    // is -1 too.
    std::vector<char> buffer(length + 10000);
    DWORD got = BASS_ChannelGetData(channel, buffer.data(), static_cast<DWORD>(buffer.size()));
    EXPECT_EQ(got, length);
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetData(channel, buffer.data(), 100), static_cast<DWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(BASS_ChannelGetLevel(channel), static_cast<DWORD>(-1));
    BASS_StreamFree(channel);

    DWORD looping = decode("pcm16.wav", BASS_SAMPLE_LOOP);
    // With BASS_SAMPLE_LOOP the same oversized request is filled completely, with the last 10000
    // bytes read again from the start, so the position ends at 10000. BASS_ChannelFlags with flags
    // 0 and mask LOOP clears the flag, and the flags it returns lack it.
    EXPECT_EQ(BASS_ChannelGetData(looping, buffer.data(), static_cast<DWORD>(buffer.size())), buffer.size());
    EXPECT_EQ(BASS_ChannelGetPosition(looping, BASS_POS_BYTE), 10000u);
    EXPECT_EQ(BASS_ChannelFlags(looping, 0, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP, 0u);
    BASS_StreamFree(looping);
}

TEST_F(LibraryTest, LevelsFloatsAndSpectrumDescribeTheSignal) {
    DWORD channel = decode("float.wav");
    // On a decoding channel the level reading consumes 20 ms of data: 48000 / 50 = 960 frames × 4
    // bytes for two 16-bit channels = 3840 bytes. Both channels carry the same sine, so the low
    // and high words are equal.
    DWORD level = BASS_ChannelGetLevel(channel);
    EXPECT_GT(level & 0xFFFF, 2000u);
    EXPECT_LE(level & 0xFFFF, 32768u);
    EXPECT_EQ(level >> 16, level & 0xFFFF);
    EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), 48000u / 50 * 4);  // 20 ms consumed

    std::vector<float> floats(256);
    // With BASS_DATA_FLOAT the length is in bytes, so 1024 bytes fill exactly the 256 floats of
    // the vector.
    EXPECT_EQ(BASS_ChannelGetData(channel, floats.data(), 1024 | BASS_DATA_FLOAT), 1024u);
    for (float v : floats) EXPECT_LE(std::fabs(v), 1.0f);

    std::vector<float> bins(1024, -1.0f);
    // A 1024-point FFT writes 512 magnitudes, so bins[600] keeps its -1 fill. A 1 kHz tone at 48
    // kHz peaks near bin 1000 × 1024 / 48000 ≈ 21.3, so bin 21 or 22 passes.
    EXPECT_EQ(BASS_ChannelGetData(channel, bins.data(), BASS_DATA_FFT1024), 1024u * 4);
    int peak = 0;
    for (int i = 1; i < 512; ++i) peak = bins[i] > bins[peak] ? i : peak;
    EXPECT_NEAR(peak, 1000.0 * 1024 / 48000, 1.0);  // bin of 1 kHz
    EXPECT_EQ(bins[600], -1.0f);                     // only 512 values written
    BASS_StreamFree(channel);
}

// The level's low word is the loudest sample of the even (left) channels,
// its high word that of the odd (right) ones; mono is both.
TEST_F(LibraryTest, LevelsKeepTheSidesApartInEveryLayout) {
    struct Case {
        const char* name;
        const char* amplitudes;  // one per channel
        double left;
        double right;
    } cases[] = {
        {"mono.wav", "0.5*sin(2*PI*441*t)", 0.5, 0.5},
        {"sides.wav", "0.8*sin(2*PI*441*t)|0.2*sin(2*PI*441*t)", 0.8, 0.2},
        {"three.wav", "0.3*sin(2*PI*441*t)|0.6*sin(2*PI*441*t)|0.9*sin(2*PI*441*t)", 0.9, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::makeAudio(*dir_, c.name, std::string("aevalsrc=") + c.amplitudes + ":s=44100:d=0.5", "-c:a pcm_s16le");
        const DWORD channel = decode(c.name);
        ASSERT_NE(channel, 0u);
        const DWORD level = BASS_ChannelGetLevel(channel);
        EXPECT_NEAR((level & 0xFFFF) / 32767.0, c.left, 0.02);
        EXPECT_NEAR((level >> 16) / 32767.0, c.right, 0.02);
        BASS_StreamFree(channel);
    }
}

TEST_F(LibraryTest, TagBlocksComeInTheFormsTheReadersParse) {
    DWORD mp3 = decode("tagged.mp3");
    // BASS_TAG_ID3 returns the 128-byte ID3v1 block: "TAG" and then the title field, so bytes 3 to
    // 6 read "Song".
    const char* id3v1 = BASS_ChannelGetTags(mp3, BASS_TAG_ID3);
    ASSERT_NE(id3v1, nullptr);
    EXPECT_EQ(std::string(id3v1, 3), "TAG");
    EXPECT_EQ(std::string(id3v1 + 3, 4), "Song");
    const char* id3v2 = BASS_ChannelGetTags(mp3, BASS_TAG_ID3V2);
    ASSERT_NE(id3v2, nullptr);
    EXPECT_EQ(std::string(id3v2, 3), "ID3");
    // Asking for a tag type the file lacks returns null and sets BASS_ERROR_NOTAVAIL.
    EXPECT_EQ(BASS_ChannelGetTags(mp3, BASS_TAG_OGG), nullptr);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    BASS_StreamFree(mp3);

    // Ogg comments arrive as NUL-terminated strings one after another, ended by an empty string.
    // listHas walks them, compares case-insensitively and treats a null list as empty.
    auto listHas = [](const char* list, const std::string& item) {
        for (const char* at = list; at && *at; at += std::strlen(at) + 1) {
            if (strcasecmp(at, item.c_str()) == 0) return true;
        }
        return false;
    };
    DWORD ogg = decode("vorbis.ogg");
    EXPECT_TRUE(listHas(BASS_ChannelGetTags(ogg, BASS_TAG_OGG), "GENRE=Jazz"));
    BASS_StreamFree(ogg);
}

TEST_F(LibraryTest, ModulesLoadThroughTheMusicCall) {
    // BASS_MUSIC_PRESCAN has the whole module scanned at load time so that its byte length is
    // known. A nonzero level below shows the module renders sound.
    DWORD music = BASS_MusicLoad(false, path("tune.xm").c_str(), 0, 0, BASS_MUSIC_DECODE | BASS_MUSIC_PRESCAN, 44100);
    ASSERT_NE(music, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(music, &info);
    EXPECT_EQ(info.ctype, BASS_CTYPE_MUSIC_XM);
    EXPECT_EQ(info.chans, 2u);
    double seconds = BASS_ChannelBytes2Seconds(music, BASS_ChannelGetLength(music, BASS_POS_BYTE));
    EXPECT_NEAR(seconds, 7.68, 0.1);
    EXPECT_GT(BASS_ChannelGetLevel(music) & 0xFFFF, 0u);
    QWORD target = BASS_ChannelSeconds2Bytes(music, 3.0);
    EXPECT_TRUE(BASS_ChannelSetPosition(music, target, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(music, BASS_POS_BYTE), target);
    EXPECT_TRUE(BASS_MusicFree(music));
    // A module is not a stream, and a stream file is not a module.
    EXPECT_EQ(decode("tune.xm"), 0u);
    EXPECT_EQ(BASS_MusicLoad(false, path("pcm16.wav").c_str(), 0, 0, BASS_MUSIC_DECODE, 0), 0u);
}

TEST_F(LibraryTest, FlacNeedsItsPlugInAndReportsIt) {
    // Before its plug-in is loaded, FLAC is an unknown format and fails with BASS_ERROR_FILEFORM
    // rather than a file-open error.
    EXPECT_EQ(decode("lossless.flac"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    HPLUGIN plugin = loadFlacPlugin();
    ASSERT_NE(plugin, 0u) << BASS_ErrorGetCode();
    const BASS_PLUGININFO* info = BASS_PluginGetInfo(plugin);
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->formatc, 1u);
    EXPECT_STREQ(info->formats[0].name, "FLAC");
    // The first form carries every form's patterns (FLAC in Ogg too): the
    // player reads only that one.
    EXPECT_STREQ(info->formats[0].exts, "*.flac;*.fla;*.oga");
    if (info->formatc > 1) {
        EXPECT_STREQ(info->formats[1].exts, "*.oga");
    }
    EXPECT_EQ(loadFlacPlugin(), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    DWORD flac = decode("lossless.flac");
    ASSERT_NE(flac, 0u);
    BASS_CHANNELINFO channelInfo{};
    BASS_ChannelGetInfo(flac, &channelInfo);
    EXPECT_EQ(channelInfo.ctype, BASS_CTYPE_STREAM_FLAC);
    // info.plugin holds the handle of the plug-in that decoded the stream. It was 0 for the
    // built-in formats in the first test.
    EXPECT_EQ(channelInfo.plugin, plugin);
    EXPECT_EQ(channelInfo.origres, 16u);
    QWORD target = BASS_ChannelSeconds2Bytes(flac, 1.25);
    EXPECT_TRUE(BASS_ChannelSetPosition(flac, target, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(flac, BASS_POS_BYTE), target);
    // Freeing the plug-in frees its streams.
    EXPECT_TRUE(BASS_PluginFree(plugin));
    EXPECT_EQ(BASS_ChannelIsActive(flac), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_PluginGetInfo(plugin), nullptr);
}

TEST_F(LibraryTest, EveryPlugInListsAllItsExtensionsInItsFirstForm) {
    struct Case {
        const char* plugin;
        const char* firstForm;
    };
    const Case cases[] = {
        {"bass_aac.so", "*.aac;*.adts;*.m4a;*.m4b;*.mp4"},
        {"bass_ac3.so", "*.ac3;*.eac3;*.dts"},
        {"bassopus.so", "*.opus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        HPLUGIN plugin = BASS_PluginLoad((utf16ToUtf8(programDirectory()) + "Plugins/" + c.plugin).c_str(), 0);
        ASSERT_NE(plugin, 0u) << BASS_ErrorGetCode();
        const BASS_PLUGININFO* info = BASS_PluginGetInfo(plugin);
        ASSERT_NE(info, nullptr);
        // Only formats[0].exts is compared, since per the comment in the FLAC test that is the one
        // entry the player reads.
        EXPECT_STREQ(info->formats[0].exts, c.firstForm);
        EXPECT_TRUE(BASS_PluginFree(plugin));
    }
}

TEST_F(LibraryTest, TagBlocksHandedOutSurviveAChainedOggLink) {
    // Two Vorbis streams one after the other in one file: the comments change
    // at the link while a reader may still hold the first block.
    const test::TempDir& d = *dir_;
    test::makeAudio(d, "first.ogg", "sine=frequency=440:duration=1", "-c:a libvorbis -metadata TITLE=First");
    test::makeAudio(d, "second.ogg", "sine=frequency=440:duration=1", "-c:a libvorbis -metadata TITLE=Second");
    test::writeFile(d / "chained.ogg", test::readFile(d / "first.ogg") + test::readFile(d / "second.ogg"));
    DWORD channel = decode("chained.ogg");
    ASSERT_NE(channel, 0u);
    const char* before = BASS_ChannelGetTags(channel, BASS_TAG_OGG);
    ASSERT_NE(before, nullptr);
    // The first block's text is copied before decoding crosses the link, so it can be compared
    // once the second stream's comments have arrived.
    std::string first(before, strlen(before));
    std::vector<char> buffer(1 << 16);
    // Decodes until -1, which takes the channel through both streams to the end.
    while (BASS_ChannelGetData(channel, buffer.data(), static_cast<DWORD>(buffer.size())) != static_cast<DWORD>(-1)) {
    }
    // The pointer handed out before the link must still hold the first stream's comments. Freeing
    // or overwriting that block when the second stream's comments arrive would fail this check.
    EXPECT_EQ(std::string(before), first);  // still readable, still the old comments
    const char* after = BASS_ChannelGetTags(channel, BASS_TAG_OGG);
    ASSERT_NE(after, nullptr);
    bool second = false;
    for (const char* at = after; *at; at += std::strlen(at) + 1) second = second || strcasecmp(at, "TITLE=Second") == 0;
    EXPECT_TRUE(second);
    BASS_StreamFree(channel);
}

TEST_F(LibraryTest, FilesWhoseHeaderGivesNoLengthGetAnEstimateAndTheirTrueLayer) {
    const test::TempDir& d = *dir_;
    // -write_xing 0 leaves out the header that states the frame count, so the length has to be
    // estimated from the file.
    test::makeAudio(d, "noxing.mp3", "sine=frequency=440:duration=4", "-ac 2 -c:a libmp3lame -b:a 128k -write_xing 0");
    test::makeAudio(d, "layer2.mp2", "sine=frequency=440:duration=4", "-ac 2 -c:a mp2 -b:a 192k");
    test::makeAudio(d, "raw.aac", "sine=frequency=440:duration=4", "-ac 2 -c:a aac -b:a 128k");
    test::makeAudio(d, "dolby.ac3", "sine=frequency=440:duration=4:sample_rate=48000", "-ac 2 -c:a ac3");
    std::string wav = test::readFile(d / "pcm16.wav");  // 2 s; the data chunk claims 4 GB
    // The four bytes after "data" are the chunk's size field. With a 0.001 s tolerance on 2.0 s,
    // the length must come from the bytes the file really holds, not from that field.
    wav.replace(wav.find("data") + 4, 4, "\xff\xff\xff\xff");
    test::writeFile(d / "badsize.wav", wav);
    // These plug-ins stay loaded for the rest of the suite.
    for (const char* plugin : {"bass_aac.so", "bass_ac3.so"}) {
        ASSERT_NE(BASS_PluginLoad((utf16ToUtf8(programDirectory()) + "Plugins/" + plugin).c_str(), 0), 0u);
    }
    struct Case {
        const char* file;
        DWORD ctype;
        double seconds;
        double tolerance;
    };
    const Case cases[] = {
        {"badsize.wav", BASS_CTYPE_STREAM_WAV_PCM, 2.0, 0.001},
        {"noxing.mp3", BASS_CTYPE_STREAM_MP3, 4.0, 0.1},
        {"layer2.mp2", BASS_CTYPE_STREAM_MP2, 4.0, 0.1},
        {"dolby.ac3", BASS_CTYPE_STREAM_AC3, 4.0, 0.1},
        {"raw.aac", BASS_CTYPE_STREAM_AAC, 4.0, 0.6},  // variable frame sizes: a rough estimate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD channel = decode(c.file);
        ASSERT_NE(channel, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(channel, &info);
        EXPECT_EQ(info.ctype, c.ctype);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE)), c.seconds,
                    c.tolerance);
        BASS_StreamFree(channel);
    }
}

// The frame offset, within `span` of `near`, at which `piece` best matches
// `whole`, and the relative error of that match.
struct Match {
    long offset = 0;
    double error = 1e300;
};

// For each offset in [-span, span] this sums squared differences between piece and the same number
// of frames of whole starting at near + offset, and divides by the piece's energy. The energy
// starts at 1, so silence never divides by zero. Offsets whose window runs off either end are
// skipped. The inner loop stops once the sum exceeds the best error so far scaled by energy.
// Because the comparison is strict, ties keep the earliest offset. With span 3000, 6001 offsets
// are tried.
Match bestMatch(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& piece, long near, long span,
                long channels) {
    Match best;
    long frames = static_cast<long>(piece.size()) / channels;
    double energy = 1;
    for (std::int16_t s : piece) energy += static_cast<double>(s) * s;
    for (long offset = -span; offset <= span; ++offset) {
        long start = near + offset;
        if (start < 0 || (start + frames) * channels > static_cast<long>(whole.size())) continue;
        double error = 0;
        for (long i = 0; i < frames * channels && error < best.error * energy; ++i) {
            double d = whole[static_cast<std::size_t>(start * channels + i)] - piece[static_cast<std::size_t>(i)];
            error += d * d;
        }
        if (error / energy < best.error) best = {offset, error / energy};
    }
    return best;
}

TEST_F(LibraryTest, SeekingLandsOnTheAskedSampleOfEveryFormat) {
    const test::TempDir& d = *dir_;
    // A sweep: every stretch differs, so a misplaced read cannot match.
    const std::string sweep44 = "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.4*sin(2*PI*(500+200*t)*t):s=44100:d=4";
    const std::string sweep48 = "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.4*sin(2*PI*(500+200*t)*t):s=48000:d=4";
    test::makeAudio(d, "seek-noxing.mp3", sweep44, "-c:a libmp3lame -b:a 128k -write_xing 0");
    test::makeAudio(d, "seek-xing.mp3", sweep44, "-c:a libmp3lame -b:a 128k");
    test::makeAudio(d, "seek-layer2.mp2", sweep44, "-c:a mp2 -b:a 192k");
    test::makeAudio(d, "seek-raw.aac", sweep44, "-c:a aac -b:a 128k");
    test::makeAudio(d, "seek-voice.opus", sweep48, "-c:a libopus");
    test::makeAudio(d, "seek-media.wma", sweep44, "-c:a wmav2 -b:a 128k");
    test::makeAudio(d, "seek-dolby.ac3", sweep48, "-c:a ac3");
    test::makeAudio(d, "seek-movie.m4a", sweep44, "-c:a aac -b:a 128k");
    test::makeAudio(d, "seek-vorbis.ogg", sweep44, "-c:a libvorbis");
    test::makeAudio(d, "seek-lossless.flac", sweep44, "");
    {
        // Junk between two frames: the frame walk stops there and the demuxer resyncs.
        std::string mp3 = test::readFile(d / "seek-noxing.mp3");
        // Inserts 3000 'x' bytes one third of the way in, which is very likely to land inside a
        // frame or between frames of the stream.
        mp3.insert(mp3.size() / 3, std::string(3000, 'x'));
        test::writeFile(d / "seek-junk.mp3", mp3);
    }
    for (const char* plugin : {"bass_aac.so", "bass_ac3.so", "bassopus.so", "basswma.so", "bassflac.so"}) {
        HPLUGIN loaded = BASS_PluginLoad((utf16ToUtf8(programDirectory()) + "Plugins/" + plugin).c_str(), 0);
        // A plug-in already loaded by an earlier test gives BASS_ERROR_ALREADY, which counts as
        // loaded.
        ASSERT_TRUE(loaded || BASS_ErrorGetCode() == BASS_ERROR_ALREADY) << plugin;
    }
    struct Case {
        const char* file;
        double tolerance;  // relative squared error a lossy decoder may add after a seek
    };
    // FLAC's tolerance of 0 demands a bit-exact match after every seek; the lossy decoders may
    // differ by a relative squared error of 1e-3.
    const Case cases[] = {
        {"seek-noxing.mp3", 1e-3}, {"seek-xing.mp3", 1e-3}, {"seek-junk.mp3", 1e-3}, {"seek-layer2.mp2", 1e-3}, {"seek-raw.aac", 1e-3},
        {"seek-voice.opus", 1e-3}, {"seek-media.wma", 1e-3}, {"seek-dolby.ac3", 1e-3}, {"seek-movie.m4a", 1e-3}, {"seek-vorbis.ogg", 1e-3}, {"seek-lossless.flac", 0},
    };
    // 2048 stereo frames of 16-bit samples.
    constexpr DWORD PieceBytes = 2048 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD channel = decode(c.file);
        ASSERT_NE(channel, 0u) << BASS_ErrorGetCode();
        // 5 s × 48000 × 4 bytes covers the 4 s files at either rate. At least 3 s of stereo at
        // 44100 Hz must decode for the later seeks to have data to compare.
        std::vector<std::int16_t> whole = readSamples(channel, 5 * 48000 * 4);
        ASSERT_GT(whole.size(), 3u * 44100 * 2);
        // Near the start (inside the first frames and any decoder delay), at
        // a frame edge of each codec's common sizes, in the middle, and backwards.
        for (double at : {0.0, 0.003, 0.02, 1152.0 / 44100, 1.0, 2.5, 0.5}) {
            SCOPED_TRACE(at);
            QWORD target = BASS_ChannelSeconds2Bytes(channel, at);
            if (!BASS_ChannelSetPosition(channel, target, BASS_POS_BYTE)) {
                ADD_FAILURE() << "seek failed: " << BASS_ErrorGetCode();
                continue;
            }
            EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), target);
            std::vector<std::int16_t> piece = readSamples(channel, PieceBytes);
            ASSERT_EQ(piece.size() * 2, PieceBytes);
            // target / 4 turns bytes into stereo 16-bit frames. An offset of 0 means the audio
            // after the seek is exactly the audio at the requested frame of the straight decode,
            // searching ±3000 frames around it.
            Match match = bestMatch(whole, piece, static_cast<long>(target / 4), 3000, 2);
            EXPECT_EQ(match.offset, 0);
            EXPECT_LE(match.error, c.tolerance);
        }
        BASS_StreamFree(channel);
    }
}

TEST_F(LibraryTest, BadFilesFailOrPlayWhatCanBeDecoded) {
    EXPECT_EQ(decode("missing.mp3"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(decode("garbage.mp3"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_MusicLoad(false, path("garbage.mp3").c_str(), 0, 0, BASS_MUSIC_DECODE, 0), 0u);

    DWORD truncated = decode("truncated.mp3");
    ASSERT_NE(truncated, 0u);
    std::vector<char> buffer(1 << 20);
    DWORD total = 0;
    DWORD got = 0;
    while ((got = BASS_ChannelGetData(truncated, buffer.data(), static_cast<DWORD>(buffer.size()))) != static_cast<DWORD>(-1)) {
        total += got;
    }
    // 44100 × 4 / 2 = 88200 bytes is half a second of stereo 16-bit at 44100 Hz, a floor well
    // under the second the truncated file holds.
    EXPECT_GT(total, 44100u * 4 / 2);  // about a second of the three decodes
    BASS_StreamFree(truncated);

    // Stale and placeholder handles fail harmlessly.
    for (DWORD handle : {0u, 1u, 0xDEADu}) {
        EXPECT_FALSE(BASS_ChannelPlay(handle, false));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), static_cast<QWORD>(-1));
        EXPECT_EQ(BASS_ChannelBytes2Seconds(handle, 100), -1.0);
        EXPECT_FALSE(BASS_StreamFree(handle));
    }
    // A FIFO named like a track is no file to play: refused at once, where
    // opening it would wait for a program to write to it.
    ASSERT_EQ(::mkfifo(path("fifo.mp3").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("fifo.xm").c_str(), 0600), 0);
    EXPECT_EQ(decode("fifo.mp3"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_MusicLoad(false, path("fifo.xm").c_str(), 0, 0, BASS_MUSIC_DECODE, 0), 0u);

    // A playing channel needs an initialised device.
    EXPECT_EQ(BASS_StreamCreateFile(false, path("pcm16.wav").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// Names in an old archive or on a Latin-1 disk are not UTF-8: the folder is
// listed, entered, and its file opened and decoded by the name the listing gave.
TEST_F(LibraryTest, NamesThatAreNotUtf8AreListedEnteredAndPlayed) {
    test::TempDir parent;
    std::filesystem::create_directory(parent / "\xE9t\xE9");
    std::filesystem::copy_file(path("pcm16.wav"), parent / "\xE9t\xE9" / "\xFF.wav");
    std::filesystem::copy_file(path("tune.xm"), parent / "\xE9t\xE9" / "\xFFm.xm");

    auto names = [](const std::u16string& folder) {
        std::vector<FolderEntry> entries;
        DirectoryListing listing;
        EXPECT_TRUE(listing.open(folder));
        for (FolderEntry entry; listing.next(entry);)
            if (entry.name != u"." && entry.name != u"..") entries.push_back(entry);
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
        return entries;
    };
    const std::u16string top = pathToUtf16(parent.path().string()) + u"/";
    const auto folders = names(top);
    ASSERT_EQ(folders.size(), 1u);
    // The listing hands back the non-UTF-8 bytes in the library's UTF-16 form for them. Entering
    // the folder and opening its files by exactly these names only works if the conversion back
    // yields the original bytes.
    EXPECT_EQ(folders[0].name, u"\xDCE9t\xDCE9");
    EXPECT_TRUE(folders[0].directory);

    const std::u16string inside = top + folders[0].name + u"/";
    const auto files = names(inside);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, u"\xDCFF.wav");
    for (const FolderEntry& file : files) {
        const std::u16string full = inside + file.name;
        // Modules open through BASS_MusicLoad and everything else as a stream. BASS_UNICODE makes
        // both calls take the char16_t path.
        const DWORD channel = file.name.ends_with(u".xm")
                                  ? BASS_MusicLoad(false, full.c_str(), 0, 0, BASS_MUSIC_DECODE | BASS_UNICODE, 0)
                                  : BASS_StreamCreateFile(false, full.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
        ASSERT_NE(channel, 0u) << utf16ToPath(full);
        // 4096 bytes requested gives 2048 16-bit samples, so both files decode at least that much.
        EXPECT_EQ(readSamples(channel, 4096).size(), 2048u);
        if (file.name.ends_with(u".xm")) BASS_MusicFree(channel);
        else BASS_StreamFree(channel);
    }
}

TEST_F(LibraryTest, WidePathsAndVersion) {
    std::u16string wide = utf8ToUtf16(path("pcm16.wav"));
    DWORD channel = BASS_StreamCreateFile(false, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
    EXPECT_NE(channel, 0u);
    BASS_StreamFree(channel);
    // Only the upper 16 bits of the version are compared.
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
}

}  // namespace
