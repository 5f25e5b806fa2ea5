// Top-level windows with a window procedure, on X11.
//
// A window handle is the X window id. Every window of the process has a
// procedure (hwnd, message, wParam, lParam) that receives the Windows message
// numbers. All functions here run on the GUI thread (the thread that opened the
// display); PostMessageW (message_queue.h) is the one way in from other threads.
//
// Frame: the X window covers the whole window rectangle. The style decides a
// border drawn by the program itself inside it (WS_THICKFRAME: 4 pixels,
// WS_BORDER alone: 1 pixel); the client area is what lies inside the border.
// Windows are undecorated; the window manager only moves and resizes them when
// asked through the hit codes of WM_NCHITTEST (DefWindowProcW). Without a
// window manager the platform moves and resizes them itself.
#pragma once

#include <string>

#include "platform/window_messages.h"

// Opens the connection to the X server that DISPLAY names, on the calling
// thread, which becomes the GUI thread. False when no server can be reached:
// the program then has no windows at all.
bool openWindowSystem();
// The display the connection is made to, for messages.
std::string windowSystemName();

// Classes carry only the procedure; the class name is looked up by
// CreateWindowExW. Registering a name twice fails (returns 0) as on Windows.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance);

// Creates the window hidden unless the style has WS_VISIBLE. WM_CREATE is sent
// before it returns. 0 without a display or an unknown class.
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then frees the window. False for an unknown handle.
BOOL DestroyWindow(HWND hwnd);
// The default handling: hit testing, moving and resizing from hit codes,
// WM_CLOSE destroys, Alt+F4 closes, WM_SYSCOMMAND minimises, maximises,
// restores and closes, WM_PAINT validates, WM_NCPAINT draws a plain frame,
// WM_GETMINMAXINFO leaves the defaults, WM_SETICON keeps the icon (the caller
// still owns it) and shows it to the desktop, WM_GETICON returns it.
//
// What the desktop reads: WM_CLASS "quelmor", "Quelmor"; the title as
// _NET_WM_NAME in UTF-8, kept in step with SetWindowTextW; _NET_WM_PID with
// WM_CLIENT_MACHINE; the
// class icon or WM_SETICON's icons as _NET_WM_ICON; WM_GETMINMAXINFO's
// minimum (and a maximum the procedure set) as WM_NORMAL_HINTS, asked again
// whenever the window is placed, shown, reframed or dragged by its frame.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// SW_HIDE, SW_SHOWNORMAL, SW_SHOW, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_RESTORE,
// SW_SHOWNOACTIVATE, SW_SHOWNA, SW_MINIMIZE. Returns whether it was visible.
BOOL ShowWindow(HWND hwnd, int command);
// Sends WM_PAINT now when part of the window is invalid.
BOOL UpdateWindow(HWND hwnd);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Client size at (0, 0).
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// HWND_TOPMOST / HWND_NOTOPMOST switch the above-others state; SWP_NOMOVE,
// SWP_NOSIZE, SWP_SHOWWINDOW, SWP_HIDEWINDOW, SWP_NOACTIVATE, SWP_FRAMECHANGED.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);

// GWL_STYLE, GWL_EXSTYLE (WM_STYLECHANGED follows a change; WS_EX_TOPMOST and
// WS_EX_TOOLWINDOW take effect at once), GWLP_USERDATA.
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
std::intptr_t GetWindowLongPtrW(HWND hwnd, int index);
std::intptr_t SetWindowLongPtrW(HWND hwnd, int index, std::intptr_t value);

BOOL SetWindowTextW(HWND hwnd, const char16_t* text);
// Copies at most size - 1 units and a terminator; returns the units copied.
int GetWindowTextW(HWND hwnd, char16_t* buffer, int size);
// A window of this process by class name and/or title (null matches any).
HWND FindWindowW(const char16_t* className, const char16_t* title);

// Invalidating collects the rectangle; WM_PAINT arrives when the queue is
// otherwise empty. A null rectangle is the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// Activation. The foreground window is the window manager's active window
// (any program's); without a window manager, the window with input focus.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Minimises (iconifies) the window.
BOOL CloseWindow(HWND hwnd);

// SPI_GETWORKAREA: the screen without the panels (_NET_WORKAREA).
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT winIni);
int GetSystemMetrics(int index);

// Process id of the program that owns a window (_NET_WM_PID); 0 if unknown.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// The top-level window under a screen point (any program's), or 0.
HWND WindowFromPoint(POINT point);
