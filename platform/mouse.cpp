// Pointer events to the mouse messages, hit testing and capture.
#include "platform/mouse.h"

#include <X11/Xlib.h>

#include "platform/input_internal.h"
#include "platform/keyboard.h"
#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// GUI thread only.
HWND captureWindow = 0;

// The events reported to the capturing window while SetCapture's pointer grab lasts.
constexpr unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask;

// Only the three main buttons have MK_ flags; wheel and side buttons give 0, which translate uses
// to drop them.
WPARAM buttonFlag(unsigned button) {
    switch (button) {
    case Button1: return MK_LBUTTON;
    case Button2: return MK_MBUTTON;
    case Button3: return MK_RBUTTON;
    default: return 0;
    }
}

UINT buttonMessage(unsigned button, bool press, bool nonClient) {
    UINT message = 0;
    switch (button) {
    case Button1: message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Button2: message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case Button3: message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: return 0;
    }
    // The non-client messages sit at a fixed distance from the client ones.
    return nonClient ? message - WM_MOUSEMOVE + WM_NCMOUSEMOVE : message;
}

// A later motion event for the same window makes this one redundant.
bool superseded(const XMotionEvent& motion) {
    // Only events Xlib has already read are checked (QueuedAlready), so no request goes out; a
    // directly following MotionNotify for the same X window makes a burst of motion yield one
    // WM_MOUSEMOVE.
    Display* display = x11::display();
    if (XEventsQueued(display, QueuedAlready) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == MotionNotify && next.xmotion.window == motion.window;
}

void queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    loop::queueInput(msg);
}

LPARAM packPoint(int x, int y) {
    // Each coordinate is cut to 16 bits: x = -5 becomes 0xFFFB, which reads back as -5 as a signed
    // short.
    return MAKELPARAM(static_cast<unsigned>(x) & 0xFFFF, static_cast<unsigned>(y) & 0xFFFF);
}

}  // namespace

namespace mouse {

// Alt and other modifiers have no flag here.
WPARAM keyFlags(unsigned int state) {
    WPARAM flags = 0;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

void translate(XEvent& event) {
    // Events for X windows missing from the window table are ignored.
    WindowRecord* window = windows::findX(event.xany.window);
    if (!window) return;
    int rootX = 0;
    int rootY = 0;
    unsigned state = 0;
    unsigned button = 0;
    bool press = false;
    switch (event.type) {
    case MotionNotify:
        // A dropped motion event updates nothing, not even the noted pointer position; the later
        // one does.
        if (superseded(event.xmotion)) return;
        rootX = event.xmotion.x_root;
        rootY = event.xmotion.y_root;
        state = event.xmotion.state;
        break;
    case ButtonPress:
    case ButtonRelease:
        rootX = event.xbutton.x_root;
        rootY = event.xbutton.y_root;
        state = event.xbutton.state;
        button = event.xbutton.button;
        press = event.type == ButtonPress;
        break;
    case EnterNotify:
        // Entering a window only notes the position and updates the cursor; no message is queued.
        loop::notePointer(event.xcrossing.x_root, event.xcrossing.y_root);
        cursors::pointerOver(window->xid);
        frame::pointerSeen();
        return;
    default:
        return;
    }
    loop::notePointer(rootX, rootY);
    frame::pointerSeen();
    // When frame::handlePointer reports the event handled, no message is queued and no modifier
    // state is noted.
    if (frame::handlePointer(event)) return;

    // X reports the state before the event; Windows the state after it.
    WPARAM flags = keyFlags(state);
    // Pressing the left button with state 0 gives MK_LBUTTON; releasing it with Button1Mask set
    // clears the flag, giving 0.
    if (button) flags = press ? (flags | buttonFlag(button)) : (flags & ~buttonFlag(button));
    unsigned afterState = state;
    if (button == Button1) afterState = press ? (afterState | Button1Mask) : (afterState & ~Button1Mask);
    if (button == Button2) afterState = press ? (afterState | Button2Mask) : (afterState & ~Button2Mask);
    if (button == Button3) afterState = press ? (afterState | Button3Mask) : (afterState & ~Button3Mask);
    // The keyboard module gets the same after-event button state as the flags.
    keyboard::noteModifiers(afterState);

    // A capture window that no longer exists is ignored; the event goes to the window it arrived
    // in.
    const HWND target = captureWindow && windows::find(captureWindow) ? captureWindow : window->xid;
    // Buttons 4 and 5 are the vertical wheel: each press becomes one notch of plus or minus
    // WHEEL_DELTA in the high word, key flags in the low word and screen coordinates; releases are
    // dropped.
    if (button == 4 || button == 5) {
        if (press) {
            const int delta = button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
            queue(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<unsigned>(flags), static_cast<unsigned>(delta)),
                  packPoint(rootX, rootY));
        }
        return;
    }
    if (button > 5 || (button && !buttonFlag(button))) return;  // side buttons and horizontal wheel

    if (event.type == MotionNotify) cursors::pointerOver(target);
    POINT client{rootX, rootY};
    ScreenToClient(target, &client);
    // Under capture, hit testing is skipped, so the capturing window gets client messages even
    // over its frame.
    if (!captureWindow) {
        // Sent synchronously with screen coordinates; the window procedure may destroy the window,
        // hence the check right after it.
        const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, packPoint(rootX, rootY));
        if (!windows::find(target)) return;
        // Non-client messages carry the hit code in wParam and screen coordinates; client messages
        // carry key flags and client coordinates.
        if (hit != HTCLIENT) {
            cursors::showForHitCode(static_cast<Window>(target), hit);
            const UINT message = button ? buttonMessage(button, press, true) : WM_NCMOUSEMOVE;
            queue(target, message, static_cast<WPARAM>(hit), packPoint(rootX, rootY));
            return;
        }
        cursors::showForHitCode(static_cast<Window>(target), HTCLIENT);
    }
    const UINT message = button ? buttonMessage(button, press, false) : WM_MOUSEMOVE;
    queue(target, message, flags, packPoint(client.x, client.y));
}

void windowDestroyed(HWND hwnd) {
    // Clears capture without WM_CAPTURECHANGED and without an X ungrab.
    if (captureWindow == hwnd) captureWindow = 0;
}

}  // namespace mouse

// Unknown windows and repeated calls return the current capture unchanged. The X grab is taken
// only for a viewable window; otherwise the capture is just recorded. The previous owner gets a
// synchronous WM_CAPTURECHANGED naming the new window.
HWND SetCapture(HWND hwnd) {
    const HWND previous = captureWindow;
    WindowRecord* window = windows::find(hwnd);
    if (!window) return previous;
    if (previous == hwnd) return previous;
    captureWindow = hwnd;
    if (window->viewable) {
        XGrabPointer(x11::display(), window->xid, False, pointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime);
    }
    if (previous && windows::find(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture() {
    const HWND previous = captureWindow;
    if (!previous) return TRUE;
    // Cleared before the notice, so a handler calling GetCapture sees no capture and a nested
    // ReleaseCapture returns at once.
    captureWindow = 0;
    if (x11::connected()) {
        XUngrabPointer(x11::display(), CurrentTime);
        // Flushing sends the ungrab at once instead of leaving it in Xlib's buffer.
        XFlush(x11::display());
    }
    if (windows::find(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return captureWindow;
}

BOOL GetCursorPos(POINT* point) {
    Display* display = x11::display();
    if (!display || !point) return FALSE;
    Window root = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // Only the root coordinates are used; the child window and mask are discarded.
    if (!XQueryPointer(display, x11::rootWindow(), &root, &child, &rootX, &rootY, &x, &y, &mask)) return FALSE;
    point->x = rootX;
    point->y = rootY;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Display* display = x11::display();
    if (!display) return FALSE;
    XWarpPointer(display, None, x11::rootWindow(), 0, 0, 0, 0, x, y);
    // The warp uses absolute root coordinates; the flush sends it immediately.
    XFlush(display);
    return TRUE;
}
