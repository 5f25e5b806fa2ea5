// Turns X events into window state and Windows messages.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include "platform/input_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/window_record.h"
#include "platform/x11_connection.h"

namespace {

void handleExpose(WindowRecord& window, const XExposeEvent& expose) {
    const int b = windows::border(window);
    const RECT client{expose.x - b, expose.y - b, expose.x + expose.width - b, expose.y + expose.height - b};
    windows::addInvalid(window, client);
    const int width = window.rect.right - window.rect.left;
    const int height = window.rect.bottom - window.rect.top;
    if (b > 0 && (expose.x < b || expose.y < b || expose.x + expose.width > width - b ||
                  expose.y + expose.height > height - b)) {
        window.frameDirty = true;
    }
}

void handleConfigure(WindowRecord& window, const XConfigureEvent& configure) {
    int x = configure.x;
    int y = configure.y;
    if (!configure.send_event) {
        // Real events report the position inside a window manager's frame.
        Window child = 0;
        XTranslateCoordinates(x11::display(), window.xid, x11::rootWindow(), 0, 0, &x, &y, &child);
    }
    windows::applyServerGeometry(window, x, y, configure.width, configure.height);
}

void handleFocus(WindowRecord& window, const XFocusChangeEvent& focus) {
    // Grabs by our own menus do not deactivate the window, and pointer-only
    // focus changes are no activation.
    if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return;
    if (focus.detail == NotifyPointer || focus.detail == NotifyInferior) return;
    windows::noteFocus(window, focus.type == FocusIn);
}

void handleClientMessage(WindowRecord& window, const XClientMessageEvent& message) {
    if (message.message_type == x11::atom("WM_PROTOCOLS") &&
        static_cast<Atom>(message.data.l[0]) == x11::atom("WM_DELETE_WINDOW")) {
        MSG close;
        close.hwnd = window.xid;
        close.message = WM_SYSCOMMAND;
        close.wParam = SC_CLOSE;
        loop::queueInput(close);
    }
}

void handle(XEvent& event) {
    if (clipboard::handleEvent(event) || systemTray::handleEvent(event) || dragDrop::handleEvent(event)) return;
    // A new key map moves the hotkeys' grabs before anyone else reads it.
    if (event.type == MappingNotify || event.type >= LASTEvent) {
        if (hotkeys::handleEvent(event)) return;
    }
    // Grabbed keys arrive on the root window: the switcher's key first (it is
    // taken with any modifiers), then the hotkeys.
    if (layoutSwitch::handleEvent(event) || hotkeys::handleEvent(event) || activation::handleEvent(event)) return;
    WindowRecord* window = windows::findX(event.xany.window);
    if (!window) return;
    switch (event.type) {
        case Expose:
            handleExpose(*window, event.xexpose);
            break;
        case ConfigureNotify:
            handleConfigure(*window, event.xconfigure);
            break;
        case MapNotify:
            windows::noteMapped(*window, true);
            break;
        case UnmapNotify:
            windows::noteMapped(*window, false);
            break;
        case FocusIn:
        case FocusOut:
            handleFocus(*window, event.xfocus);
            break;
        case PropertyNotify:
            if (event.xproperty.atom == x11::atom("WM_STATE")) windows::noteStateChange(*window);
            break;
        case ClientMessage:
            handleClientMessage(*window, event.xclient);
            break;
        case KeyPress:
        case KeyRelease:
            keyboard::translate(event.xkey);
            break;
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case EnterNotify:
            mouse::translate(event);
            break;
        default:
            break;
    }
}

}  // namespace

namespace events {
namespace {

// The socket is read only when there can be something to read: poll saw it
// readable, or requests went out or replies came in since the last look (a
// reply wait may leave events behind in the connection's own queue, where
// poll cannot see them). An idle wake-up costs no read at all.
bool socketReadable = true;
unsigned long lastRequestSeen = 0;
unsigned long lastProcessedSeen = 0;
unsigned long lastFlushed = 0;

bool mayHaveUnread(Display* display) {
    return socketReadable || NextRequest(display) != lastRequestSeen ||
           LastKnownRequestProcessed(display) != lastProcessedSeen;
}

int eventsWaiting(Display* display) {
    // Events already queued come first; Xlib neither flushes nor reads
    // while its queue holds any.
    const int queued = XEventsQueued(display, QueuedAlready);
    if (queued > 0 || !mayHaveUnread(display)) return queued;
    socketReadable = false;
    const int waiting = XEventsQueued(display, QueuedAfterFlush);
    lastRequestSeen = NextRequest(display);
    lastFlushed = lastRequestSeen;
    lastProcessedSeen = LastKnownRequestProcessed(display);
    return waiting;
}

}  // namespace

void noteReadable() {
    socketReadable = true;
}

void flush() {
    Display* display = x11::display();
    if (!display || NextRequest(display) == lastFlushed) return;
    XFlush(display);
    lastFlushed = NextRequest(display);
}

void pump() {
    Display* display = x11::display();
    if (!display) return;
    flush();
    while (eventsWaiting(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The input method may take key events for composing. A window
        // opens its context at its first key, before the filter sees it: the
        // window that takes a key has the focus.
        if (event.type == KeyPress) {
            WindowRecord* window = windows::findX(event.xkey.window);
            if (window && !window->inputContextTried) {
                if (XIC context = keyboard::inputContextOf(*window)) XSetICFocus(context);
            }
        }
        if (XFilterEvent(&event, None)) continue;
        handle(event);
    }
}

bool waitForEvent(int timeoutMs) {
    Display* display = x11::display();
    if (!display) return false;
    XFlush(display);
    if (eventsWaiting(display) > 0) return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    const bool readable = ::poll(&fd, 1, timeoutMs) > 0;
    if (readable) noteReadable();
    return readable;
}

}  // namespace events
