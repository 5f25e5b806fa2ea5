// WM_PAINT for the platform's own small windows (inside platform/).
#pragma once

#include <functional>

#include "platform/window_messages.h"

// Validates the window and redraws its whole client area: `draw` paints into a
// memory DC of width x height, which then goes to the window in one copy.
void paintBuffered(HWND hwnd, int width, int height, const std::function<void(HDC)>& draw);
