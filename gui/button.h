// Button (kind 0): push and toggle buttons with a text or symbol glyph, or a
// cell of a bitmap strip. Also the parts of the caption bar and scroll bars.
//
// A click reaches the callback as WM_LBUTTONDOWN and, when released inside,
// as WM_LBUTTONUP. Toggle buttons (toggleState 1 or 2) switch state on every
// completed click; state 1 is drawn pressed.
#pragma once

#include "gui/bitmap_strip.h"
#include "gui/widget.h"

constexpr int ButtonTextUnits = 260;

// Button styles.
constexpr int ButtonStyle3D = 0;
constexpr int ButtonStyleFlat = 1;
constexpr int ButtonStyleFlatAccent = 2;

// Toggle states.
constexpr int TogglePush = 0;
constexpr int ToggleOn = 1;
constexpr int ToggleOff = 2;

class Button : public Widget {
public:
    // text null: empty. Visible, no focus, minimum 4 x 8, 3D style.
    Button(const char16_t* text, WidgetCallback callback, int x, int y, int width, int height);

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    bool paint() override;

    // The setters of what the button shows mark it for repaint when it
    // changes. Replaces the caption (cut to 259 units).
    void setText(const char16_t* newText);
    // The cell of the bitmap strip drawn in glyph mode.
    void setGlyph(int cell);
    // TogglePush, ToggleOn or ToggleOff.
    void setToggleState(int state);
    // Whether the button is drawn down (pressed look or toggle on).
    bool isDown() const { return pressedLook || toggleState == ToggleOn; }

    COLORREF textColour = 0;
    COLORREF faceTop = 0;
    COLORREF faceBottom = 0;
    COLORREF light = 0;
    COLORREF dark = 0;
    COLORREF shadow = 0;
    COLORREF accent = 0;
    char16_t text[ButtonTextUnits] = {};
    int clipLeft = 1;
    int clipTop = 1;
    int clipRight = 1;
    int clipBottom = 1;
    bool pressedLook = false;
    int style = ButtonStyle3D;
    int textOffsetX = 0;
    int textOffsetY = 0;
    bool glyphMode = false;
    int glyphIndex = 0;
    BitmapStrip* strip = nullptr;
    int toggleState = TogglePush;
};

// Whether a visible button lies under the point.
bool buttonHit(Button* button, int x, int y);

// Press tracking shared by buttons and canvases, which look pressed while a
// press that started on them stays over them.
// A move with the left button held while pressed: pressedLook follows the
// pointer; 1 (after a repaint) when it changed.
LRESULT followPress(Widget& widget, bool& pressedLook, LPARAM lParam);
// The release: 1 when the press ends on the widget. A pressed look is
// cleared, switching a toggle state of 1 or 2, and repainted.
LRESULT endPress(Widget& widget, bool& pressedLook, int& toggleState, LPARAM lParam);
