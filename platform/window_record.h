// What the platform keeps about each window of the process (inside platform/).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/window_messages.h"

typedef struct _cairo_surface cairo_surface_t;

struct WindowRecord {
    Window xid = 0;
    WNDPROC procedure = nullptr;
    std::u16string className;
    std::u16string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::intptr_t userData = 0;

    RECT rect;              // screen coordinates, frame included
    RECT restoreRect;       // the normal rectangle while maximized
    bool shown = false;     // the program asked for it to be visible
    bool viewable = false;  // the server has mapped it
    bool minimized = false;
    bool maximized = false;
    bool activateWhenMapped = false;
    bool overrideRedirect = false;  // menus and other transient pop-ups

    // The first placement by a window manager: from the first show until the
    // manager's answer is known, the position asked for stands (see
    // applyServerGeometry).
    bool placementPending = false;
    bool placementAsserted = false;
    DWORD placementDeadline = 0;

    RECT invalid;  // client coordinates; empty when valid
    bool frameDirty = false;

    // Opened at the window's first key: reading the input method's compose
    // tables is the dearest step of showing a window.
    XIC inputContext = nullptr;
    bool inputContextTried = false;
    HMENU systemMenu = nullptr;
    cairo_surface_t* drawable = nullptr;  // window DC target, made on first use
    HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG as the program set them (not owned)
};

namespace windows {

WindowRecord* find(HWND hwnd);
WindowRecord* findX(Window xid);
std::vector<HWND> all();

// Border width for a style: WS_THICKFRAME 4, WS_BORDER 1, none 0.
int borderFor(DWORD style);
int border(const WindowRecord& window);
int clientWidth(const WindowRecord& window);
int clientHeight(const WindowRecord& window);

// Applies a rectangle the server reported (ConfigureNotify) and sends WM_MOVE
// and WM_SIZE when it changed. While the first placement is pending, a
// position other than the one asked for is not taken: it is an early report
// from before the window manager placed the window, or the manager put it
// elsewhere, and the position is asked for once more.
//
void applyServerGeometry(WindowRecord& window, int x, int y, int width, int height);
void noteMapped(WindowRecord& window, bool viewable);
void noteFocus(WindowRecord& window, bool focused);
void noteStateChange(WindowRecord& window);
void addInvalid(WindowRecord& window, const RECT& clientRect);
// The first window with a pending paint, or 0.
HWND nextToPaint();
void releaseDrawable(WindowRecord& window);
// The X connection is lost: every window becomes a record only (nothing to
// paint, no server resources to free), answering from its last known state.
void forgetServer();

// Publishes the position and the procedure's WM_GETMINMAXINFO limits to the
// window manager (WM_NORMAL_HINTS). May destroy the window through its
// procedure; look it up again afterwards.
void refreshSizeHints(WindowRecord& window);

// WM_SETICON: keeps the handle (the program owns it) and publishes the
// pixels of both icons as _NET_WM_ICON. Returns the previous icon.
HICON setIcon(WindowRecord& window, WPARAM which, HICON icon);

// Input focus bookkeeping for GetFocus and keyboard routing.
HWND focused();

// An override-redirect pop-up (menus): placed exactly, never managed.
HWND createPopup(WNDPROC procedure, int x, int y, int width, int height);
// Maps a window and waits (briefly) until the server shows it.
bool mapAndWait(WindowRecord& window);
// Makes the window the owner of keyboard input (no window manager involved).
void focusDirectly(WindowRecord& window);

}  // namespace windows
