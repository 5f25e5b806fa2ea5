/*
 * Carries out topmost, close and client-rectangle work on any top-level window, first asking
 * windows::find whether the handle is one of the program's own windows. Own windows go through the
 * program's own calls. Any other handle is used as an X window id and handled either with direct X
 * calls or with EWMH client messages that sendToRoot posts for the window manager. X calls on
 * another program's window run under an x11::ErrorTrap, so a window that vanished in the meantime
 * gives false.
 */
#include "platform/other_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/message_queue.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// Builds a 32-bit ClientMessage naming xid and sends it to the root window with the substructure
// masks, where a window manager takes EWMH requests. data.l[0..2] carry the request's arguments,
// e.g. for _NET_WM_STATE the action (1 add, 0 remove) and the state atom.
void sendToRoot(Window xid, const char* message, long a, long b, long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = x11::atom(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = 1;  // a request from a pager-like tool: the user's own wish
    XSendEvent(x11::display(), x11::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

// True only when XGetWindowAttributes succeeds and the trap reports no failure, so a destroyed id
// reads as absent.
bool exists(Window xid) {
    XWindowAttributes attributes;
    x11::ErrorTrap trap;
    const Status ok = XGetWindowAttributes(x11::display(), xid, &attributes);
    return ok && !trap.failed();
}

}  // namespace

bool isWindowTopmost(HWND hwnd) {
    if (windows::find(hwnd)) return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    Display* display = x11::display();
    if (!display || !hwnd) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    x11::ErrorTrap trap;
    // Reads at most 64 longs of _NET_WM_STATE as an atom list; the window is topmost when any
    // entry is _NET_WM_STATE_ABOVE, and format 32 is required before the buffer is read as Atoms.
    XGetWindowProperty(display, static_cast<Window>(hwnd), x11::atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                       &type, &format, &items, &after, &data);
    bool above = false;
    if (data && format == 32) {
        const Atom wanted = x11::atom("_NET_WM_STATE_ABOVE");
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) above = above || atoms[i] == wanted;
    }
    if (data) XFree(data);
    return !trap.failed() && above;
}

bool setWindowTopmost(HWND hwnd, bool on) {
    if (windows::find(hwnd)) {
        return SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) !=
               0;
    }
    Display* display = x11::display();
    if (!display || !hwnd || !exists(static_cast<Window>(hwnd))) return false;
    const auto xid = static_cast<Window>(hwnd);
    if (x11::hasWindowManager()) {
        // With a window manager the change is only requested: true means the message went out, not
        // that the state changed.
        sendToRoot(xid, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(x11::atom("_NET_WM_STATE_ABOVE")), 0);
        XFlush(display);
        return true;
    }
    // Without a window manager the state is only a note on the window; the
    // stacking is done here.
    x11::ErrorTrap trap;
    const Atom above = x11::atom("_NET_WM_STATE_ABOVE");
    if (on) {
        // PropModeReplace leaves just the ABOVE atom and switching off deletes the whole property,
        // so other state atoms are dropped; the window is raised once here.
        XChangeProperty(display, xid, x11::atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
        XRaiseWindow(display, xid);
    } else {
        XDeleteProperty(display, xid, x11::atom("_NET_WM_STATE"));
    }
    return !trap.failed();
}

bool closeWindow(HWND hwnd) {
    if (windows::find(hwnd)) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    Display* display = x11::display();
    if (!display || !hwnd || !exists(static_cast<Window>(hwnd))) return false;
    const auto xid = static_cast<Window>(hwnd);
    if (x11::windowManagerSupports("_NET_CLOSE_WINDOW")) {
        // data: timestamp, source indication 2 (a pager: the user asked)
        sendToRoot(xid, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0);
        XFlush(display);
        return true;
    }
    // Fallback without _NET_CLOSE_WINDOW: WM_DELETE_WINDOW goes straight to the window's owner
    // with no event mask. True only means the send raised no error; the program may still keep its
    // window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = x11::atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x11::atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    x11::ErrorTrap trap;
    XSendEvent(display, xid, False, NoEventMask, &event);
    return !trap.failed();
}

bool windowClientRectOnScreen(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    if (windows::find(hwnd)) {
        WINDOWINFO info{};
        if (!GetWindowInfo(hwnd, &info)) return false;
        *rect = info.rcClient;
        return true;
    }
    Display* display = x11::display();
    if (!display || !hwnd) return false;
    Window root = 0;
    Window child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    x11::ErrorTrap trap;
    // XGetGeometry supplies the size; its x and y are then overwritten by translating the window's
    // origin (0, 0) to root coordinates. Example: a 300x200 window at (50, 40) gives {50, 40, 350,
    // 240}.
    if (!XGetGeometry(display, static_cast<Window>(hwnd), &root, &x, &y, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(display, static_cast<Window>(hwnd), x11::rootWindow(), 0, 0, &x, &y, &child) ||
        trap.failed()) {
        return false;
    }
    *rect = RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
    return true;
}

BOOL EnableWindow(HWND, BOOL) {
    return FALSE;
}
