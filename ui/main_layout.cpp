/*
 * Computes where each main-window widget goes from the client size and the LayoutState, as plain
 * functions of their arguments with no stored state. It also serves the window messages: sizing
 * snaps into compact height, there are min/max limits and edge snapping while moving, and the
 * start and small-mode rectangles. It also covers hit tests and drag results for the column
 * splitter and the seek strip, and the volume slider colours. Compact mode applies when the window
 * is not maximized and its client height is at or below compactThreshold; the panels are hidden,
 * and the window is held at compactMinimumHeight.
 */
#include "ui/main_layout.h"

#include <algorithm>

#include "gui/drawing.h"

namespace {

// The frame band's width around the panels when the theme draws one.
int frameBand(const LayoutState& s) {
    // For example, marginBig 4 gives a 5-pixel band.
    return s.framed ? s.marginBig + 1 : 0;
}

// Setting placed lets callers tell a widget that was laid out from one left untouched.
void place(WidgetPlace& p, int x, int y, int width, int height, bool visible = true) {
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.visible = visible;
    p.placed = true;
}

// Small mode hides everything and then lays out one row at y -1. The seek bar and visualiser each
// start one pixel left of the previous widget's right edge, so neighbouring borders overlap.
void layoutSmall(MainLayout& layout, int width) {
    WidgetPlace* w = layout.places;
    for (int i = 0; i < MainWidgetCount; ++i) w[i].visible = false;
    place(w[WidgetVolume], -1, -1, 40, SmallHeight);
    int x = w[WidgetVolume].right();
    for (int widget : {WidgetPrevious, WidgetPlay, WidgetStop, WidgetNext}) {
        place(w[widget], x, -1, SmallHeight, SmallHeight);
        x += SmallHeight;
    }
    place(w[WidgetSeekBar], w[WidgetNext].right() - 1, -1, 150, SmallHeight);
    place(w[WidgetVisualiser], w[WidgetSeekBar].right() - 1, -1, 40, SmallHeight);
    const int captionX = w[WidgetVisualiser].right();
    place(w[WidgetCaption], captionX, -1, width - captionX, CaptionHeight);
}

}  // namespace

// Example: framed, marginBig 4 and a plain seek bar give 10 + 16 + 150 = 176.
int compactMinimumHeight(const LayoutState& s) {
    const int e = s.framed ? 2 * s.marginBig + 2 : 0;
    return e + 4 * s.marginBig + (s.seekGraphical ? s.seekHeight + 130 : 150);
}

// With the same values and marginSmall 2: 10 + 20 + 2 + 245 = 277.
int compactThreshold(const LayoutState& s) {
    const int e = s.framed ? 2 * s.marginBig + 2 : 0;
    return e + 5 * s.marginBig + s.marginSmall + (s.seekGraphical ? s.seekHeight + 225 : 245);
}

// Returns 0 for "not compact" on negative heights and heights above the threshold. With the
// example values, every height from 0 to 277 maps to 176.
int compactHeight(int h, const LayoutState& s) {
    if (h < 0) return 0;
    return h <= compactThreshold(s) ? compactMinimumHeight(s) : 0;
}

MainLayout computeLayout(int W, int H, const LayoutState& s) {
    MainLayout layout;
    WidgetPlace* w = layout.places;
    if (s.small) {
        layoutSmall(layout, W);
        return layout;
    }
    const int mB = s.marginBig;
    const int mS = s.marginSmall;
    // A maximized window is never compact, whatever its height.
    const bool compact = !s.maximized && compactHeight(H, s) != 0;
    layout.compact = compact;

    // Which panels the LCR choice shows.
    const bool fileSide = s.lcr == 0 || (s.lcr == 2 && !s.swapPanels) || (s.lcr == 1 && s.swapPanels);
    const bool playSide = s.lcr == 0 || (s.lcr == 1 && !s.swapPanels) || (s.lcr == 2 && s.swapPanels);
    const bool showFiles = !compact && fileSide;
    const bool showPlay = !compact && playSide;

    place(w[WidgetCaption], 0, 0, W, CaptionHeight);
    const int y0 = CaptionHeight + mB;
    const int X = frameBand(s);

    // Two columns left of the volume slider; the left one takes the odd pixel.
    int leftWidth = (W - VolumeWidth - mB) / 2 - mS / 2 - mB + s.split;
    int rightX = mB + leftWidth + mS;
    if (s.lcr == 2) leftWidth = W - 3 * mB - VolumeWidth;
    if (s.lcr == 1) rightX = mB;
    const int rightWidth = W - 2 * mB - VolumeWidth - rightX;
    const int fileX = s.swapPanels ? rightX : mB;
    const int fileWidth = s.swapPanels ? rightWidth : leftWidth;
    const int playX = s.swapPanels ? mB : rightX;
    const int playWidth = s.swapPanels ? leftWidth : rightWidth;

    // Button row.
    const int settingsX = (s.swapPanels || s.lcr == 2 || compact) ? mB : playX;
    place(w[WidgetSettings], settingsX, y0, SettingsWidth, ButtonRowHeight);
    place(w[WidgetShuffle], w[WidgetSettings].right() + mB, y0, ShuffleWidth, ButtonRowHeight);
    // (mS + 1) / 2 rounds up: marginSmall 3 gives a 2-pixel gap.
    place(w[WidgetLoop], w[WidgetShuffle].right() + (mS + 1) / 2, y0, LoopWidth, ButtonRowHeight);
    const int rowBottom = y0 + ButtonRowHeight;

    // Transport and seek bar.
    const bool timeListShown = s.seekGraphical && s.seekHeight >= mB + 94;
    if (!s.seekGraphical) {
        const int ty = H - TransportSize - mB;
        int x = mB;
        for (int widget : {WidgetPrevious, WidgetPlay, WidgetStop, WidgetNext}) {
            place(w[widget], x, ty, TransportSize, TransportSize);
            x += TransportSize + 2;
        }
        const int seekX = w[WidgetNext].right() + mB;
        place(w[WidgetSeekBar], seekX, ty, W - mB - seekX, PlainSeekHeight);
        w[WidgetTimeList].visible = false;
        w[WidgetTimeList].placed = true;
    } else {
        // The graphical transport is a two-by-two block at the bottom left, with previous and next
        // above play and stop.
        const int top = H - 44 - mB;
        place(w[WidgetPrevious], mB, top, TransportSize, TransportSize);
        place(w[WidgetNext], mB + TransportSize + 2, top, TransportSize, TransportSize);
        place(w[WidgetPlay], mB, w[WidgetPrevious].bottom() + 4, TransportSize, TransportSize);
        place(w[WidgetStop], mB + TransportSize + 2, w[WidgetPlay].y, TransportSize, TransportSize);
        // The width is cut to a multiple of 4 minus 2: an inner value of 402 gives 4 * 100 - 2 =
        // 398.
        const int seekWidth = 4 * ((W - 2 * mB - w[WidgetNext].right() + 2) / 4) - 2;
        place(w[WidgetSeekBar], W - seekWidth - mB, H - s.seekHeight - mB, seekWidth, s.seekHeight);
        place(w[WidgetTimeList], mB, w[WidgetSeekBar].y, TimeListWidth, TimeListHeight, timeListShown);
    }
    const WidgetPlace& seek = w[WidgetSeekBar];

    // Volume slider and the engine load label.
    const int volumeY = rowBottom + X + mB;
    // The slider runs from below the button row and frame band down to one margin above the seek
    // bar.
    place(w[WidgetVolume], W - VolumeWidth - mB, volumeY, VolumeWidth, seek.y - mB - X - volumeY);
    // With both panels shown and swapped, the label sits at the right end of the left column;
    // otherwise it sits at the right edge.
    const int loadX = (s.swapPanels && s.lcr == 0 && !compact) ? mB + leftWidth - EngineLoadWidth
                                                               : W - EngineLoadWidth - mB;
    place(w[WidgetEngineLoad], loadX, y0, EngineLoadWidth, ButtonRowHeight, s.engineLoad);

    // Panels above the common bottom line.
    const int B = H - 2 * mB - TrackInfoHeight - seek.height - X - mS;
    // With only the file panel shown, or in compact mode, the location bar drops below the button
    // row instead of sharing it.
    const bool rowShared = s.lcr == 2 || compact;
    const int locationY = rowShared ? rowBottom + X + mB : y0;
    place(w[WidgetLocation], fileX, locationY, fileWidth, ButtonRowHeight, showFiles);
    const int fileY = w[WidgetLocation].bottom() + (rowShared ? mS : mB + X);
    place(w[WidgetFileList], fileX, fileY, fileWidth, B - fileY, showFiles);
    const int playY = rowBottom + X + mB;
    place(w[WidgetPlayList], playX, playY, playWidth, B - StatusHeight - mS - playY, showPlay);
    place(w[WidgetStatus], playX, w[WidgetPlayList].bottom() + mS, playWidth, StatusHeight, showPlay);

    // Track information and the visualiser.
    const int infoY = compact ? rowBottom + X + mB : B + mS;
    const int infoWidth = W - 3 * mB - VolumeWidth - (s.spectrum ? VisualiserWidth + mS : 0);
    place(w[WidgetTrackInfo], mB, infoY, infoWidth, TrackInfoHeight);
    if (s.spectrum) {
        place(w[WidgetVisualiser], w[WidgetTrackInfo].right() + mS, infoY, VisualiserWidth, TrackInfoHeight);
    } else {
        w[WidgetVisualiser].visible = false;
    }
    return layout;
}

// While an edge is dragged into the compact range, the window height snaps to the compact minimum
// plus the frame and the opposite edge stays put. True means the rectangle changed. Example: min
// 176, frame 30, bottom edge dragged to client 250 gives bottom = top + 206. Left and right edges
// are left alone.
bool fitSizingRect(RECT& rect, WPARAM edge, SIZE frame, const LayoutState& s) {
    if (s.small || s.maximized) return false;
    const int clientHeight = static_cast<int>(rect.bottom - rect.top - frame.cy);
    const int compact = compactHeight(clientHeight, s);
    if (compact == 0 || compact == clientHeight) return false;
    const LONG height = compact + frame.cy;
    switch (edge) {
        case WMSZ_TOP:
        case WMSZ_TOPLEFT:
        case WMSZ_TOPRIGHT:
            rect.top = rect.bottom - height;
            return true;
        case WMSZ_BOTTOM:
        case WMSZ_BOTTOMLEFT:
        case WMSZ_BOTTOMRIGHT:
            rect.bottom = rect.top + height;
            return true;
        default:
            return false;
    }
}

void fillMinMaxInfo(MINMAXINFO& info, const LayoutState& s, SIZE frame, const RECT& work) {
    if (s.small) {
        // A 26-pixel minimum could never hold beside an 18-pixel maximum:
        // the small window is exactly 18 pixels tall.
        info.ptMinTrackSize = POINT{SmallMinWidth, SmallHeight};
        info.ptMaxTrackSize.y = SmallHeight;
        info.ptMaxSize.y = SmallHeight;
        return;
    }
    info.ptMinTrackSize = POINT{NormalMinWidth, compactMinimumHeight(s) + frame.cy};
    // The client area of a maximized window fills the work area exactly.
    const LONG frameX = frame.cx / 2;
    const LONG frameY = frame.cy / 2;
    info.ptMaxPosition = POINT{work.left - frameX, work.top - frameY};
    info.ptMaxSize = POINT{work.right - work.left + frame.cx, work.bottom - work.top + frame.cy};
}

// The unsnapped top-left is the pointer minus the grab offset. The right and bottom checks run
// after the left and top ones, so they win on a window almost as large as the work area. Holding
// Control turns snapping off.
void snapMovingRect(RECT& rect, POINT pointer, POINT offset, const RECT& work, bool controlHeld) {
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    LONG left = pointer.x - offset.x;
    LONG top = pointer.y - offset.y;
    if (!controlHeld) {
        if (std::abs(left - work.left) < SnapDistance) left = work.left;
        if (std::abs(top - work.top) < SnapDistance) top = work.top;
        if (std::abs(left + width - work.right) < SnapDistance) left = work.right - width;
        if (std::abs(top + height - work.bottom) < SnapDistance) top = work.bottom - height;
    }
    rect = RECT{left, top, left + width, top + height};
}

// A non-positive size falls back to the default, and a size larger than the work area is cut to
// it. x or y at or below -100000 centres the window. Example: work 0 to 1920, width 800, x -100000
// gives x 560. The result is then clamped inside the work area.
RECT startRect(int x, int y, int width, int height, const RECT& work) {
    const int workWidth = static_cast<int>(work.right - work.left);
    const int workHeight = static_cast<int>(work.bottom - work.top);
    if (width <= 0 || height <= 0) {
        width = DefaultWindowWidth;
        height = DefaultWindowHeight;
    }
    width = std::min(width, std::max(workWidth, 1));
    height = std::min(height, std::max(workHeight, 1));
    if (x <= -100000 || y <= -100000) {
        x = static_cast<int>(work.left) + (workWidth - width) / 2;
        y = static_cast<int>(work.top) + (workHeight - height) / 2;
    }
    x = std::clamp(x, static_cast<int>(work.left), static_cast<int>(work.right) - width);
    y = std::clamp(y, static_cast<int>(work.top), static_cast<int>(work.bottom) - height);
    return RECT{x, y, x + width, y + height};
}

// p is a 0 to 100 percentage, computed in 64 bits so value * 100 cannot overflow. Older themes
// blend each channel linearly: at p 50 every channel is halfway between the two ends. Other themes
// get a 16-bit delta: p 100 gives -12 and p 0 gives 37, since -75 / 2 truncates to -37.
VolumeColours volumeSliderColours(int value, int maximum, std::uint32_t themeId) {
    const int p = maximum > 0 ? static_cast<int>(static_cast<std::int64_t>(value) * 100 / maximum) : 0;
    if (themeId <= 1101) {
        auto blend = [p](COLORREF a, COLORREF b) {
            COLORREF result = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int ca = static_cast<int>((a >> shift) & 0xFF);
                const int cb = static_cast<int>((b >> shift) & 0xFF);
                result |= static_cast<COLORREF>(std::clamp(ca + (cb - ca) * p / 100, 0, 255)) << shift;
            }
            return result;
        };
        return {blend(0x00A92F, 0x1F6DD9), blend(0x007F27, 0x024BBA)};
    }
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(-((p - 75) / 2)));
    return {adjustColour(0xCD9994, delta), adjustColour(0xAE5B54, delta)};
}

// Entering small mode keeps the window's top-left, with width at least SmallWindowWidth and
// SmallHeight tall. Leaving restores the normal rectangle. A bottom-docked window stays
// bottom-docked. A window whose right edge lies in the right quarter of the work area keeps that
// right edge and changes width to the left: work 0 to 1600 with right edge 1500 keeps 1500.
RECT smallModeRect(const RECT& window, const RECT& normal, bool enteringSmall, const RECT& work) {
    LONG width = enteringSmall ? std::max<LONG>(normal.right - normal.left, SmallWindowWidth)
                               : normal.right - normal.left;
    LONG height = enteringSmall ? SmallHeight : normal.bottom - normal.top;
    RECT result = enteringSmall ? RECT{window.left, window.top, window.left + width, window.top + height}
                                : RECT{normal.left, normal.top, normal.left + width, normal.top + height};
    if (window.bottom == work.bottom) {
        result.top = work.bottom - height;
        result.bottom = work.bottom;
    }
    if (window.right > work.left + (work.right - work.left) * 3 / 4) {
        const LONG gap = work.right - window.right;
        result.right = work.right - gap;
        result.left = result.right - width;
    }
    return result;
}

// Hits count only between the volume slider's top and the track information's top. lcr 1 uses the
// left margin strip, lcr 2 the gap between the file list and the slider, and otherwise the gap
// between the two columns.
bool splitterHit(const MainLayout& layout, const LayoutState& s, int x, int y) {
    if (s.small || layout.compact) return false;
    const WidgetPlace& info = layout[WidgetTrackInfo];
    const WidgetPlace& volume = layout[WidgetVolume];
    if (y < volume.y || y >= info.y) return false;
    const WidgetPlace& files = layout[WidgetFileList];
    const WidgetPlace& play = layout[WidgetPlayList];
    if (s.lcr == 1) return x >= 0 && x < s.marginBig;
    if (s.lcr == 2) return x >= files.right() && x < volume.x;
    const WidgetPlace& left = s.swapPanels ? play : files;
    const WidgetPlace& right = s.swapPanels ? files : play;
    return x >= left.right() && x < right.x;
}

// The new left width is clamped to 34 .. total - 34 and returned as an offset from the unsplit
// width. Example: base 300, total 640, startSplit 10, dx 400 gives 710, clamped to 606, so the
// result is 306.
int draggedSplit(int width, const LayoutState& s, int startSplit, int dx) {
    constexpr int MinimumColumn = 34;
    const int base = (width - VolumeWidth - s.marginBig) / 2 - s.marginSmall / 2 - s.marginBig;
    const int total = width - 3 * s.marginBig - VolumeWidth - s.marginSmall;
    const int leftWidth =
        std::clamp(base + startSplit + dx, MinimumColumn, std::max(total - MinimumColumn, MinimumColumn));
    return leftWidth - base;
}

// The strip is the band between the bottom of the track information and the top of the graphical
// seek bar.
bool seekStripHit(const MainLayout& layout, const LayoutState& s, int x, int y) {
    if (s.small || layout.compact || !s.seekGraphical) return false;
    const WidgetPlace& seek = layout[WidgetSeekBar];
    const WidgetPlace& info = layout[WidgetTrackInfo];
    return x >= s.marginBig && x < seek.right() && y >= info.bottom() && y < seek.y;
}

// The result is always odd. Height 600, marginBig 4, marginSmall 2 give 354, halved to 177, so
// 353.
int largestSeekHeight(int height, const LayoutState& s) {
    return 2 * ((height - 4 * s.marginBig - 2 * s.marginSmall - 226) / 2) - 1;
}

// The wanted height is the distance from the pointer to the bottom margin, kept between 45 and the
// smaller of 515 and the largest height; 45 wins when the window is too short.
int draggedSeekHeight(int height, const LayoutState& s, int pointerY) {
    const int wanted = height - s.marginBig - pointerY;
    const int top = std::min(515, largestSeekHeight(height, s));
    return std::max(45, std::min(wanted, top));
}

// Resets to 103, or to less on a short window, but never below 45.
int resetSeekHeight(int height, const LayoutState& s) {
    return std::max(45, std::min(103, largestSeekHeight(height, s)));
}
