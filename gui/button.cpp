/*
 * Implements the push and toggle button and the press tracking it shares with canvases. A left
 * press inside the button sets pressed and the pressed look, and followPress then lets the look
 * follow the pointer. endPress handles the release: it reports whether the press ended inside,
 * flips a toggle and clears pressed. paint draws the face, a frame for the style, and either the
 * centred caption or one cell of the attached strip.
 */
#include "gui/button.h"

#include <algorithm>
#include <string_view>

#include "gui/drawing.h"

bool buttonHit(Button* button, int x, int y) {
    return button && button->visible && button->hitTest(x, y);
}

LRESULT followPress(Widget& widget, bool& pressedLook, LPARAM lParam) {
    const bool inside = widget.hitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // Repaints only when the pointer crosses the widget's edge; any other move returns 0 without
    // drawing.
    if (inside == pressedLook) return 0;
    pressedLook = inside;
    widget.redraw();
    return 1;
}

LRESULT endPress(Widget& widget, bool& pressedLook, int& toggleState, LPARAM lParam) {
    // A result of 1 needs both a release point on the widget and a prior press, so a release with
    // no press before it returns 0.
    const LRESULT result =
        widget.hitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) && widget.pressed ? 1 : 0;
    if (pressedLook) {
        pressedLook = false;
        // 3 - state swaps ToggleOn (1) and ToggleOff (2) and leaves TogglePush alone; a press
        // whose look was moved off the widget does not switch.
        if (toggleState == ToggleOn || toggleState == ToggleOff) toggleState = 3 - toggleState;
        widget.redraw();
    }
    widget.pressed = false;
    return result;
}

Button::Button(const char16_t* initialText, WidgetCallback handler, int left, int top, int w, int h) {
    kind = KindButton;
    callback = handler;
    notify = false;
    focusState = FocusNever;
    tabStop = false;
    visible = true;
    minWidth = 4;
    minHeight = 8;
    setText(initialText);
    setBounds(left, top, w, h);
}

void Button::setText(const char16_t* newText) {
    char16_t next[ButtonTextUnits];
    copyFixedText(next, ButtonTextUnits, newText);
    // Because the cut copy is compared, a new text that matches the current caption in its first
    // 259 units causes no repaint.
    if (std::u16string_view(next) == std::u16string_view(text)) return;
    copyFixedText(text, ButtonTextUnits, next);
    invalidate();
}

void Button::setGlyph(int cell) {
    if (cell == glyphIndex) return;
    glyphIndex = cell;
    invalidate();
}

void Button::setToggleState(int state) {
    if (state == toggleState) return;
    toggleState = state;
    invalidate();
}

LRESULT Button::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            if (!hitsPoint(lParam)) return 0;
            pressedLook = true;
            redraw();
            pressed = true;
            return 1;
        case WM_MOUSEMOVE:
            // wParam must equal MK_LBUTTON exactly, so a move with another button or a modifier
            // key also held is ignored; the canvas tests only the bit.
            return wParam == MK_LBUTTON && pressed ? followPress(*this, pressedLook, lParam) : 0;
        case WM_LBUTTONUP:
            return endPress(*this, pressedLook, toggleState, lParam);
        default:
            return 0;
    }
}

bool Button::onKey(UINT, WPARAM, LPARAM) {
    return false;
}

bool Button::onTick() {
    return true;
}

bool Button::paint() {
    if (!visible) return false;
    beginWidgetDrawing(surface, font, x, y);
    const int w = width;
    const int h = height;
    const bool down = isDown();
    verticalGradient(surface, RECT{0, 0, w, h}, faceTop, faceBottom);
    if (style == ButtonStyleFlat) {
        if (down) {
            drawBevel(surface, 0, 0, w, h, shadow, shadow);
        } else {
            drawBevel(surface, 0, 0, w, h, faceTop, dark);
            drawBevel(surface, 1, 1, w - 2, h - 2, light, shadow);
        }
    } else {
        drawButtonFrame(surface, w, h, light, dark, shadow, down);
    }
    if (style == ButtonStyleFlatAccent) {
        if (down) {
            verticalLine(surface, 2, 3, h - 6, accent);
            horizontalLine(surface, 2, 2, w - 5, accent);
        } else {
            verticalLine(surface, w - 3, 2, h - 4, accent);
            horizontalLine(surface, 2, h - 3, w - 5, accent);
        }
    }
    if (!glyphMode) {
        // The centre, plus one pixel for flat styles and one more while down; TA_CENTER centres
        // the text on it, e.g. a 60-wide flat button that is pressed gives 30 + 1 + 1 = 32.
        const int textX = w / 2 + (style != ButtonStyle3D ? 1 : 0) + (down ? 1 : 0) + textOffsetX;
        const int textY = h / 2 + (down ? 1 : 0) - font.height / 2 + textOffsetY;
        RECT clip{clipLeft, clipTop, w - clipRight, h - clipBottom};
        setTextColour(surface, textColour);
        setTextAlignment(surface, TA_CENTER | TA_TOP);
        drawTextWhole(surface, textX, textY, text, &clip);
        setTextAlignment(surface, TA_LEFT | TA_TOP);
    } else if (strip) {
        const int glyphX = w / 2 + (down ? 1 : 0) - strip->cellWidth / 2;
        const int glyphY = h / 2 - strip->height / 2;
        // The cell size is capped at the button's width less 3 and its height less 2, so a glyph
        // stays within a small button.
        drawStripCell(*strip, glyphIndex, surface.memoryDC, glyphX, glyphY, std::min(strip->cellWidth, w - 3),
                      std::min(strip->height, h - 2));
    }
    endWidgetDrawing(surface);
    return true;
}
