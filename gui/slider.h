// Slider (kind 2): a value bar 0..maximum with its percentage written over it,
// in two colours where the fill passes under the text. Used for the volume and
// the position. With notify set the application's callback paints it (it gets
// WM_NCPAINT) instead.
#pragma once

#include "core/text_buffer.h"
#include "gui/widget.h"

constexpr int SliderVertical = 0;
constexpr int SliderHorizontal = 1;

class Slider : public Widget {
public:
    // x is left as it is; visible, no focus, minimum 4 x 8, value 0 of 1.
    Slider(int y, int width, int height, WidgetCallback callback);

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    // Before the text is drawn the callback gets (WM_NCPAINT, 0, TextBuffer*)
    // and may rewrite the text.
    bool paint() override;
    // The redraw-widget message repaints.
    void onCommand(UINT message, WPARAM highWord, LPARAM lParam) override;

    // value = v clamped to 0..maximum.
    void setValue(int v);

    COLORREF textColour = 0;
    COLORREF trackTop = 0;
    COLORREF trackBottom = 0;
    COLORREF frameLight = 0;
    COLORREF frameDark = 0;
    COLORREF fillTextColour = 0;
    COLORREF fillStart = 0;
    COLORREF fillEnd = 0;
    COLORREF altFillStart = 0;
    COLORREF altFillEnd = 0;
    TextBuffer text;
    int showTenths = 0;
    int value = 0;
    int maximum = 1;
    int insetLeft = 1;
    int insetTop = 1;
    int insetRight = 1;
    int insetBottom = 1;
    bool altFill = false;
    bool twoToneText = true;
    int orientation = SliderHorizontal;

private:
    void valueFromPoint(int px, int py);
    void buildText();
};
