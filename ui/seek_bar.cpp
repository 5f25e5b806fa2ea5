#include "ui/seek_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "audio/track_info.h"
#include "core/app_state.h"
#include "gui/drawing.h"
#include "gui/theme_palettes.h"
#include "platform/blits.h"
#include "platform/failure_log.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"
#include "ui/time_display.h"

namespace {

bool graphical() {
    return appState().isSeekGraphical;
}

// The look the bar is drawn in: the small window always has the plain bar.
bool graphicalLook() {
    return graphical() && !appState().isSmall;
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
    return list.setCellText(column, row, text.c_str(), -1);
}

// What the last drawing put into the back buffer. Every drawing counts, so
// a repaint can tell whether anything else drew the bar since the last one.
struct DrawnBar {
    std::uint64_t number = 0;
    bool plain = false;
    RECT frame{};  // where the bar was, in the window
    bool pressed = false;
    int fillEnd = 0;  // the first column right of the plain bar's fill
    std::u16string position;
    std::u16string length;
    // Where the texts lie, with room for glyphs that reach past their advance.
    int positionRight = 0;
    int lengthLeft = 0;
    // The graphical bar with the waveform: its position line (0: none), the
    // line's colour and the picture's revision.
    bool waveform = false;
    int lineX = 0;
    COLORREF lineColour = 0;
    std::uint64_t revision = 0;
};
DrawnBar drawn;
// The drawing that the last repaintSeekBarChanges sent to the window.
std::uint64_t sentDrawing = 0;

RECT frameOf(const Slider& bar) {
    return RECT{bar.x, bar.y, bar.x + bar.width, bar.y + bar.height};
}

// The last repaint sent the last drawing, and the bar is where it was drawn.
bool windowShowsLastDrawing(const Slider& bar) {
    const RECT frame = frameOf(bar);
    const RECT& was = drawn.frame;
    return sentDrawing == drawn.number && frame.left == was.left && frame.top == was.top &&
           frame.right == was.right && frame.bottom == was.bottom;
}

int plainFillEnd(const Slider& bar) {
    const std::int64_t m = bar.maximum > 0 ? bar.maximum : 1;
    const int d = static_cast<int>((bar.width - 2) * static_cast<std::int64_t>(bar.value) / m);
    return d >= 2 ? 1 + d : 1;
}

RECT intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The plain bar, whole or only inside `part`: the gradients run from top to
// bottom, so a narrower piece of one has the same columns.
void drawPlain(Slider& bar, const SeekTexts& texts, const RECT* part = nullptr) {
    Surface& s = bar.surface;
    const int w = bar.width;
    const int h = bar.height;
    const RECT whole{0, 0, w, h};
    const RECT area = part ? *part : whole;
    const RECT track = intersection(RECT{bar.insetLeft, bar.insetTop, w - bar.insetRight, h - bar.insetBottom}, area);
    if (!isEmpty(track)) verticalGradient(s, track, bar.trackTop, bar.trackBottom);
    if (!part) drawBevel(s, 0, 0, w, h, bar.frameLight, bar.frameDark);
    const RECT fill = intersection(RECT{1, bar.insetTop, plainFillEnd(bar), h - bar.insetBottom}, area);
    if (!isEmpty(fill)) verticalGradient(s, fill, bar.fillStart, bar.fillEnd);

    const int frame = bar.insetLeft;
    const int textY = h / 2 + (h < 15 ? 1 : 0) - (h < 17 ? 1 : 0) - bar.font.height / 2;
    const COLORREF under = bar.pressed ? bar.altFillStart : bar.frameDark;
    // A part that lies clear of a text leaves it alone: measuring and
    // drawing the texts is most of a repaint while the fill moves.
    const bool position = !part || part->left < drawn.positionRight;
    const bool length = !part || part->right > drawn.lengthLeft;
    for (COLORREF colour : {under, bar.textColour}) {
        setTextColour(s, colour);
        setTextAlignment(s, TA_LEFT | TA_TOP);
        if (position) drawTextWhole(s, frame + 1, textY, texts.position.c_str(), part);
        setTextAlignment(s, TA_RIGHT | TA_TOP);
        if (length) drawTextWhole(s, w - frame, textY, texts.length.c_str(), part);
    }
    setTextAlignment(s, TA_LEFT | TA_TOP);
    if (!part) {
        const int overhang = bar.font.height;
        drawn.positionRight = frame + 1 + textWidth(s, texts.position.c_str(), cappedTextLength(texts.position.c_str())) + overhang;
        drawn.lengthLeft = w - frame - textWidth(s, texts.length.c_str(), cappedTextLength(texts.length.c_str())) - overhang;
    }
}

// The window shows the plain bar of the last drawing, and only the fill's
// end moved since: the columns between the two ends are drawn and sent, the
// rows of the frame left as they are. False when that does not hold.
bool sendFillColumns(Slider& bar) {
    if (!windowShowsLastDrawing(bar) || !drawn.plain || graphicalLook()) return false;
    if (bar.pressed != drawn.pressed) return false;
    // The fill must stay off the frame's rows, where the texts lie over the frame.
    if (bar.insetTop < 1 || bar.insetBottom < 1) return false;
    const SeekTexts texts = seekTexts(bar.value, bar.maximum, false);
    if (texts.position != drawn.position || texts.length != drawn.length) return false;
    const int fillEnd = plainFillEnd(bar);
    const int left = std::min(drawn.fillEnd, fillEnd);
    const int right = std::max(drawn.fillEnd, fillEnd);
    if (left == right) return true;
    const RECT columns{left, bar.insetTop, right, bar.height - bar.insetBottom};
    beginWidgetDrawing(bar.surface, bar.font, bar.x, bar.y);
    drawPlain(bar, texts, &columns);
    endWidgetDrawing(bar.surface);
    drawn.fillEnd = fillEnd;
    sentDrawing = ++drawn.number;
    if (bar.surface.windowDC && bar.surface.memoryDC) {
        BitBlt(bar.surface.windowDC, bar.x + left, bar.y + columns.top, right - left, columns.bottom - columns.top,
               bar.surface.memoryDC, bar.x + left, bar.y + columns.top, SRCCOPY);
    }
    return true;
}

bool showsWaveform() {
    MainWindow& m = mainWindow();
    const char16_t* title = m.trackInfo ? m.trackInfo->cellText(0, 0) : nullptr;
    const bool noTrack = !title || std::u16string_view(title) == PlaceholderTitleRow;
    return !mainWindowEvents().streamPlaying() && !noTrack;
}

COLORREF positionLineColour() {
    return static_cast<std::uint32_t>(mainWindow().window.themeId) < 1102 ? 0xFFFFFF : 0x000000;
}

// The graphical bar's waveform and position line, whole or only in the
// columns left .. right - 1 (the frame's columns drawn again with them).
void drawWaveformPicture(Slider& bar, int left, int right) {
    Surface& s = bar.surface;
    const int w = bar.width;
    const int h = bar.height;
    verticalGradient(s, RECT{left, 0, right, h}, bar.trackTop, bar.trackBottom);
    horizontalLine(s, left, 0, right - left, bar.frameDark);
    horizontalLine(s, left, h - 1, right - left, bar.frameDark);
    if (left == 0) verticalLine(s, 0, 0, h, bar.frameDark);
    if (right == w) verticalLine(s, w - 1, 0, h, bar.frameDark);
    mainWindowEvents().drawWaveform(s, 1, 1, left - 1, right - 1);
    const int x = positionLineX(w, bar.value, bar.maximum);
    if (x != 0 && x >= left && x < right) verticalLine(s, x, 1, h - 2, positionLineColour());
}

// The graphical bar's times: into the time list beside it, or into the
// track information list when the list has no room.
void writeGraphicalTimes(Slider& bar, bool request, const SeekTexts& texts) {
    MainWindow& m = mainWindow();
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

void drawGraphical(Slider& bar, bool request, const SeekTexts& texts) {
    Surface& s = bar.surface;
    const int w = bar.width;
    const int h = bar.height;
    drawn.waveform = showsWaveform();
    if (drawn.waveform) {
        drawn.revision = mainWindowEvents().waveformRevision();
        drawWaveformPicture(bar, 0, w);
    } else {
        verticalGradient(s, RECT{0, 0, w, h}, bar.trackTop, bar.trackBottom);
        drawBevel(s, 0, 0, w, h, bar.frameDark, bar.frameDark);
        setTextColour(s, bar.textColour);
        setTextAlignment(s, TA_CENTER | TA_TOP);
        drawTextWhole(s, w / 2, 10, u"Graphical Seeking");
        setTextAlignment(s, TA_LEFT | TA_TOP);
    }
    drawn.lineX = positionLineX(w, bar.value, bar.maximum);
    drawn.lineColour = positionLineColour();
    writeGraphicalTimes(bar, request, texts);
}

// The window shows the graphical bar of the last drawing with the same
// waveform picture, and only the position line moved since: the line's two
// columns are drawn and sent. False when that does not hold.
bool sendLineColumns(Slider& bar) {
    if (!windowShowsLastDrawing(bar) || drawn.plain || !drawn.waveform || !graphicalLook()) return false;
    if (!showsWaveform() || mainWindowEvents().waveformRevision() != drawn.revision ||
        positionLineColour() != drawn.lineColour) {
        return false;
    }
    const int lineX = positionLineX(bar.width, bar.value, bar.maximum);
    if (lineX != drawn.lineX) {
        beginWidgetDrawing(bar.surface, bar.font, bar.x, bar.y);
        for (int x : {drawn.lineX, lineX}) drawWaveformPicture(bar, x, x + 1);
        endWidgetDrawing(bar.surface);
        if (bar.surface.windowDC && bar.surface.memoryDC) {
            for (int x : {drawn.lineX, lineX}) {
                BitBlt(bar.surface.windowDC, bar.x + x, bar.y, 1, bar.height, bar.surface.memoryDC, bar.x + x, bar.y,
                       SRCCOPY);
            }
        }
        drawn.lineX = lineX;
        sentDrawing = ++drawn.number;
    }
    writeGraphicalTimes(bar, false, seekTexts(bar.value, bar.maximum, true));
    return true;
}

}  // namespace

bool drawSeekBar(bool request) {
    MainWindow& m = mainWindow();
    Slider* bar = m.seekBar;
    if (!bar || !bar->visible) return false;
    const bool look = graphicalLook();
    const SeekTexts texts = seekTexts(bar->value, bar->maximum, look);
    beginWidgetDrawing(bar->surface, bar->font, bar->x, bar->y);
    if (look) {
        drawGraphical(*bar, request, texts);
    } else {
        drawPlain(*bar, texts);
    }
    endWidgetDrawing(bar->surface);
    drawn.number += 1;
    drawn.plain = !look;
    drawn.frame = frameOf(*bar);
    drawn.pressed = bar->pressed;
    drawn.fillEnd = look ? 0 : plainFillEnd(*bar);
    drawn.position = texts.position;
    drawn.length = texts.length;
    return true;
}

void repaintSeekBarChanges(Slider& bar) {
    if (!bar.visible || sendFillColumns(bar) || sendLineColumns(bar)) return;
    if (!bar.paint()) return;
    sentDrawing = drawn.number;
    bar.blit();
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
            logIfFailed(m.trackInfo->setCellText(0, TrackInfoPositionRow, u"", -1),
                        "clearing the position row");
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
