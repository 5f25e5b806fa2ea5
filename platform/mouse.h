// Mouse capture and the pointer position.
#pragma once

#include "platform/window_messages.h"

// While a window holds the capture, every mouse message goes to it, with
// client coordinates that may lie outside its area. Returns the previous
// capture window. WM_CAPTURECHANGED tells the window that loses it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Screen coordinates of the pointer.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
