// The visualiser's picture from small synthetic files read through decoding
// channels: a sine's spectrum bar, silence, the 18.7 kHz line and its label,
// the stopped and small-window pictures, and an oscilloscope of a constant.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "audio/visualisation.h"
#include "core/app_state.h"
#include "platform/bitmaps.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/text_drawing.h"
#include "tests/support/audio_fixtures.h"

namespace {

constexpr std::uint32_t Background = 0x1A1A1A;  // dark theme, window mode
constexpr std::uint32_t Grid = 0x404040;
constexpr std::uint32_t BarBottom = 0xFFF500;
constexpr std::uint32_t BarTop = 0xFF4A00;

class VisualisationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::useNullAlsa(*dir_);
        test::makeAudio(*dir_, "sine.wav", "sine=frequency=1000:duration=1:sample_rate=44100", "-ac 2");
        test::makeAudio(*dir_, "silence.wav", "anullsrc=r=44100:cl=stereo", "-t 1");
        test::makeAudio(*dir_, "dc_stereo.wav", "aevalsrc=exprs=0.5|0.5:d=1:s=44100");
        test::makeAudio(*dir_, "dc_mono.wav", "aevalsrc=exprs=-0.5:d=1:s=44100");
        // Bursts of noise, a tenth of a second on and off: tall bars that come
        // and fall back.
        test::makeAudio(*dir_, "bursts.wav", "aevalsrc=exprs=(random(0)*2-1)*lt(mod(t\\,0.2)\\,0.1):d=2:s=48000",
                        "-ac 2");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        resetAppState(appState());
        ASSERT_TRUE(startEngine(audioEngine()));
        restartEngine(audioEngine(), 0);
        initVisualSurface();
    }
    void TearDown() override {
        if (channel_) BASS_StreamFree(channel_);
        freeVisualSurface();
        stopEngine();
    }

    VisualScene playing(const char* name, int rate = 44100) {
        channel_ = createChannel(utf8ToUtf16((*dir_ / name).string()).c_str(), true, false);
        EXPECT_NE(channel_, 0u);
        // Past the file's first block, so the transform sees a steady tone.
        float skip[4096];
        BASS_ChannelGetData(channel_, skip, sizeof skip | BASS_DATA_FLOAT);
        VisualScene scene;
        scene.channel = channel_;
        scene.stopped = false;
        scene.sampleRate = rate;
        return scene;
    }
    static std::uint32_t at(int column, int row) {
        const VisualSurface& s = visualSurface();
        return s.pixels[static_cast<std::size_t>(row) * s.width + column];
    }
    // Rows of a column that hold `colour`.
    static int rowsOf(int column, std::uint32_t colour) {
        int count = 0;
        for (int row = 0; row < visualSurface().height; ++row) count += at(column, row) == colour;
        return count;
    }

    static test::TempDir* dir_;
    DWORD channel_ = 0;
    VisualLabel label_;
};

test::TempDir* VisualisationTest::dir_ = nullptr;

TEST_F(VisualisationTest, SineDrawsOneTallBarWithTheFullGradient) {
    ASSERT_TRUE(resizeVisualSurface(300, 92));
    ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualSpectrum, playing("sine.wav"), label_));
    // 1 kHz is bin 23 of 512 at 44.1 kHz: column 300 * 23 / 512 = 13.
    const int column = 300 * 23 / 512;
    EXPECT_EQ(at(column, 1), gradientEntry(BarBottom, BarTop, 2, 92));
    int tallest = 0;
    for (int c = column - 1; c <= column + 1; ++c)
        tallest = std::max(tallest, 92 - rowsOf(c, Background) - rowsOf(c, Grid));
    EXPECT_GT(tallest, 70);  // the tone is at an eighth of full scale
    // Far from the tone only the 16-bit noise floor shows, well below the tone.
    for (int c : {100, 200, 250}) EXPECT_LT(92 - rowsOf(c, Background) - rowsOf(c, Grid), tallest - 30) << c;
    // A full-height bar ends in the top colour.
    EXPECT_EQ(gradientEntry(BarBottom, BarTop, 92, 92), BarTop);
    // The 18.7 kHz line and its label just right of it.
    EXPECT_GT(rowsOf(254, Grid), 60);
    for (int c : {253, 255}) EXPECT_LE(rowsOf(c, Grid), 30) << c;
    EXPECT_EQ(label_.text, u"18.7K");
    EXPECT_EQ(label_.x, 255);
    EXPECT_EQ(label_.y, 3);
    EXPECT_EQ(label_.alignment, TA_CENTER);
    EXPECT_EQ(label_.colour, 0x787878u);
}

TEST_F(VisualisationTest, SilenceGivesOnlyBackgroundAndGrid) {
    ASSERT_TRUE(resizeVisualSurface(108, 92));
    ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualSpectrum, playing("silence.wav"), label_));
    for (int c = 0; c < 108; ++c) {
        ASSERT_EQ(rowsOf(c, Background) + rowsOf(c, Grid), 92) << c;
    }
    // The 30 grid lines: rows 92 * j / 30.
    EXPECT_EQ(at(50, 92 * 29 / 30), Grid);
    EXPECT_EQ(at(50, 1), Background);
}

// Which frames carry the frequency line and which the label.
TEST_F(VisualisationTest, FrequencyLineAndLabelFollowRateWidthAndMode) {
    struct Case {
        int width;
        int rate;
        bool stopped;
        bool barMode;
        std::u16string label;
        int labelX;
        int lineColumn;  // -1: none
    };
    const Case cases[] = {
        {300, 32000, false, false, u"16.0K", 297, -1},  // 18.7 kHz is out of reach
        {300, 44100, true, false, u"", 0, -1},          // stopped: grid only
        {300, 44100, false, true, u"", 0, -1},          // bar mode: no grid, no label
        {20, 44100, false, false, u"", 0, -1},          // too narrow
        {108, 48000, false, false, u"18.7K", 85, 84},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(resizeVisualSurface(c.width, 40));
        VisualScene scene = playing("silence.wav", c.rate);
        scene.stopped = c.stopped;
        scene.barMode = c.barMode;
        ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualSpectrum, scene, label_));
        EXPECT_EQ(label_.text, c.label) << c.width << " " << c.rate;
        if (!c.label.empty()) {
            EXPECT_EQ(label_.x, c.labelX);
        }
        int fullColumns = 0;
        for (int x = 0; x < c.width; ++x) fullColumns += rowsOf(x, Grid) == 40;
        EXPECT_EQ(fullColumns, c.lineColumn < 0 ? 0 : 1);
        if (c.lineColumn >= 0) {
            EXPECT_EQ(rowsOf(c.lineColumn, Grid), 40);
        }
        const std::uint32_t background = c.barMode ? 0x2F2F2F : Background;
        EXPECT_EQ(at(c.width / 2, 0), c.barMode ? background : Grid);
        BASS_StreamFree(channel_);
        channel_ = 0;
    }
    EXPECT_FALSE(renderVisualFrame(visualSurface(), 2, VisualScene{}, label_));
}

// A constant level draws a one-row trace across the panel; a mono stream
// steps by single samples.
TEST_F(VisualisationTest, OscilloscopeOfAConstantIsOneFlatTrace) {
    struct Case {
        const char* file;
        int row;
    };
    for (const Case& c :
         {Case{"dc_stereo.wav", 69}, Case{"dc_mono.wav", 23}}) {  // round(0.75 * 92), round(0.25 * 92)
        ASSERT_TRUE(resizeVisualSurface(108, 92));
        ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualOscilloscope, playing(c.file), label_));
        for (int x = 0; x < 108; ++x) {
            ASSERT_EQ(at(x, c.row), 0xFFFFAFu) << c.file << " column " << x;
            ASSERT_EQ(rowsOf(x, 0x2F2F2F), 91) << c.file << " column " << x;
        }
        BASS_StreamFree(channel_);
        channel_ = 0;
    }
    // Stopped: the background alone.
    ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualOscilloscope, VisualScene{}, label_));
    EXPECT_EQ(rowsOf(10, 0x2F2F2F), 92);
}

// Drawn on the frame before, a frame copies only the rows that changed and
// writes the label again only where they reach it; the picture must be the
// same as one drawn whole, and nothing may change outside the rows reported.
TEST_F(VisualisationTest, AFrameDrawnOnTheLastIsTheWholeFrameAndChangesOnlyTheRowsItReports) {
    constexpr int Width = 108;  // at 48 kHz the 18.7 kHz line and its label show
    constexpr int Height = 40;
    ASSERT_TRUE(resizeVisualSurface(Width, Height));
    VisualScene scene = playing("bursts.wav", 48000);
    ASSERT_TRUE(renderVisualFrame(visualSurface(), VisualSpectrum, scene, label_));
    ASSERT_EQ(label_.text, u"18.7K");
    AudioEngine& engine = audioEngine();
    engine.channel = channel_;
    engine.sampleRate = 48000;

    struct Picture {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, Width + 2, Height + 2);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        // As the toolkit's surfaces draw text.
        int mode = SetBkMode(dc, TRANSPARENT);
        ~Picture() {
            SelectObject(dc, previous);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        std::vector<COLORREF> pixels() const {
            std::vector<COLORREF> all;
            for (int y = 0; y < Height + 2; ++y) {
                for (int x = 0; x < Width + 2; ++x) all.push_back(GetPixel(dc, x, y));
            }
            return all;
        }
    };
    Picture drawn;
    Picture whole;
    std::vector<COLORREF> before = drawn.pixels();
    int partial = 0;
    int labelRedrawn = 0;
    for (int frame = 0; frame < 40; ++frame) {
        VisualFrameRows rows;
        ASSERT_TRUE(drawVisualFrame(drawn.dc, VisualSpectrum, &rows, frame > 0));
        // The same frame drawn whole: its pixels and the label of the scene.
        const VisualSurface& s = visualSurface();
        SetDIBitsToDevice(whole.dc, 1, 1, Width, Height, 0, 0, 0, Height, s.pixels, &s.header, DIB_RGB_COLORS);
        SetTextColor(whole.dc, label_.colour);
        const UINT align = SetTextAlign(whole.dc, label_.alignment);
        TextOutW(whole.dc, label_.x, label_.y, label_.text.c_str(), static_cast<int>(label_.text.size()));
        SetTextAlign(whole.dc, align);

        const std::vector<COLORREF> after = drawn.pixels();
        ASSERT_EQ(after, whole.pixels()) << "frame " << frame;
        for (int y = 0; y < Height + 2; ++y) {
            if (y >= rows.top && y < rows.bottom) continue;
            for (int x = 0; x < Width + 2; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * (Width + 2) + x;
                ASSERT_EQ(after[at], before[at]) << "frame " << frame << " row " << y << " is not reported";
            }
        }
        partial += rows.bottom - rows.top < Height;
        labelRedrawn += rows.top <= label_.y && rows.bottom - rows.top < Height;
        before = after;
    }
    engine.channel = 0;
    // Both kinds of frames came: some changed only part of the panel, and some
    // of those reached the label.
    EXPECT_GT(partial, 5);
    EXPECT_GT(labelRedrawn, 0);
}

}  // namespace
