// Canvas (kind 7): a widget whose keys, ticks and painting belong to the
// application's callback. The callback hears WM_CREATE at construction,
// WM_DESTROY at destruction, WM_SIZE and WM_MOVE from setBounds, WM_TIMER on
// every tick and WM_NCPAINT (133) when the canvas must be painted: it then
// paints the canvas rectangle into the window's memory DC itself.
#pragma once

#include "gui/widget.h"

class Canvas : public Widget {
public:
    // Visible, no focus, minimum 4 x 8, notify on; size left at 0 x 0.
    Canvas(WidgetCallback callback, int x, int y);

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    bool paint() override;
    void destroy(int freeFlag) override;

    bool pressedLook = false;
    // 1 and 2 alternate on each completed click when set to one of them.
    int toggleState = 0;
};
