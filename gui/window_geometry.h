// Where a window's client area lies on the screen, worked out from the window
// rectangle and the border widths (the toolkit's own frame), and point
// conversions built on it. GUI thread only.
#pragma once

#include "platform/window_messages.h"

// The client rectangle in screen coordinates. windowRect null: GetWindowRect.
// The borders are 1 pixel, or the window's border widths with WS_THICKFRAME;
// the client area sits against the right and bottom borders.
RECT clientRectOnScreen(HWND hwnd, const RECT* windowRect);

void screenToClientPoint(HWND hwnd, POINT& point);
void clientToScreenPoint(HWND hwnd, POINT& point);
