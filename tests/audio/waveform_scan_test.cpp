// The waveform overview of generated files scanned on the "No sound" device:
// block sizes, a loud half and a silent half in the levels and the picture,
// the trailing-silence end with isSkipSilence, and tracks switched while a
// scan runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "audio/waveform_scan.h"
#include "core/app_state.h"
#include "platform/code_page.h"
#include "tests/support/audio_fixtures.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t Block20Ms = 3528;  // 44.1 kHz stereo 16-bit

class WaveformScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        // Two seconds of sound, then two of digital silence; and the reverse.
        test::makeAudio(*dir_, "fades.wav",
                        "aevalsrc=exprs=if(lt(t\\,2)\\,0.9*sin(2*PI*440*t)\\,0):d=4:s=44100", "-ac 2");
        test::makeAudio(*dir_, "late.wav",
                        "aevalsrc=exprs=if(lt(t\\,2)\\,0\\,0.9*sin(2*PI*440*t)):d=4:s=44100", "-ac 2");
        test::makeAudio(*dir_, "long_loud.wav", "sine=frequency=440:duration=20:sample_rate=44100", "-ac 2");
        test::makeAudio(*dir_, "long_silent.wav", "anullsrc=r=44100:cl=stereo", "-t 20");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        resetAppState(appState());
        appState().OSDView = 2;
        ASSERT_TRUE(startEngine(audioEngine()));
        restartEngine(audioEngine(), 0);  // "No sound"
        resizeWaveform(200, 41);
    }
    void TearDown() override {
        freeWaveform();
        closeChannel();
        stopEngine();
        setNowPlayingPath(u"");
        audioEngine().scanComplete = false;
    }

    static std::u16string path(const char* name) { return utf8ToUtf16((*dir_ / name).string()); }
    static void open(const char* name) {
        const std::u16string p = path(name);
        setNowPlayingPath(p.c_str());
        ASSERT_TRUE(openTrack(p.c_str(), false, false));
    }
    static bool scan(bool skipSilence = false) {
        WaveformScanRequest request;
        request.viewShown = true;
        request.skipSilence = skipSilence;
        return startWaveformScan(request);
    }
    static bool waitForScan() {
        const auto until = Clock::now() + 90s;
        while (audioEngine().scanThreadSlot != WorkerSlotFree) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Non-black pixels of a column of the overview.
    static int litPixels(int column) {
        const WaveformStore& s = waveformStore();
        int lit = 0;
        for (std::uint32_t row = 0; row < s.height; ++row) lit += s.bits[row * s.stride + column] != 0;
        return lit;
    }

    static test::TempDir* dir_;
};

test::TempDir* WaveformScanTest::dir_ = nullptr;

TEST(WaveformBlocks, SizesFollowTheTrackLength) {
    struct Case {
        std::uint64_t length;
        std::uint32_t blockSize;
        std::uint32_t blocks;
    };
    const Case cases[] = {
        {31'752'000, 13'055, 2432},   // 3 minutes
        {1'764'000, Block20Ms, 500},  // 10 seconds
        {0, Block20Ms, 0},
        {2432ull * 400 + 2431, 400, 2432},  // whole-number division would give 2438
    };
    for (const Case& c : cases) {
        std::uint32_t size = 0;
        std::uint32_t blocks = 0;
        waveformBlocks(c.length, c.length == 2432ull * 400 + 2431 ? 320 : Block20Ms, size, blocks);
        EXPECT_EQ(size, c.blockSize) << c.length;
        EXPECT_EQ(blocks, c.blocks) << c.length;
    }
}

TEST_F(WaveformScanTest, LoudHalfAndSilentHalfInLevelsAndPicture) {
    open("fades.wav");
    ASSERT_TRUE(scan());
    ASSERT_TRUE(waitForScan());
    EXPECT_TRUE(audioEngine().scanComplete);
    const WaveformStore& s = waveformStore();
    EXPECT_EQ(s.blockSize, Block20Ms);
    EXPECT_EQ(s.blocks, 200u);
    EXPECT_GE(audioEngine().levelCount, 199u);
    for (int i = 5; i < 95; ++i) {
        EXPECT_GT(s.levelHistory[i][0], 15000) << i;
        EXPECT_GT(s.levelHistory[i][1], 15000) << i;
    }
    for (int i = 105; i < 195; ++i) EXPECT_EQ(s.levelHistory[i][0], 0) << i;
    // One block a column: loud columns (0.9 spread over two channels, about
    // 0.64) fill about 13 of the 20 rows above and below the centre, silent
    // ones stay black.
    EXPECT_EQ(s.stride, 200u);
    for (int column : {10, 50, 90}) EXPECT_GE(litPixels(column), 24) << column;
    for (int column : {110, 150, 190}) EXPECT_EQ(litPixels(column), 0) << column;
    // The trailing silence starts with the first silent block.
    EXPECT_GE(s.silenceStart, 2 * 176'400);
    EXPECT_LE(s.silenceStart, 2 * 176'400 + 2 * Block20Ms);
    // A complete overview is not scanned again.
    EXPECT_TRUE(scan());
    EXPECT_EQ(audioEngine().scanThreadSlot, WorkerSlotFree);
}

TEST_F(WaveformScanTest, PictureIsRedrawnForANewSizeWithPaddedRows) {
    open("fades.wav");
    ASSERT_TRUE(scan());
    ASSERT_TRUE(waitForScan());
    // 501 columns: 2.5 a block, interpolated; rows padded to 504 bytes.
    resizeWaveform(501, 21);
    const WaveformStore& s = waveformStore();
    EXPECT_EQ(s.stride, 504u);
    for (int column : {20, 101, 230}) EXPECT_GE(litPixels(column), 12) << column;
    for (int column : {260, 400, 500}) EXPECT_EQ(litPixels(column), 0) << column;
}

TEST_F(WaveformScanTest, SilenceBeforeSoundSetsNoEnd) {
    open("late.wav");
    ASSERT_TRUE(scan());
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(waveformStore().silenceStart, -1);
}

TEST_F(WaveformScanTest, SkipSilenceEndsTheTrackWhereItsSilenceBegins) {
    open("fades.wav");
    ASSERT_TRUE(scan(true));
    ASSERT_TRUE(waitForScan());
    const auto started = Clock::now();
    startPlayback();
    const auto until = started + 6s;
    while (playbackStatus() != 2 && Clock::now() < until) std::this_thread::sleep_for(20ms);
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    EXPECT_EQ(playbackStatus(), 2);
    EXPECT_LT(played, 3500);  // the whole file lasts 4 s
    EXPECT_GE(played, 1500);
}

TEST_F(WaveformScanTest, SwitchingTracksDuringAScanLeavesTheLastTracksOverview) {
    for (int i = 0; i < 12; ++i) {
        open(i % 2 ? "long_silent.wav" : "long_loud.wav");
        // openTrack stopped the previous scan, which did not complete.
        EXPECT_FALSE(audioEngine().scanComplete);
        EXPECT_EQ(audioEngine().scanThreadSlot, WorkerSlotFree);
        scan();
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * i));
    }
    ASSERT_TRUE(waitForScan());
    EXPECT_TRUE(audioEngine().scanComplete);
    // The last track is silent: nothing of the loud one stays in the picture.
    for (int column = 0; column < 200; ++column) ASSERT_EQ(litPixels(column), 0) << column;
    EXPECT_EQ(audioEngine().levelCount, 1000u);
}

}  // namespace
