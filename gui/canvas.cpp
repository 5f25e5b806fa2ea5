#include "gui/canvas.h"

#include "gui/button.h"

Canvas::Canvas(WidgetCallback handler, int left, int top) {
    kind = KindCanvas;
    callback = handler;
    notify = true;
    focusState = FocusNever;
    tabStop = false;
    minWidth = 4;
    minHeight = 8;
    visible = true;
    callBack(WM_CREATE, 0, 0);
    setBounds(left, top, KeepValue, KeepValue);
}

LRESULT Canvas::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            if (!hitsPoint(lParam)) return 0;
            // A callback that takes the press owns the click: the window does not
            // pass the press on again.
            if (callback && callback(0, WM_LBUTTONDOWN, wParam, lParam)) {
                pressed = true;
                pressedLook = true;
                redraw();
                return 0;
            }
            return 1;
        case WM_MOUSEMOVE:
            return (wParam & MK_LBUTTON) && pressed ? followPress(*this, pressedLook, lParam) : 0;
        case WM_LBUTTONUP:
            return endPress(*this, pressedLook, toggleState, lParam);
        default:
            return 0;
    }
}

bool Canvas::onKey(UINT message, WPARAM wParam, LPARAM lParam) {
    return callBack(message, wParam, lParam) != 0;
}

bool Canvas::onTick() {
    return callBack(WM_TIMER, 0, 0) != 0;
}

bool Canvas::paint() {
    // Hidden widgets are never painted, not even by their owner's callback.
    if (!visible) return false;
    return callBack(WM_NCPAINT, 0, 0) != 0;
}

void Canvas::destroy(int freeFlag) {
    callBack(WM_DESTROY, 0, 0);
    Widget::destroy(freeFlag);
}
