/*
 * Draws a spectrum or an oscilloscope of the playing channel into one shared 32-bit bottom-up
 * pixel block and copies it to a device context. initVisualSurface sets up the bitmap header, and
 * resizeVisualSurface allocates the pixel, sample and bar-colour buffers for a size.
 * drawVisualFrame builds a scene from the engine and settings and renders it through
 * renderVisualFrame with a palette chosen by theme. It then sends only the rows that differ from
 * the previous frame, widening the copy to redraw the frequency label where it overlaps them.
 */
#include "audio/visualisation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/heap.h"
#include "platform/audio/bass.h"
#include "platform/device_context.h"
#include "platform/text_drawing.h"

namespace {

// Packs 0x00RRGGBB, the layout of a 32-bit BI_RGB pixel, whose low byte is blue.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// Swaps red and blue for a COLORREF: rgb(255, 74, 0), 0xFF4A00, becomes 0x004AFF.
COLORREF colourRef(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

enum class Shade { Dark, Mid, Light };

// Ids 1100 and 1101 are Mid, anything above them Light and anything below Dark.
Shade shadeOf(std::uint32_t themeId) {
    if (themeId > 1101) return Shade::Light;
    if (themeId >= 1100) return Shade::Mid;
    return Shade::Dark;
}

struct Palette {
    std::uint32_t background;
    std::uint32_t grid;
    std::uint32_t barBottom;
    std::uint32_t barTop;
    std::uint32_t label;
    std::uint32_t scopeBackground;
    std::uint32_t scopeEarlier;
    std::uint32_t scopeLast;
};

// Only the Mid bar colours depend on the seek setting, and only the Dark background depends on bar
// mode.
Palette paletteFor(const VisualScene& scene) {
    switch (shadeOf(scene.themeId)) {
        case Shade::Light:
            return {rgb(255, 255, 255), rgb(221, 221, 221), rgb(199, 234, 255), rgb(38, 91, 148),
                    rgb(171, 171, 171), rgb(255, 255, 255), rgb(193, 187, 136), rgb(120, 114, 63)};
        case Shade::Mid: {
            const bool plainSeek = !scene.seekGraphical;
            return {rgb(38, 38, 38),
                    rgb(64, 64, 64),
                    plainSeek ? rgb(30, 255, 0) : rgb(255, 245, 0),
                    plainSeek ? rgb(255, 26, 0) : rgb(255, 74, 0),
                    rgb(120, 120, 120),
                    rgb(0, 0, 0),
                    rgb(129, 129, 88),
                    rgb(255, 255, 175)};
        }
        case Shade::Dark:
        default:
            return {scene.barMode ? rgb(47, 47, 47) : rgb(26, 26, 26),
                    rgb(64, 64, 64),
                    rgb(255, 245, 0),
                    rgb(255, 74, 0),
                    rgb(120, 120, 120),
                    rgb(47, 47, 47),
                    rgb(129, 129, 88),
                    rgb(255, 255, 175)};
    }
}

void fillAll(VisualSurface& s, std::uint32_t colour) {
    std::fill(s.pixels, s.pixels + static_cast<std::size_t>(s.width) * s.height, colour);
}

// No bounds check: callers keep column below width and row below height. Row 0 is the bottom row
// of the bitmap.
std::uint32_t& pixelAt(VisualSurface& s, int column, int row) {
    return s.pixels[static_cast<std::size_t>(row) * s.width + column];
}

// 0 on failure, so the loops over channels do nothing.
int channelCount(DWORD channel) {
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info)) return 0;
    return static_cast<int>(info.chans);
}

// Recomputes only when the two colours differ from the cached ones or a free or resize dropped the
// cache. Row r gets step r + 1 of height, so the top row is exactly end and the bottom row is one
// step past start.
void refreshBarColours(VisualSurface& s, std::uint32_t start, std::uint32_t end) {
    if (s.barColoursValid && s.barStart == start && s.barEnd == end) return;
    for (int row = 0; row < s.height; ++row) s.barColours[row] = gradientEntry(start, end, row + 1, s.height);
    s.barStart = start;
    s.barEnd = end;
    s.barColoursValid = true;
}

void renderSpectrum(VisualSurface& s, const VisualScene& scene, const Palette& palette, VisualLabel& label) {
    const int w = s.width;
    const int h = s.height;
    fillAll(s, palette.background);
    int lineX = -1;
    int halfRate = 1;
    if (!scene.barMode) {
        // Thirty lines at rows h * j / 30; j = 0 is the bottom row.
        for (int j = 0; j < 30; ++j) {
            const int row = h * j / 30;
            std::fill_n(&pixelAt(s, 0, row), w, palette.grid);
        }
        if (w > 20 && !scene.stopped) {
            // The max with 1 keeps a zero sample rate from dividing by zero.
            halfRate = std::max(scene.sampleRate / 2, 1);
            // The column of 18.7 kHz, rounded: width 200 at 44100 Hz gives (3740000 + 11025) /
            // 22050 = 170. At 32000 Hz it gives 234, capped at 200 = w, so no line is drawn and
            // the label shows the half rate instead.
            const auto x = (static_cast<std::int64_t>(w) * 18700 + halfRate / 2) / halfRate;
            lineX = static_cast<int>(std::min<std::int64_t>(x, w));
            if (lineX < w) {
                for (int row = 0; row < h; ++row) pixelAt(s, lineX, row) = palette.grid;
            }
        }
    }

    if (!scene.stopped) {
        refreshBarColours(s, palette.barBottom, palette.barTop);
        const int channels = channelCount(scene.channel);
        float magnitudes[1024];
        // Every channel's bars land on the same columns, as do neighbouring
        // bins on a narrow panel; each column shows the tallest, drawn once.
        // A bar's height grows with its magnitude, so the tallest is the
        // height of the largest magnitude: one logarithm a column.
        float loudest[512] = {};  // 0: no bar (log10 of 0, or NaN)
        // A failed fetch ends the passes; bins from passes already done stay.
        for (int c = 0; c < channels; ++c) {
            if (BASS_ChannelGetData(scene.channel, magnitudes, BASS_DATA_FFT1024) == static_cast<DWORD>(-1))
                break;
            for (int i = 0; i < 512; ++i) {
                if (magnitudes[i] > loudest[i]) loudest[i] = magnitudes[i];
            }
        }
        for (int i = 0; i < 512;) {
            // Neighbouring bins that share a column are merged by their max. At width 128 each
            // column takes four bins; above 512 columns some columns get none.
            const int column = w * i / 512;
            float v = loudest[i];
            for (++i; i < 512 && w * i / 512 == column; ++i) v = std::max(v, loudest[i]);
            // Also rejects NaN, since any comparison with NaN is false.
            if (!(v > 0.0f)) continue;
            // Height is (1 + 0.15667 × log10 v) × h. With h = 100, v = 1 fills the panel, v = 0.01
            // gives 69 rows, and below about 4e-7 the bar is clamped to 0.
            const double scaled = (1.0 + 10.0 * std::log10(v) * 2.35 / 150.0) * h;
            const int barHeight = static_cast<int>(std::clamp<double>(std::round(scaled), 0.0, h));
            for (int row = 0; row < barHeight; ++row) pixelAt(s, column, row) = s.barColours[row];
        }
    }

    label = VisualLabel{};
    // No label in bar mode, when stopped, or on a panel of 20 columns or fewer.
    if (lineX < 0) return;
    label.colour = colourRef(palette.label);
    char text[32];
    if (lineX <= w - 1) {
        std::snprintf(text, sizeof text, "18.7K");
        // The text is centred one column right of the line, but never further right than w - 15.
        label.x = std::min(lineX + 1, w - 15);
        label.alignment = TA_CENTER;
    } else {
        // The half rate in kHz to one decimal: 16000 gives "16.0K".
        std::snprintf(text, sizeof text, "%i.%iK", halfRate / 1000, halfRate % 1000 / 100);
        label.x = w - 3;
        label.alignment = TA_RIGHT;
    }
    label.y = 3;
    label.text.assign(text, text + std::char_traits<char>::length(text));
}

void renderOscilloscope(VisualSurface& s, const VisualScene& scene, const Palette& palette) {
    const int w = s.width;
    const int h = s.height;
    fillAll(s, palette.scopeBackground);
    if (scene.stopped) return;
    const int channels = channelCount(scene.channel);
    if (channels <= 0) return;
    // The block holds VisualSampleChannels floats a column; a wider stream
    // fetches what fits, and the trace steps by whole frames.
    const int capacity = w * VisualSampleChannels;
    // One frame more than the columns, so the last column has a following sample to join.
    const int wanted = std::min((w + 1) * channels, capacity);
    const int stride = std::min(channels, VisualSampleChannels);
    const auto rowOf = [h](float sample) {
        // Maps -1 … 1 onto the rows: with h = 100, 0 gives row 50, and 1 gives 100, clamped to 99.
        const double y = std::round((static_cast<double>(sample) + 1.0) * 0.5 * h);
        return static_cast<int>(std::clamp<double>(y, 0.0, h - 1));
    };
    for (int pass = 0; pass < channels; ++pass) {
        const DWORD got =
            BASS_ChannelGetData(scene.channel, s.samples, static_cast<DWORD>(wanted) * 4 | BASS_DATA_FLOAT);
        if (got == static_cast<DWORD>(-1)) break;
        const int valid = static_cast<int>(got / 4);
        // The last pass gets its own colour and, being drawn last, lies over the earlier ones.
        const std::uint32_t colour = pass == channels - 1 ? palette.scopeLast : palette.scopeEarlier;
        for (int x = 0; x < w; ++x) {
            const int ia = stride * x;
            // When stride is 2, column 3 joins float 6 to float 8, and ib is capped to the buffer.
            // A sample past what the fetch returned becomes 0 for a, or a copy of a for b.
            const int ib = std::min(ia + stride, capacity - 1);
            const float a = ia < valid ? s.samples[ia] : 0.0f;
            const float b = ib < valid ? s.samples[ib] : a;
            int ya = rowOf(a);
            int yb = rowOf(b);
            if (ya > yb) std::swap(ya, yb);
            // A vertical run between the two rows keeps steep slopes connected.
            for (int row = ya; row <= yb; ++row) pixelAt(s, x, row) = colour;
        }
    }
}

VisualSurface surface;

}  // namespace

VisualSurface& visualSurface() {
    return surface;
}

std::uint32_t gradientEntry(std::uint32_t start, std::uint32_t end, int k, int d) {
    if (d == 0) return start;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((start >> shift) & 0xFF);
        const int b = static_cast<int>((end >> shift) & 0xFF);
        // A linear step per channel, rounded: from 0 to 255 over 4 steps, step 1 gives 63.75,
        // stored as 64.
        const long value = std::lround(a + static_cast<double>(k) * (b - a) / d);
        out |= static_cast<std::uint32_t>(std::clamp<long>(value, 0, 255)) << shift;
    }
    return out;
}

// Sets the buffer pointers to null without freeing them, so it belongs before the first resize.
void initVisualSurface() {
    VisualSurface& s = surface;
    s.header.bmiHeader = BITMAPINFOHEADER{};
    s.header.bmiHeader.biSize = 40;
    s.header.bmiHeader.biPlanes = 1;
    s.header.bmiHeader.biBitCount = 32;
    s.header.bmiHeader.biCompression = BI_RGB;
    s.pixels = nullptr;
    s.samples = nullptr;
    s.barColours = nullptr;
    s.width = 0;
    s.height = 0;
    s.barColoursValid = false;
}

void freeVisualSurface() {
    VisualSurface& s = surface;
    heapFree(s.pixels);
    heapFree(s.samples);
    heapFree(s.barColours);
    s.pixels = nullptr;
    s.samples = nullptr;
    s.barColours = nullptr;
    s.width = 0;
    s.height = 0;
    s.header.bmiHeader.biWidth = 0;
    s.header.bmiHeader.biHeight = 0;
    s.barColoursValid = false;
}

bool resizeVisualSurface(int width, int height) {
    // Frees first, so a bad size or a failed allocation leaves an empty surface, which
    // renderVisualFrame refuses.
    freeVisualSurface();
    VisualSurface& s = surface;
    if (width <= 0 || height <= 0) return false;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    s.pixels = static_cast<std::uint32_t*>(heapAlloc(w * h * sizeof(std::uint32_t)));
    s.samples = static_cast<float*>(heapAlloc(w * VisualSampleChannels * sizeof(float)));
    s.barColours = static_cast<std::uint32_t*>(heapAlloc(h * sizeof(std::uint32_t)));
    if (!s.pixels || !s.samples || !s.barColours) {
        freeVisualSurface();
        return false;
    }
    s.width = width;
    s.height = height;
    s.header.bmiHeader.biSize = 40;
    s.header.bmiHeader.biPlanes = 1;
    s.header.bmiHeader.biBitCount = 32;
    s.header.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, which is why row 0 is the bottom row.
    s.header.bmiHeader.biHeight = height;
    return true;
}

bool renderVisualFrame(VisualSurface& s, int mode, const VisualScene& scene, VisualLabel& label) {
    // Cleared first, so a false return never leaves an old label.
    label = VisualLabel{};
    if (mode != VisualSpectrum && mode != VisualOscilloscope) return false;
    if (!s.pixels || s.width <= 0 || s.height <= 0) return false;
    const Palette palette = paletteFor(scene);
    if (mode == VisualSpectrum) {
        renderSpectrum(s, scene, palette, label);
    } else {
        renderOscilloscope(s, scene, palette);
    }
    return true;
}

VisualScene currentVisualScene() {
    const AudioEngine& engine = audioEngine();
    const AppState& state = appState();
    VisualScene scene;
    scene.channel = engine.channel;
    scene.stopped = playbackStatus() == 2;
    scene.barMode = state.isSmall;
    scene.themeId = state.Theme;
    scene.seekGraphical = state.isSeekGraphical;
    scene.sampleRate = engine.sampleRate;
    return scene;
}

namespace {

// The frame drawn last, to tell which rows the next one changes.
struct DrawnFrame {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    // -1 matches no mode, so the first frame is sent whole.
    int mode = -1;
    VisualLabel label;
};

bool sameLabel(const VisualLabel& a, const VisualLabel& b) {
    return a.text == b.text && a.x == b.x && a.y == b.y && a.alignment == b.alignment && a.colour == b.colour;
}

// The label is drawn over the pixels of its rows only, so with the same label
// a row whose pixels did not change comes out the same.
VisualFrameRows changedRows(DrawnFrame& last, const VisualSurface& s, int mode, const VisualLabel& label) {
    const auto width = static_cast<std::size_t>(s.width);
    const std::size_t count = width * static_cast<std::size_t>(s.height);
    // The default is every row; device rows run from y = 1 to y = height.
    VisualFrameRows rows{1, 1 + s.height};
    if (last.width == s.width && last.height == s.height && last.mode == mode && sameLabel(last.label, label) &&
        last.pixels.size() == count) {
        // Rows are compared one by one only when size, mode and label are all equal; bottom not
        // above top means no row changed.
        rows = VisualFrameRows{};
        for (int r = 0; r < s.height; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * width;
            if (std::equal(s.pixels + at, s.pixels + at + width, last.pixels.data() + at)) continue;
            // Row 0 of the block is the bottom row, drawn at y = height.
            const int y = 1 + s.height - 1 - r;
            rows.top = rows.bottom > rows.top ? std::min(rows.top, y) : y;
            rows.bottom = std::max(rows.bottom, y + 1);
        }
    }
    // Stored every time, so the next comparison is against what was just rendered.
    last.pixels.assign(s.pixels, s.pixels + count);
    last.width = s.width;
    last.height = s.height;
    last.mode = mode;
    last.label = label;
    return rows;
}

}  // namespace

bool drawVisualFrame(HDC dc, int mode, VisualFrameRows* changed, bool holdsLastFrame) {
    VisualSurface& s = surface;
    VisualLabel label;
    if (!renderVisualFrame(s, mode, currentVisualScene(), label)) return false;
    static DrawnFrame last;
    const VisualFrameRows whole{1, 1 + s.height};
    VisualFrameRows rows = changedRows(last, s, mode, label);
    // When the device does not hold the last frame, every row is sent, since unchanged rows would
    // otherwise stay stale.
    if (!holdsLastFrame) rows = whole;
    bool drawLabel = !label.text.empty() && rows.top == whole.top && rows.bottom == whole.bottom;
    if (!label.text.empty() && !drawLabel && rows.bottom > rows.top) {
        // A label over changed rows is drawn again on fresh pixels of all its
        // rows (drawn over itself, its edges would blend twice).
        TEXTMETRICW metrics;
        // The band reaches one text height plus one row on each side of label.y, or the whole
        // height if the metrics cannot be read. With y = 3 and a text height of 16, reach is 17
        // and the band is clipped to y 1 up to 20. A change in rows 10 to 12 then widens the copy
        // to that band.
        const int reach = GetTextMetricsW(dc, &metrics) ? static_cast<int>(metrics.tmHeight) + 1 : s.height;
        const int labelTop = std::max(whole.top, label.y - reach);
        const int labelBottom = std::min(whole.bottom, label.y + reach);
        if (labelTop < rows.bottom && rows.top < labelBottom) {
            rows = VisualFrameRows{std::min(rows.top, labelTop), std::max(rows.bottom, labelBottom)};
            drawLabel = true;
        }
    }
    // Reported even when empty, so the caller learns that nothing was drawn.
    if (changed) *changed = rows;
    if (rows.bottom > rows.top) {
        // Row 0 of the block is the bottom row, at y = height.
        const int count = rows.bottom - rows.top;
        // With height 100 and rows 40 up to 50, count is 10 and firstRow is 51. Bitmap rows 51 …
        // 60, stored bottom-up, land on y = 49 … 40.
        const int firstRow = s.height - (rows.bottom - 1);
        BITMAPINFO header = s.header;
        // A copy of the header whose height is the band alone, so the call reads only those count
        // rows.
        header.bmiHeader.biHeight = count;
        SetDIBitsToDevice(dc, 1, rows.top, static_cast<DWORD>(s.width), static_cast<DWORD>(count), 0, 0, 0,
                          static_cast<UINT>(count), s.pixels + static_cast<std::size_t>(firstRow) * s.width, &header,
                          DIB_RGB_COLORS);
    }
    if (drawLabel) {
        SetTextColor(dc, label.colour);
        const UINT previous = SetTextAlign(dc, label.alignment);
        TextOutW(dc, label.x, label.y, label.text.c_str(), static_cast<int>(label.text.size()));
        // The previous alignment is put back so later text on the same DC keeps it.
        SetTextAlign(dc, previous);
    }
    return true;
}
