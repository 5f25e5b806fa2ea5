#include "ui/seek_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "gui/drawing.h"
#include "gui/theme_palettes.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"
#include "ui/time_display.h"

namespace {

// The track information list's first row as it reads before any track was
// opened.
constexpr const char16_t* PlaceholderTitle = u"标题.№";

bool graphical() {
    return appState().isSeekGraphical;
}

bool timeListHasRoom() {
    const AppState& state = appState();
    return state.seekHeight >= state.marginBig + 94;
}

// Sets a cell only when its text differs: the bar moves many times a second,
// the texts once a second at most.
bool changeCellText(ListGrid& list, int column, int row, const std::u16string& text) {
    const char16_t* old = list.cellText(column, row);
    if (old && std::u16string_view(old) == text) return false;
    list.setCellText(column, row, text.c_str(), -1);
    return true;
}

void drawPlain(Slider& bar, const SeekTexts& texts) {
    Surface& s = bar.surface;
    const int w = bar.width;
    const int h = bar.height;
    verticalGradient(s, RECT{bar.insetLeft, bar.insetTop, w - bar.insetRight, h - bar.insetBottom},
                     bar.trackTop, bar.trackBottom);
    drawBevel(s, 0, 0, w, h, bar.frameLight, bar.frameDark);
    const std::int64_t m = bar.maximum > 0 ? bar.maximum : 1;
    const int d = static_cast<int>((w - 2) * static_cast<std::int64_t>(bar.value) / m);
    if (d >= 2)
        verticalGradient(s, RECT{1, bar.insetTop, 1 + d, h - bar.insetBottom}, bar.fillStart, bar.fillEnd);

    const int frame = bar.insetLeft;
    const int textY = h / 2 + (h < 15 ? 1 : 0) - (h < 17 ? 1 : 0) - bar.font.height / 2;
    const COLORREF under = bar.pressed ? bar.altFillStart : bar.frameDark;
    for (COLORREF colour : {under, bar.textColour}) {
        setTextColour(s, colour);
        setTextAlignment(s, TA_LEFT | TA_TOP);
        drawTextWhole(s, frame + 1, textY, texts.position.c_str());
        setTextAlignment(s, TA_RIGHT | TA_TOP);
        drawTextWhole(s, w - frame, textY, texts.length.c_str());
    }
    setTextAlignment(s, TA_LEFT | TA_TOP);
}

void drawGraphical(Slider& bar, bool request, const SeekTexts& texts) {
    MainWindow& m = mainWindow();
    Surface& s = bar.surface;
    const int w = bar.width;
    const int h = bar.height;
    verticalGradient(s, RECT{0, 0, w, h}, bar.trackTop, bar.trackBottom);
    drawBevel(s, 0, 0, w, h, bar.frameDark, bar.frameDark);
    MainWindowEvents& events = mainWindowEvents();
    const char16_t* title = m.trackInfo ? m.trackInfo->cellText(0, 0) : nullptr;
    const bool noTrack = !title || std::u16string_view(title) == PlaceholderTitle;
    if (events.streamPlaying() || noTrack) {
        setTextColour(s, bar.textColour);
        setTextAlignment(s, TA_CENTER | TA_TOP);
        drawTextWhole(s, w / 2, 10, u"Graphical Seeking");
        setTextAlignment(s, TA_LEFT | TA_TOP);
    } else {
        events.drawWaveform(s, 1, 1);
        const int x = positionLineX(w, bar.value, bar.maximum);
        if (x != 0) {
            const COLORREF line = static_cast<std::uint32_t>(m.window.themeId) < 1102 ? 0xFFFFFF : 0x000000;
            verticalLine(s, x, 1, h - 2, line);
        }
    }

    if (bar.value == m.lastDrawnPosition && !request) return;
    m.lastDrawnPosition = bar.value;
    if (!timeListHasRoom()) {
        if (!m.trackInfo) return;
        const std::u16string text = texts.position + u" / " + texts.length;
        const char16_t* old = m.trackInfo->cellText(0, TrackInfoPositionRow);
        const bool lengthChanged = !old || std::char_traits<char16_t>::length(old) != text.size();
        if (!changeCellText(*m.trackInfo, 0, TrackInfoPositionRow, text)) return;
        if (lengthChanged) m.trackInfo->remeasureColumn(0, 0, m.trackInfo->rowCount);
        return;
    }
    if (!m.timeList) return;
    bool changed = changeCellText(*m.timeList, 0, 0, texts.position);
    changed |= changeCellText(*m.timeList, 0, 1, texts.percent);
    changed |= changeCellText(*m.timeList, 0, 2, texts.length);
    if ((changed || request) && m.ready && m.timeList->visible) m.timeList->redraw();
}

}  // namespace

bool drawSeekBar(bool request) {
    MainWindow& m = mainWindow();
    Slider* bar = m.seekBar;
    if (!bar || !bar->visible) return false;
    const bool look = graphical() && !appState().isSmall;
    const SeekTexts texts = seekTexts(bar->value, bar->maximum, look);
    beginWidgetDrawing(bar->surface, bar->font, bar->x, bar->y);
    if (look) {
        drawGraphical(*bar, request, texts);
    } else {
        drawPlain(*bar, texts);
    }
    endWidgetDrawing(bar->surface);
    return true;
}

namespace {

int seekBarPixelAt(const Slider& bar, std::int32_t value) {
    const std::int64_t m = bar.maximum > 0 ? bar.maximum : 1;
    if (graphical()) return positionLineX(bar.width, value, bar.maximum);
    return static_cast<int>((bar.width - 2) * static_cast<std::int64_t>(value) / m);
}

}  // namespace

int seekBarPixel(const Slider& bar) {
    return seekBarPixelAt(bar, bar.value);
}

std::int32_t millisecondsToNextSeekBarPixel(const Slider& bar, std::int32_t position) {
    // The pixel grows with the position: the first position that shows
    // another pixel is found by halving.
    const std::int32_t last = std::max(bar.maximum, 0);
    if (position >= last) return INT32_MAX;
    const int now = seekBarPixelAt(bar, position);
    if (seekBarPixelAt(bar, last) == now) return INT32_MAX;
    std::int32_t low = position;  // shows the same pixel
    std::int32_t high = last;     // shows another
    while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        if (seekBarPixelAt(bar, middle) == now) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return high - position;
}

void seekBarLookChanged() {
    MainWindow& m = mainWindow();
    if (!m.timeList) return;
    m.timeList->visible = graphical() && timeListHasRoom() && !appState().isSmall;
    m.lastDrawnPosition = -1;
}

void toggleSeekLook() {
    MainWindow& m = mainWindow();
    AppState& state = appState();
    MainWindowEvents& events = mainWindowEvents();
    if (state.isSeekGraphical && m.seekBar) {
        // Leaving the graphical look: its height is kept for the next time.
        if (state.isMaximized) {
            state.pSeekHeightMaximized = m.seekBar->height;
        } else {
            state.pSeekHeight = m.seekBar->height;
        }
    }
    state.isSeekGraphical = events.engineStarted() && !state.isSeekGraphical;
    seekBarLookChanged();
    refitHeight();
    if (state.isSeekGraphical) {
        if ((events.streamPlaying() || !events.startWaveformScan()) && m.trackInfo) {
            m.trackInfo->setCellText(0, TrackInfoPositionRow, u"", -1);
        }
    }
    if (m.window.hwnd) {
        SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 5);
        SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    }
}

LRESULT seekBarHandler(HWND, UINT message, WPARAM wParam, LPARAM) {
    MainWindow& m = mainWindow();
    Slider* bar = m.seekBar;
    if (!bar) return 0;
    MainWindowEvents& events = mainWindowEvents();
    switch (message) {
        case WM_NCPAINT:
            return drawSeekBar(wParam == SeekPaintRequest) ? 1 : 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
            if (message == WM_MOUSEMOVE && !(wParam & MK_LBUTTON)) return 1;
            if (events.channelSeekable()) events.seekRequested(bar->value);
            return 1;
        case WM_RBUTTONDOWN:
            if (!appState().isSmall) toggleSeekLook();
            return 1;
        case WM_SIZE:
            if (graphical()) events.resizeWaveform(bar->width - 2, bar->height - 2);
            return 1;
        default:
            return 1;
    }
}
