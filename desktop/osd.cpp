/*
 * Keeps one process-wide on-screen display: a shaped window whose picture is composed in a memory
 * DC. The picture holds the track information list's first three rows and borrowed paints of the
 * main window's seek bar and volume slider. compose turns everything shown into one text and
 * redraws only when that text or the work area changes, and drawOsd lets only every tenth unforced
 * call through. osdTick and the countdown drive OSDView 1, and cycleOsdMode moves between the
 * views; createOsd must run first.
 */
#include "desktop/osd.h"

#include <algorithm>
#include <array>
#include <string>

#include "audio/track_info.h"
#include "core/app_state.h"
#include "gui/list_grid.h"
#include "gui/slider.h"
#include "gui/themes.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "platform/failure_log.h"
#include "platform/shaped_window.h"
#include "platform/text_drawing.h"
#include "platform/window_system.h"
#include "ui/main_window.h"

namespace {

constexpr int TitleMaxLength = 170;
constexpr int SeekBarWidth = 150;
constexpr int SeekBarHeight = 14;
constexpr int VolumeWidth = 14;
constexpr int RowHeight = 17;
constexpr int TextLeft = 3;
constexpr int ThrottleTicks = 10;
constexpr int TopEdge = 20;
constexpr int RightGap = 10;
constexpr COLORREF ShadowColour = 0x000000;

struct OsdText {
    COLORREF title;
    COLORREF lines;
};

// Light texts on a dark shadow read on any desktop; the themes tint them.
OsdText textColours(std::uint32_t themeId) {
    // Theme ids not listed here fall to a white title over light-grey lines.
    switch (effectiveThemeId(themeId)) {
        case 1099:
            return {0xFFFFFF, 0xE0C8A0};
        case 1100:
            return {0xFFFFFF, 0xC8C8C8};
        case 1101:
            return {0xC0FFFF, 0xA0D8D8};
        case 1103:
            return {0xFFF0E0, 0xF0C890};
        case 1104:
            return {0xF8F8F8, 0xD0D0D0};
        default:
            return {0xFFFFFF, 0xC0C0C0};
    }
}

struct Osd {
    HWND window = 0;
    HDC picture = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ stockBitmap = nullptr;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    HFONT titleFont = nullptr;
    HFONT lineFont = nullptr;
    // -1 while no OSDView 1 countdown runs; otherwise the ticks left before hiding.
    int countdown = -1;
    int throttle = 0;
    // The texts of the last picture that was presented, as osdText returns them.
    std::array<std::u16string, 3> texts;
    // What the window shows now, and where.
    std::u16string onScreen;
    RECT placedOn{};
};

Osd osd;

bool isPlaceholder(std::u16string_view text, const char16_t* placeholder) {
    return text == placeholder;
}

bool blank(std::u16string_view text) {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

std::u16string cell(int row) {
    ListGrid* list = mainWindow().trackInfo;
    if (!list || row >= list->rowCount) return {};
    const char16_t* text = list->cellText(0, row);
    return text ? std::u16string(text) : std::u16string();
}

// Title, artist and album as the track information list shows them; the
// stopped player's labels count as missing.
std::array<std::u16string, 3> readTexts() {
    std::array<std::u16string, 3> texts;
    std::u16string title = cell(0);
    if (blank(title) || isPlaceholder(title, PlaceholderTitleRow)) {
        // No tags: the file's name.
        const std::u16string_view path = appState().lastPlayedFile.view();
        const std::size_t slash = path.find_last_of(u'/');
        // Everything after the last '/' of the last played file; a path without a slash is used
        // whole.
        title = std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    } else {
        // The cut to TitleMaxLength happens before the search for the dot, so the dot is looked
        // for only in the kept part: "Song.3" becomes "Song".
        if (title.size() > TitleMaxLength) title.resize(TitleMaxLength);
        // The title row ends in "." and the track number.
        const std::size_t dot = title.find_last_of(u'.');
        if (dot != std::u16string::npos) title.resize(dot);
    }
    texts[0] = title;
    const std::u16string artist = cell(1);
    const std::u16string album = cell(2);
    // Placeholder labels, like blank cells, leave these lines empty, so compose skips them and the
    // picture shrinks.
    if (!blank(artist) && !isPlaceholder(artist, u"艺术家")) texts[1] = artist;
    if (!blank(album) && !isPlaceholder(album, u"专辑")) texts[2] = album;
    return texts;
}

// Everything the picture shows, as one comparable text.
std::u16string contents(const std::array<std::u16string, 3>& texts) {
    const MainWindow& m = mainWindow();
    std::u16string all;
    for (const std::u16string& text : texts) {
        all += text;
        all += u'\n';
    }
    // Each number is appended in decimal followed by a comma, so seek 5 of 100 adds "5,100,". A
    // change in any slider value, the volume's fill or the theme makes the text differ and forces
    // a redraw.
    auto number = [&all](long long value) {
        for (char digit : std::to_string(value)) all += static_cast<char16_t>(digit);
        all += u',';
    };
    if (m.seekBar) {
        number(m.seekBar->value);
        number(m.seekBar->maximum);
    }
    if (m.volume) {
        number(m.volume->value);
        number(m.volume->altFill);
        number(static_cast<long long>(m.volume->fillStart));
    }
    number(appState().Theme);
    return all;
}

bool ensureBitmap(int width, int height) {
    // The bitmap only grows: it keeps the largest width and height asked for so far, and a smaller
    // picture reuses it.
    if (osd.bitmap && osd.bitmapWidth >= width && osd.bitmapHeight >= height) return true;
    HBITMAP bitmap =
        CreateCompatibleBitmap(nullptr, std::max(width, osd.bitmapWidth), std::max(height, osd.bitmapHeight));
    if (!bitmap) return false;
    // The new bitmap is selected before the old one is deleted, because GDI does not delete a
    // bitmap that is still selected into a DC.
    HGDIOBJ previous = SelectObject(osd.picture, bitmap);
    // Only the first selection returns the DC's original bitmap; destroyOsd selects it back before
    // deleting the DC.
    if (!osd.stockBitmap) osd.stockBitmap = previous;
    if (osd.bitmap) DeleteObject(osd.bitmap);
    osd.bitmap = bitmap;
    osd.bitmapWidth = std::max(width, osd.bitmapWidth);
    osd.bitmapHeight = std::max(height, osd.bitmapHeight);
    return true;
}

int textWidth(HFONT font, const std::u16string& text) {
    if (text.empty()) return 0;
    SelectObject(osd.picture, font);
    SIZE size{};
    GetTextExtentPoint32W(osd.picture, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void drawText(HFONT font, const std::u16string& text, int x, int y, COLORREF colour) {
    SelectObject(osd.picture, font);
    const int count = static_cast<int>(text.size());
    SetTextColor(osd.picture, ShadowColour);
    TextOutW(osd.picture, x + 1, y + 1, text.c_str(), count);
    SetTextColor(osd.picture, colour);
    TextOutW(osd.picture, x, y, text.c_str(), count);
}

// The main window's slider paints itself into the picture at another size;
// everything it had is given back before returning.
void paintBorrowed(Slider* slider, int x, int y, int width, int height) {
    if (!slider || !slider->font.handle) return;
    const HDC memoryDC = slider->surface.memoryDC;
    // Saved so the main window gets back its own surface, geometry, visibility and callback once
    // paint returns.
    const int ox = slider->x, oy = slider->y, ow = slider->width, oh = slider->height;
    const bool visible = slider->visible;
    const bool notify = slider->notify;
    const WidgetCallback callback = slider->callback;
    slider->surface.memoryDC = osd.picture;
    slider->x = x;
    slider->y = y;
    slider->width = width;
    slider->height = height;
    slider->visible = true;
    // The plain bar: the main window's own painting (waveform, position
    // text) draws into the main window, not here.
    slider->notify = false;
    slider->callback = nullptr;
    slider->paint();
    slider->surface.memoryDC = memoryDC;
    slider->x = ox;
    slider->y = oy;
    slider->width = ow;
    slider->height = oh;
    slider->visible = visible;
    slider->notify = notify;
    slider->callback = callback;
    // Resets the picture's origin so later drawing starts at its corner, whatever origin the
    // slider's paint left.
    SetViewportOrgEx(osd.picture, 0, 0, nullptr);
}

void compose() {
    MainWindow& m = mainWindow();
    RECT workArea{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    // A hidden main window does not follow the volume by itself.
    if (!appState().isVisible) volumeTick();
    const std::array<std::u16string, 3> texts = readTexts();
    std::u16string shown = contents(texts);
    // Unchanged contents at the same left, right and top edges need no new picture; the bottom
    // edge is not compared.
    if (shown == osd.onScreen && workArea.left == osd.placedOn.left && workArea.right == osd.placedOn.right &&
        workArea.top == osd.placedOn.top)
        return;

    int widest = textWidth(osd.titleFont, texts[0]);
    widest = std::max({widest, textWidth(osd.lineFont, texts[1]), textWidth(osd.lineFont, texts[2])});
    // The 21 extra pixels beyond the widest text or the seek bar leave room for the margins and
    // the volume slider at the right edge.
    const int width = std::max(widest, SeekBarWidth) + 21;
    const int lines = 1 + (texts[1].empty() ? 0 : 1) + (texts[2].empty() ? 0 : 1);
    // A row per text line and one for the seek bar, 3 pixels of margin.
    const int height = RowHeight * (lines + 1) + 3;
    if (!ensureBitmap(width, height)) return;

    const RECT all{0, 0, width, height};
    HBRUSH key = CreateSolidBrush(OsdKeyColour);
    // Filling with the key colour first turns every pixel not drawn below into a hole.
    FillRect(osd.picture, &all, key);
    DeleteObject(key);
    SetBkMode(osd.picture, TRANSPARENT);
    const OsdText colours = textColours(appState().Theme);
    int y = 1;
    drawText(osd.titleFont, texts[0], TextLeft, y, colours.title);
    for (int line = 1; line < 3; ++line) {
        if (texts[static_cast<std::size_t>(line)].empty()) continue;
        y += RowHeight;
        // Each further line sits one row lower and 2 pixels down; a missing artist moves the album
        // up a row.
        drawText(osd.lineFont, texts[static_cast<std::size_t>(line)], TextLeft, y + 2, colours.lines);
    }
    // The seek bar fills 14 pixels above a 2-pixel bottom margin. The volume slider runs down the
    // right edge from y = 2 to 2 pixels above the bottom.
    paintBorrowed(m.seekBar, TextLeft, height - SeekBarHeight - 2, SeekBarWidth, SeekBarHeight);
    paintBorrowed(m.volume, width - VolumeWidth - 3, 2, VolumeWidth, height - 4);

    // Right-aligned 10 pixels inside the work area's right edge, at y = TopEdge.
    const int x = workArea.right - width - RightGap;
    if (presentShapedWindow(osd.window, osd.picture, x, TopEdge, width, height, OsdKeyColour)) {
        // The state is recorded only after a successful present. A failed present is therefore
        // tried again at the next compose instead of being skipped as unchanged.
        osd.texts = texts;
        osd.onScreen = std::move(shown);
        osd.placedOn = workArea;
    }
}

void hide() {
    logIfFailed(showShapedWindow(osd.window, false), "showing the on-screen display");
}

}  // namespace

bool createOsd() {
    if (osd.window) return true;
    osd.window = createShapedWindow(u"Quelmor_OSD");
    if (!osd.window) return false;
    osd.picture = CreateCompatibleDC(nullptr);
    osd.titleFont = CreateFontW(18, 0, 0, 0, 700, 0, 0, 0, 204, 0, 0, 0, 0, u"Arial");
    osd.lineFont = CreateFontW(13, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, u"Lucida Console");
    // Starts with no countdown and an empty throttle; the window stays hidden until showOsd or
    // cycleOsdMode shows it.
    osd.countdown = -1;
    osd.throttle = 0;
    return true;
}

void destroyOsd() {
    if (!osd.window) return;
    destroyShapedWindow(osd.window);
    if (osd.picture) {
        // The original bitmap goes back into the DC before the DC is deleted, which frees
        // osd.bitmap for the DeleteObject below.
        if (osd.stockBitmap) SelectObject(osd.picture, osd.stockBitmap);
        DeleteDC(osd.picture);
    }
    for (HGDIOBJ object : {osd.bitmap, osd.titleFont, osd.lineFont})
        if (object) DeleteObject(object);
    osd = Osd{};
}

HWND osdWindow() {
    return osd.window;
}

void drawOsd(bool force) {
    if (!osd.window) return;
    if (!force) {
        // Nine unforced calls in a row only count; the tenth, finding throttle at 9, composes. A
        // forced call composes at once and restarts the count.
        if (osd.throttle + 1 < ThrottleTicks) {
            ++osd.throttle;
            return;
        }
    }
    osd.throttle = 0;
    compose();
}

void showOsd() {
    // OSDView 2 never shows. Otherwise the countdown restarts at OsdShowTicks even in OSDView 0,
    // where osdTick ignores it.
    if (!osd.window || appState().OSDView == 2) return;
    osd.countdown = OsdShowTicks;
    logIfFailed(showShapedWindow(osd.window, true), "showing the on-screen display");
    drawOsd(true);
}

void setOsdShown(bool shown) {
    logIfFailed(showShapedWindow(osd.window, shown), "showing the on-screen display");
}

void cycleOsdMode() {
    if (!osd.window) return;
    AppState& state = appState();
    if (state.OSDView == 0) {
        hide();
        osd.countdown = -1;
        state.OSDView = 1;
    } else if (state.OSDView == 1 && osd.countdown > 0) {
        osd.countdown = -1;
        hide();
    } else {
        state.OSDView = 0;
        drawOsd(true);
        logIfFailed(showShapedWindow(osd.window, true), "showing the on-screen display");
    }
}

void osdTick() {
    if (!osd.window) return;
    const std::uint32_t view = appState().OSDView;
    if (view == 0) {
        drawOsd(false);
    } else if (view == 1) {
        if (osd.countdown > 0) {
            --osd.countdown;
            drawOsd(false);
        } else if (osd.countdown == 0) {
            osd.countdown = -1;
            hide();
        }
    }
}

bool osdTickAtRest() {
    if (!osd.window) return true;
    const std::uint32_t view = appState().OSDView;
    // A countdown at 0 still has its hiding tick to come, so only -1 counts as at rest.
    if (view == 1) return osd.countdown < 0;
    if (view != 0) return true;
    // Always up: it rests while the picture is current. The volume of a
    // hidden main window is read when the picture is composed.
    return contents(readTexts()) == osd.onScreen;
}

int osdCountdown() {
    return osd.countdown;
}

bool osdShown() {
    return isShapedWindowShown(osd.window);
}

std::u16string osdText(int line) {
    return line >= 0 && line < 3 ? osd.texts[static_cast<std::size_t>(line)] : std::u16string();
}
