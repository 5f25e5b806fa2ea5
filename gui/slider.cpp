/*
 * Shows a value from 0 to maximum as a filled bar, horizontal or vertical, with a percentage text
 * over it. A press or a drag with the left button sets the value from the pointer position. paint
 * draws the track, the fill up to the value and the text. The text is built anew on each paint and
 * handed to the callback before it is drawn.
 */
#include "gui/slider.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "gui/drawing.h"

namespace {

// The maximum is a public field; a zero one must not divide.
std::int64_t divisor(int maximum) {
    return maximum > 0 ? maximum : 1;
}

}  // namespace

Slider::Slider(int top, int w, int h, WidgetCallback handler) {
    kind = KindSlider;
    callback = handler;
    notify = false;
    focusState = FocusNever;
    tabStop = false;
    minWidth = 4;
    minHeight = 8;
    cursorId = IDC_ARROW_ID;
    visible = true;
    value = 0;
    maximum = 1;
    twoToneText = true;
    orientation = SliderHorizontal;
    setBounds(KeepValue, top, w, h);
}

void Slider::setValue(int v) {
    // A negative maximum pins the value at 0.
    value = std::clamp(v, 0, std::max(maximum, 0));
}

void Slider::valueFromPoint(int px, int py) {
    // The length is split into maximum + 1 equal bands, and the products are kept in 64 bits.
    // Example: width 100, maximum 99, a press 49 pixels in gives 100 * 50 / 100 = 50. The last
    // pixel gives 100, which is clamped to 99. A vertical slider counts from the bottom, so its
    // top row also gives maximum.
    const std::int64_t span = static_cast<std::int64_t>(maximum) + 1;
    std::int64_t v = 0;
    if (orientation == SliderHorizontal) {
        v = width > 0 ? span * (px - x + 1) / width : 0;
    } else {
        v = height > 0 ? span * (height - (py - y)) / height : 0;
    }
    value = static_cast<int>(std::clamp<std::int64_t>(v, 0, std::max(maximum, 0)));
}

LRESULT Slider::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
            // A press must land inside the slider; a move counts only while the slider is pressed
            // and wParam equals MK_LBUTTON exactly.
            if (message == WM_LBUTTONDOWN ? !hitTest(px, py) : (wParam != MK_LBUTTON || !pressed)) return 0;
            valueFromPoint(px, py);
            redraw();
            if (message == WM_LBUTTONDOWN) pressed = true;
            return 1;
        case WM_LBUTTONUP: {
            LRESULT result = hitTest(px, py) && pressed ? 1 : 0;
            if (pressed) redraw();
            pressed = false;
            return result;
        }
        case WM_RBUTTONDOWN:
            // A right press inside is taken as handled but changes nothing.
            return hitTest(px, py) ? 1 : 0;
        default:
            return 0;
    }
}

bool Slider::onKey(UINT, WPARAM, LPARAM) {
    return false;
}

bool Slider::onTick() {
    return true;
}

void Slider::onCommand(UINT message, WPARAM, LPARAM) {
    if (message == WM_REDRAWWIDGET) redraw();
}

void Slider::buildText() {
    const std::int64_t m = divisor(maximum);
    std::u16string shown;
    if (orientation == SliderVertical && value >= maximum) {
        shown = u"M";
    } else {
        // Integer percent, then one tenth digit. Example: value 1 of maximum 3 gives 33 and 333 %
        // 10 = 3, so "33.3%". A vertical slider shows no percent sign, and shows "M" at or above
        // the maximum.
        std::string number = std::to_string(static_cast<std::int64_t>(value) * 100 / m);
        if (showTenths) number += "." + std::to_string(static_cast<std::int64_t>(value) * 1000 / m % 10);
        if (orientation == SliderHorizontal) number += "%";
        // The ASCII digits are widened unit by unit.
        shown.assign(number.begin(), number.end());
    }
    text.assign(shown);
}

bool Slider::paint() {
    if (!visible) return false;
    // With notify set, the callback paints the whole slider instead, and its result is returned.
    if (notify) return callBack(WM_NCPAINT, 0, 0) != 0;
    beginWidgetDrawing(surface, font, x, y);
    const int w = width;
    const int h = height;
    const bool horizontal = orientation == SliderHorizontal;
    const RECT track{insetLeft, insetTop, w - insetRight, h - insetBottom};
    if (horizontal) {
        verticalGradient(surface, track, trackTop, trackBottom);
    } else {
        horizontalGradient(surface, track, trackTop, trackBottom);
    }
    drawBevel(surface, 0, 0, w, h, frameLight, frameDark);

    const std::int64_t m = divisor(maximum);
    const COLORREF start = altFill ? altFillStart : fillStart;
    const COLORREF end = altFill ? altFillEnd : fillEnd;
    RECT filledPart{0, 0, 0, h};
    RECT emptyPart{0, 0, w, h};
    if (horizontal) {
        // d is the right end of the fill. Example: w 100 and value = maximum give 98, which is
        // bumped to 99 so the fill reaches the frame and no divider line is drawn. Half the
        // maximum gives 48, with the line at 48. No fill is drawn below d = 3.
        int d = static_cast<int>((w - 1) * static_cast<std::int64_t>(value) / m) - 1;
        if (d >= w - 2) ++d;
        if (d - 1 >= 2) {
            verticalGradient(surface, RECT{1, insetTop, d, h - insetBottom}, start, end);
            if (d < w - 1) verticalLine(surface, d, insetTop, h - insetTop - insetBottom, frameLight);
        }
        filledPart.right = std::max(d, 0);
        emptyPart.left = filledPart.right;
    } else {
        // t is the top of the fill. Example: h 100 and a full value give 0, which is raised to 2
        // and then dropped to 1. Half the value gives 51, and a zero value gives 99 with no fill.
        int t = h - static_cast<int>((h - 1) * static_cast<std::int64_t>(value) / m) - 1;
        t = std::max(t, 1) + 1;
        if (t <= 2) --t;
        t = std::min(t, h - 1);
        if (h - 1 - t >= 2) {
            horizontalGradient(surface, RECT{insetLeft, t, w - insetRight, h - 1}, start, end);
            if (t > 1 && t < h - 1)
                horizontalLine(surface, insetLeft, t, w - insetLeft - insetRight, frameLight);
        }
        filledPart = RECT{0, t, w, h};
        emptyPart = RECT{0, 0, w, t};
    }

    buildText();
    // The callback gets the text before it is drawn.
    callBack(WM_NCPAINT, 0, reinterpret_cast<LPARAM>(&text));
    // Heights 15 and 16 lift the text one pixel; every other height leaves it centred.
    const int textY = h / 2 + (h < 15 ? 1 : 0) - (h < 17 ? 1 : 0) - font.height / 2;
    setTextAlignment(surface, TA_CENTER | TA_TOP);
    setTextColour(surface, twoToneText ? fillTextColour : textColour);
    // The text is drawn twice at one spot, once for the filled rectangle in the fill text colour
    // and once for the empty one, split at the fill's edge.
    drawTextWhole(surface, w / 2, textY, text.c_str(), &filledPart);
    setTextColour(surface, textColour);
    drawTextWhole(surface, w / 2, textY, text.c_str(), &emptyPart);
    setTextAlignment(surface, TA_LEFT | TA_TOP);
    endWidgetDrawing(surface);
    return true;
}
