// What the window tools do to any program's top-level window, ours or
// another's. A handle is the window the desktop reports (the foreground
// window, the window under the pointer); our own windows take the same path
// as the program's own calls. GUI thread only. Each returns false when there
// is no display or the window is gone.
#pragma once

#include "platform/win_types.h"

// Always on top: _NET_WM_STATE_ABOVE for another program's window.
bool isWindowTopmost(HWND hwnd);
bool setWindowTopmost(HWND hwnd, bool on);

// Asks another program to close its window: the window manager's
// _NET_CLOSE_WINDOW, or WM_DELETE_WINDOW sent directly when none runs. Our own
// windows get WM_SYSCOMMAND SC_CLOSE.
bool closeWindow(HWND hwnd);

// The window's client area in screen coordinates (the X window itself for
// another program's window, without the window manager's frame).
bool windowClientRectOnScreen(HWND hwnd, RECT* rect);

// Enabling another program's window has no X equivalent: nothing happens and
// the answer is FALSE ("was not disabled").
BOOL EnableWindow(HWND hwnd, BOOL enable);

// Whether the window (ours or another program's) still exists.
bool windowExists(HWND hwnd);

// The window that was active last before `hwnd` (ours or another
// program's), as the window manager reported its active window; 0 when
// none is known or it is gone. By the time a window hears of its own
// activation the desktop already names it as the active one, so the window
// to give the foreground back to has to be remembered as it changes.
HWND activeWindowBefore(HWND hwnd);
