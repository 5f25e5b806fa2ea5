/*
 * Runs a scroll bar built from three flat buttons (two arrows and a thumb) placed over a track.
 * layout turns position and range into the arrow size and the thumb's place, and placeParts,
 * onMouse and paint all build on it. A left press records which part was hit in pressPart and
 * activePart. Moves then either drag the thumb or switch the repeat on and off, and each onTick
 * steps the position for the active arrow or track part until the button is released.
 */
#include "gui/scroll_bar.h"

#include <algorithm>

#include "gui/drawing.h"

namespace {

constexpr int MinThumbLength = 8;

// Every part starts 30 x 30; placeParts later gives each its real bounds.
Button* makePart(const char16_t* glyph, int x, int y) {
    auto* button = new Button(glyph, nullptr, x, y, 30, 30);
    button->style = ButtonStyleFlat;
    return button;
}

}  // namespace

ScrollBar::ScrollBar(int left, int top, int w, int h) {
    kind = KindScrollBar;
    minWidth = 11;
    minHeight = 11;
    visible = true;
    position = 0;
    range = 1;
    orientation = ScrollVertical;
    firstArrow.reset(makePart(u"5", 0, 0));
    secondArrow.reset(makePart(u"6", 0, 50));
    thumb.reset(makePart(u"", 0, 30));
    firstArrow->textOffsetX = -1;
    firstArrow->textOffsetY = 1;
    secondArrow->textOffsetX = -1;
    secondArrow->textOffsetY = -1;
    // Only the first arrow's font is created; the second gets a copy of it.
    createFont(firstArrow->font, u"Marlett", 14, 0, SYMBOL_CHARSET);
    copyFont(firstArrow->font, secondArrow->font);
    setBounds(left, top, w, h);
}

ScrollBar::~ScrollBar() {
    releaseParts();
}

void ScrollBar::releaseParts() {
    secondArrow.reset();  // shares the first arrow's font
    firstArrow.reset();
    thumb.reset();
}

void ScrollBar::destroy(int freeFlag) {
    releaseParts();
    Widget::destroy(freeFlag);
}

void ScrollBar::attachSurface(const Surface& windowBuffer) {
    Widget::attachSurface(windowBuffer);
    for (Button* part : {firstArrow.get(), secondArrow.get(), thumb.get()}) part->attachSurface(windowBuffer);
}

bool ScrollBar::setPosition(int newPosition) {
    if (newPosition > 0 && newPosition < range) {
        position = newPosition;
        return true;
    }
    position = newPosition < range ? 0 : range - 1;
    return false;
}

ScrollBar::Layout ScrollBar::layout() const {
    Layout result;
    const int length = barLength();
    const int safeRange = std::max(range, 1);
    // The arrows take the bar's thickness but always leave at least 4 pixels of length.
    result.arrowSide = std::min(barThickness(), length - 4);
    const int track = length - 2 * result.arrowSide;
    // The thumb is one range step of the track long, but never shorter than MinThumbLength. When
    // it is raised to that minimum, its travel is shortened by the same amount so it still fits.
    // Example: height 200, width 17, range 50, position 25 gives arrowSide 17, track 166 and a raw
    // thumb of 2. The thumb becomes 8 long, its travel is 158, and it starts 17 + 79 = 96 pixels
    // down.
    int thumbLength = track / safeRange - 1;
    int shortened = 0;
    if (thumbLength < MinThumbLength) {
        thumbLength = MinThumbLength;
        shortened = MinThumbLength;
    }
    const int start = barStart();
    int thumbStart = start + result.arrowSide +
                     static_cast<int>(static_cast<long long>(track - shortened) * position / safeRange);
    // The last position puts the thumb against the second arrow.
    if (position >= safeRange - 1) thumbStart = start + length - result.arrowSide - thumbLength;
    // Keeps the thumb's end within the bar.
    thumbStart = std::min(thumbStart, start + length - thumbLength);
    result.thumbStart = thumbStart;
    result.thumbLength = thumbLength;
    return result;
}

void ScrollBar::placeParts() {
    const Layout parts = layout();
    if (orientation == ScrollVertical) {
        firstArrow->setBounds(x, y, width, parts.arrowSide);
        secondArrow->setBounds(x, y + height - parts.arrowSide, width, parts.arrowSide);
        thumb->setBounds(x, parts.thumbStart, width, parts.thumbLength);
    } else {
        firstArrow->setBounds(x, y, parts.arrowSide, height);
        secondArrow->setBounds(x + width - parts.arrowSide, y, parts.arrowSide, height);
        thumb->setBounds(parts.thumbStart, y, parts.thumbLength, height);
    }
}

bool ScrollBar::onKey(UINT, WPARAM, LPARAM) {
    return false;
}

bool ScrollBar::moveBy(int delta) {
    // The position stays within 0..range - 1, or at 0 for a range below 1. The result says whether
    // it changed.
    const int moved = std::clamp(position + delta, 0, std::max(range - 1, 0));
    if (moved == position) return false;
    position = moved;
    return true;
}

LRESULT ScrollBar::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    const bool inside = hitTest(px, py);
    switch (message) {
        case WM_LBUTTONDOWN: {
            if (!inside) return 0;
            // The parts are placed first so the buttons test the press against the current
            // geometry.
            placeParts();
            int part = PartNone;
            if (firstArrow->onMouse(message, wParam, lParam)) {
                part = PartFirstArrow;
                // An arrow steps once right away; onTick repeats the step while the arrow stays
                // held.
                moveBy(-1);
            } else if (secondArrow->onMouse(message, wParam, lParam)) {
                part = PartSecondArrow;
                moveBy(1);
            } else if (thumb->onMouse(message, wParam, lParam)) {
                part = PartThumb;
                // grabOffset is how far into the thumb the press landed, so dragging keeps that
                // same point under the pointer.
                grabOffset = along(px, py) - along(thumb->x, thumb->y);
            } else {
                part = along(px, py) < along(thumb->x, thumb->y) ? PartTrackBefore : PartTrackAfter;
            }
            pressPart = part;
            activePart = part;
            pressed = true;
            redraw();
            return 1;
        }
        case WM_MOUSEMOVE: {
            // wParam must equal MK_LBUTTON exactly, so moves with a modifier key or a second
            // button held are ignored.
            if (wParam != MK_LBUTTON) return 0;
            if (pressed && pressPart == PartThumb) {
                const Layout parts = layout();
                // The thumb's free travel is mapped onto the range. Example: with 150 free pixels
                // and range 50, a thumb start 75 pixels past the first arrow gives position 25.
                const int free = barLength() - 2 * parts.arrowSide - parts.thumbLength;
                if (free <= 0) return 0;
                long long target =
                    static_cast<long long>(along(px, py) - grabOffset - barStart() - parts.arrowSide) *
                    range / free;
                if (target < 0) target = 0;
                if (target >= range) target = range - 1;
                if (target == position) return 0;
                position = static_cast<int>(target);
                redraw();
                return 1;
            }
            // Leaving the bar clears activePart, which stops the repeat and the pressed look.
            if (!inside || !pressed) {
                if (activePart == PartNone) return 0;
                activePart = PartNone;
                redraw();
                return 1;
            }
            // A held track part stays active anywhere inside the bar. A held arrow is active only
            // while the pointer is over it, so the repeat pauses when the pointer leaves the arrow
            // and resumes when it comes back.
            int followed = pressPart;
            if (pressPart == PartFirstArrow)
                followed = buttonHit(firstArrow.get(), px, py) ? PartFirstArrow : PartNone;
            if (pressPart == PartSecondArrow)
                followed = buttonHit(secondArrow.get(), px, py) ? PartSecondArrow : PartNone;
            if (followed == activePart) return 0;
            activePart = followed;
            redraw();
            return 1;
        }
        case WM_LBUTTONUP: {
            // The release counts as handled when it ends a press inside the bar or when a part was
            // still active.
            LRESULT result = (inside && pressed) || activePart != PartNone ? 1 : 0;
            activePart = PartNone;
            for (Button* part : {firstArrow.get(), secondArrow.get(), thumb.get()}) {
                part->pressed = false;
                part->pressedLook = false;
            }
            if (pressed) redraw();
            pressed = false;
            return result;
        }
        default:
            return 0;
    }
}

bool ScrollBar::onTick() {
    firstArrow->onTick();
    secondArrow->onTick();
    thumb->onTick();
    int delta = 0;
    // Track steps are a hundredth of the range once the range exceeds 100. Example: range 1000
    // moves 10 per tick.
    const int trackStep = range > 100 ? range / 100 : 1;
    switch (activePart) {
        case PartFirstArrow:
            delta = -1;
            break;
        case PartTrackBefore:
            delta = -trackStep;
            break;
        case PartSecondArrow:
            delta = 1;
            break;
        case PartTrackAfter:
            delta = trackStep;
            break;
        default:
            return false;
    }
    if (!moveBy(delta)) return false;
    redraw();
    return true;
}

bool ScrollBar::paint() {
    if (!visible) return false;
    placeParts();
    const Layout parts = layout();
    beginWidgetDrawing(surface, font, x, y);
    const bool vertical = orientation == ScrollVertical;
    const int side = parts.arrowSide;
    // The layout is in window coordinates, but drawing here is relative to the widget, so the
    // thumb's ends are shifted by the bar's start.
    const int thumbFrom = parts.thumbStart - barStart();
    const int thumbTo = thumbFrom + parts.thumbLength;
    if (vertical) {
        horizontalGradient(surface, RECT{0, side, width, height - side}, trackStart, trackEnd);
        if (activePart == PartTrackBefore)
            fillRectangle(surface, RECT{0, side, width, thumbFrom}, pressedTrack);
        if (activePart == PartTrackAfter)
            fillRectangle(surface, RECT{0, thumbTo, width, height - side}, pressedTrack);
    } else {
        verticalGradient(surface, RECT{side, 0, width - side, height}, trackStart, trackEnd);
        if (activePart == PartTrackBefore)
            fillRectangle(surface, RECT{side, 0, thumbFrom, height}, pressedTrack);
        if (activePart == PartTrackAfter)
            fillRectangle(surface, RECT{thumbTo, 0, width - side, height}, pressedTrack);
    }
    endWidgetDrawing(surface);
    // The buttons are painted last, over the track, with the active part showing pressed.
    firstArrow->pressedLook = activePart == PartFirstArrow;
    secondArrow->pressedLook = activePart == PartSecondArrow;
    thumb->pressedLook = activePart == PartThumb;
    firstArrow->paint();
    secondArrow->paint();
    thumb->paint();
    return true;
}
