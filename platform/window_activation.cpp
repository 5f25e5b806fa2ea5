// Activation, focus, minimising and questions about other programs' windows.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "platform/input_internal.h"
#include "platform/message_queue.h"
#include "platform/other_windows.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// The top-level window that holds `xid` (the child of the root window).
Window topLevelOf(Window xid) {
    Display* display = x11::display();
    const Window root = x11::rootWindow();
    Window current = xid;
    // Each step climbs one parent link until the parent is the root, for at most 32 steps. A
    // failed XQueryTree, as for a window that is gone, gives 0, and so do xid 0 and the root
    // itself.
    for (int depth = 0; depth < 32 && current && current != root; ++depth) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        x11::ErrorTrap trap;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return current;
        current = parent;
    }
    return current == root ? 0 : current;
}

bool hasWmState(Window xid) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Only the property's type is needed to tell whether WM_STATE is present, so zero length is
    // asked for. Type None means the window lacks it.
    XGetWindowProperty(x11::display(), xid, x11::atom("WM_STATE"), 0, 0, False, AnyPropertyType, &type, &format,
                       &items, &after, &data);
    if (data) XFree(data);
    return type != None;
}

// A window manager's frame holds the program's window somewhere below it.
Window clientWindowOf(Window frame, int depth = 0) {
    // Searches depth first: the frame and windows down to five levels below it are tested, and the
    // first that has WM_STATE or belongs to the program wins.
    if (hasWmState(frame) || windows::findX(frame)) return frame;
    if (depth > 4) return 0;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x11::display(), frame, &rootReturn, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = clientWindowOf(children[i], depth + 1);
    if (children) XFree(children);
    return found;
}

void requestActivation(Window xid) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = x11::atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // CurrentTime gives no user timestamp. The event goes to the root with the redirect masks so
    // that the window manager receives it, as EWMH describes.
    event.xclient.data.l[0] = 2;  // as a pager would: the user's explicit wish
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x11::display(), x11::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x11::display());
}

// The windows the window manager made active, latest first, each once.
// GUI thread only.
struct ActiveHistory {
    // Recording the connection lets watch tell a new connection from the one the list was started
    // on; a new connection clears the list.
    Display* display = nullptr;  // the connection the list belongs to
    std::vector<Window> windows;
};
ActiveHistory history;
constexpr std::size_t HistoryLength = 8;

Window readActiveWindow() {
    long active = 0;
    // A missing or unreadable property gives 0, which noteActive ignores.
    if (!x11::readCardinals(x11::rootWindow(), x11::atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, &active, 1)) return 0;
    return static_cast<Window>(active);
}

void noteActive(Window active) {
    if (!active) return;
    // Erasing before inserting keeps each window once: [A,B,C] with B made active becomes [B,A,C].
    // Entries beyond eight drop from the end, so the oldest go first.
    std::erase(history.windows, active);
    history.windows.insert(history.windows.begin(), active);
    if (history.windows.size() > HistoryLength) history.windows.resize(HistoryLength);
}

}  // namespace

namespace activation {

void watch() {
    Display* display = x11::display();
    // Repeated calls on the same connection do nothing, so callers such as activeWindowBefore may
    // call this every time.
    if (!display || history.display == display) return;
    history = ActiveHistory{display, {}};
    XWindowAttributes root{};
    // XSelectInput replaces this client's mask on the root, so the present mask is ORed in to keep
    // the other selections.
    if (XGetWindowAttributes(display, x11::rootWindow(), &root))
        XSelectInput(display, x11::rootWindow(), root.your_event_mask | PropertyChangeMask);
    // Seeds the list with the window that is already active, since no change event will report it.
    noteActive(readActiveWindow());
}

bool handleEvent(const XEvent& event) {
    if (event.type != PropertyNotify || event.xproperty.window != x11::rootWindow() ||
        event.xproperty.atom != x11::atom("_NET_ACTIVE_WINDOW"))
        return false;
    // The event is reported as handled even when no history is kept for this connection; it is
    // only recorded when watch has run on it.
    if (history.display == x11::display()) noteActive(readActiveWindow());
    return true;
}

}  // namespace activation

bool windowExists(HWND hwnd) {
    if (!hwnd) return false;
    if (windows::find(hwnd)) return true;
    Display* display = x11::display();
    if (!display) return false;
    x11::ErrorTrap trap;
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes) != 0;
    // A window that is not the program's own is asked for on the server, and it counts only when
    // no X error was trapped.
    return !trap.failed() && found;
}

HWND activeWindowBefore(HWND hwnd) {
    if (!x11::display()) return 0;
    activation::watch();
    // The change may still wait in the queue: the present answer counts too.
    noteActive(readActiveWindow());
    // The window asked about is skipped. Windows that have since gone are passed over but stay in
    // the list.
    for (Window window : history.windows) {
        if (window == static_cast<Window>(hwnd)) continue;
        if (windowExists(static_cast<HWND>(window))) return static_cast<HWND>(window);
    }
    return 0;
}

HWND GetForegroundWindow() {
    Display* display = x11::display();
    if (!display) return 0;
    // With a window manager, _NET_ACTIVE_WINDOW is the only answer: when it cannot be read the
    // result is 0, with no fall back to the input focus.
    if (x11::hasWindowManager()) {
        long active = 0;
        if (x11::readCardinals(x11::rootWindow(), x11::atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, &active, 1)) {
            return static_cast<HWND>(active);
        }
        return 0;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot) return 0;
    // A foreign focus window may be a child inside another client, so the code climbs to its
    // top-level window and then searches down from there for the client window.
    if (windows::findX(focus)) return focus;
    const Window top = topLevelOf(focus);
    return top ? static_cast<HWND>(clientWindowOf(top)) : 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
    Display* display = x11::display();
    if (!display || !hwnd) return FALSE;
    WindowRecord* window = windows::find(hwnd);
    // A window that is not yet viewable only gets activateWhenMapped set, and success is reported
    // without any call to the server.
    if (window && !window->viewable) {
        window->activateWhenMapped = true;
        return TRUE;
    }
    if (x11::hasWindowManager()) {
        // TRUE here means only that the request was sent.
        requestActivation(static_cast<Window>(hwnd));
        return TRUE;
    }
    // Without a window manager the window is raised and focused directly, and FALSE is returned
    // when the trap recorded an X error.
    x11::ErrorTrap trap;
    XRaiseWindow(display, static_cast<Window>(hwnd));
    XSetInputFocus(display, static_cast<Window>(hwnd), RevertToParent, CurrentTime);
    return trap.failed() ? FALSE : TRUE;
}

HWND SetActiveWindow(HWND hwnd) {
    const HWND previous = windows::focused();
    // The previous focus is returned whatever happens; only the program's own windows are brought
    // forward. SetFocus also skips a window that already has the focus.
    if (windows::find(hwnd)) SetForegroundWindow(hwnd);
    return previous;
}

HWND GetActiveWindow() {
    return windows::focused();
}

HWND SetFocus(HWND hwnd) {
    const HWND previous = windows::focused();
    if (previous != hwnd && windows::find(hwnd)) SetForegroundWindow(hwnd);
    return previous;
}

HWND GetFocus() {
    return windows::focused();
}

BOOL CloseWindow(HWND hwnd) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    if (window->minimized) return TRUE;
    if (!x11::display()) return FALSE;
    // A viewable window under a window manager is iconified through XIconifyWindow; otherwise it
    // is simply unmapped.
    if (x11::hasWindowManager() && window->viewable) {
        XIconifyWindow(x11::display(), window->xid, x11::screenNumber());
    } else {
        XUnmapWindow(x11::display(), window->xid);
    }
    XFlush(x11::display());
    window->minimized = true;
    window->style |= WS_MINIMIZE;
    // The flags are set before WM_SIZE is sent, so the handler already sees the window as
    // minimized. The size is the client area, the outer rect less the border on each side: a rect
    // of 200 by 100 with b=2 gives 196 by 96.
    const int b = windows::border(*window);
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED,
                 MAKELPARAM(static_cast<unsigned>(window->rect.right - window->rect.left - 2 * b),
                            static_cast<unsigned>(window->rect.bottom - window->rect.top - 2 * b)));
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (processId) *processId = 0;
    if (!x11::display() || !hwnd) return 0;
    x11::ErrorTrap trap;
    long pid = 0;
    // The pid comes from _NET_WM_PID. When the property is missing the call returns 0 and
    // *processId stays 0, as set above.
    const bool found = x11::readCardinals(static_cast<Window>(hwnd), x11::atom("_NET_WM_PID"), XA_CARDINAL, &pid, 1);
    if (trap.failed() || !found) return 0;
    if (processId) *processId = static_cast<DWORD>(pid);
    return 1;
}

HWND WindowFromPoint(POINT point) {
    Display* display = x11::display();
    if (!display) return 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    x11::ErrorTrap trap;
    // Translating from root to root gives the top-level child under the point; child 0 means the
    // point is over the bare root.
    if (!XTranslateCoordinates(display, x11::rootWindow(), x11::rootWindow(), point.x, point.y, &x, &y, &child) ||
        !child) {
        return 0;
    }
    // The child may be a window manager's frame, so the code searches down it for the client
    // window.
    const Window client = clientWindowOf(child);
    return trap.failed() ? 0 : static_cast<HWND>(client);
}
