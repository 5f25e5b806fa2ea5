/*
 * Places a window's client area on the screen by subtracting border widths from the right and
 * bottom edges of the window rectangle. Points are shifted between screen and client coordinates
 * by that rectangle's top-left corner.
 */
#include "gui/window_geometry.h"

#include "platform/window_system.h"

RECT clientRectOnScreen(HWND hwnd, const RECT* windowRect) {
    RECT window;
    if (windowRect) {
        window = *windowRect;
    } else {
        GetWindowRect(hwnd, &window);
    }
    RECT client;
    GetClientRect(hwnd, &client);
    WINDOWINFO info;
    int bx = 1;
    int by = 1;
    if (GetWindowInfo(hwnd, &info) && (info.dwStyle & WS_THICKFRAME)) {
        bx = static_cast<int>(info.cxWindowBorders);
        by = static_cast<int>(info.cyWindowBorders);
    }
    RECT result;
    // Example: window right 500 and border 4 with client width 300 give right 496 and left 196.
    result.right = window.right - bx;
    result.left = result.right - (client.right - client.left);
    result.bottom = window.bottom - by;
    result.top = result.bottom - (client.bottom - client.top);
    return result;
}

void screenToClientPoint(HWND hwnd, POINT& point) {
    RECT client = clientRectOnScreen(hwnd, nullptr);
    point.x -= client.left;
    point.y -= client.top;
}

void clientToScreenPoint(HWND hwnd, POINT& point) {
    RECT client = clientRectOnScreen(hwnd, nullptr);
    point.x += client.left;
    point.y += client.top;
}
