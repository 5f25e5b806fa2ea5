/*
 * Implements Win32-style window calls over Xlib. Each window is a WindowRecord owned by a registry
 * keyed by its X window id, and that id is also the HWND handed to callers. Creation makes the X
 * window, registers the record, describes it to the window manager, sends WM_CREATE and shows it
 * if WS_VISIBLE was asked for. Program moves and sizes go through placeWindow, which updates the
 * record, publishes size hints, asks the server, then sends WM_MOVE and WM_SIZE. Server reports
 * come back through windows::applyServerGeometry, which holds the asked-for position during a
 * first placement. A procedure may destroy its window during any message, so the code looks the
 * record up again by handle rather than keeping a reference across the call.
 */
#include "platform/window_system.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/input_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/popup_menu.h"
#include "platform/timers.h"
#include "platform/x11_connection.h"

namespace {

// GUI thread only.
std::map<std::u16string, WNDCLASSW> classes;
// Owns every record; erasing an entry frees it, so a WindowRecord reference must not be used after
// DestroyWindow removes its handle.
std::unordered_map<Window, std::unique_ptr<WindowRecord>> registry;
// Set only by windows::noteFocus and cleared by noteFocus or DestroyWindow; 0 means no window of
// the process has the keyboard.
HWND focusWindow = 0;

constexpr long windowEvents = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                              ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                              FocusChangeMask | PropertyChangeMask;

// A rectangle with zero or negative width or height counts as empty, so the default RECT{} is
// empty.
bool emptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Bounding box of both rectangles, with an empty one ignored: {0,0,10,10} and {20,5,30,15} give
// {0,0,30,15}.
RECT unite(const RECT& a, const RECT& b) {
    if (emptyRect(a)) return b;
    if (emptyRect(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

std::string utf8(const std::u16string& text) {
    return utf16ToUtf8(text);
}

void applyTitle(const WindowRecord& window) {
    if (!x11::display()) return;
    x11::setWindowName(window.xid, utf8(window.title));
}

// The states the extended style asks for, as the property a window
// manager reads when it maps the window.
void writeNetStates(const WindowRecord& window) {
    // Rewrites the whole property from the current extended style, so an empty list writes a
    // zero-length property that clears earlier states.
    std::vector<Atom> states;
    if (window.exStyle & WS_EX_TOPMOST) states.push_back(x11::atom("_NET_WM_STATE_ABOVE"));
    if (window.exStyle & WS_EX_TOOLWINDOW) {
        states.push_back(x11::atom("_NET_WM_STATE_SKIP_TASKBAR"));
        states.push_back(x11::atom("_NET_WM_STATE_SKIP_PAGER"));
    }
    XChangeProperty(x11::display(), window.xid, x11::atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// _NET_WM_STATE: a property before the window is mapped, a request to the
// window manager afterwards.
void setNetState(const WindowRecord& window, const char* state, bool on) {
    Display* display = x11::display();
    if (!display) return;
    // With a manager holding a mapped window, the property belongs to the manager, so a change is
    // asked for: data.l[0] is 1 to add and 0 to remove, and data.l[3] is the EWMH source
    // indication.
    if (window.viewable && x11::hasWindowManager()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window.xid;
        event.xclient.message_type = x11::atom("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(x11::atom(state));
        event.xclient.data.l[3] = 1;
        XSendEvent(display, x11::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return;
    }
    // The state argument is not written as such; the property is rebuilt from exStyle, which
    // callers have already updated.
    writeNetStates(window);
    // With no window manager, nothing acts on _NET_WM_STATE_ABOVE, so a mapped window is raised
    // directly.
    if (!x11::hasWindowManager() && std::string(state) == "_NET_WM_STATE_ABOVE" && on && window.viewable) {
        XRaiseWindow(display, window.xid);
    }
}

void applyExtendedStyle(WindowRecord& window, DWORD oldExStyle) {
    // XOR keeps only the bits that changed: old 0x08 and new 0x88 give 0x80, so only the
    // tool-window states are sent.
    if ((oldExStyle ^ window.exStyle) & WS_EX_TOPMOST) {
        setNetState(window, "_NET_WM_STATE_ABOVE", window.exStyle & WS_EX_TOPMOST);
    }
    if ((oldExStyle ^ window.exStyle) & WS_EX_TOOLWINDOW) {
        setNetState(window, "_NET_WM_STATE_SKIP_TASKBAR", window.exStyle & WS_EX_TOOLWINDOW);
        setNetState(window, "_NET_WM_STATE_SKIP_PAGER", window.exStyle & WS_EX_TOOLWINDOW);
    }
}

// Asks the manager for no decorations; the frame is painted by the platform on WM_NCPAINT.
void setUndecorated(Window xid) {
    // Motif hints: flags = decorations, decorations = none.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(x11::display(), xid, x11::atom("_MOTIF_WM_HINTS"), x11::atom("_MOTIF_WM_HINTS"), 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

void describeToWindowManager(WindowRecord& window) {
    Display* display = x11::display();
    Atom protocols[] = {x11::atom("WM_DELETE_WINDOW")};
    // With WM_DELETE_WINDOW listed, a manager's close button sends a client message instead of
    // cutting the connection.
    XSetWMProtocols(display, window.xid, protocols, 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, window.xid, x11::atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // The process id means something only together with the machine it runs on.
    char host[256] = {};
    // The buffer is zeroed and one byte is kept back, so the name stays terminated even if
    // gethostname fills it.
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        XChangeProperty(display, window.xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    }
    XClassHint classHint;
    std::string name = "quelmor";
    std::string className = "Quelmor";
    classHint.res_name = name.data();
    classHint.res_class = className.data();
    XSetClassHint(display, window.xid, &classHint);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    // A WS_EX_NOACTIVATE window tells the manager not to give it keyboard input.
    hints.input = (window.exStyle & WS_EX_NOACTIVATE) ? False : True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window.xid, &hints);
    setUndecorated(window.xid);
    // Called before mapping, so this writes the property rather than sending a request.
    setNetState(window, "_NET_WM_STATE_ABOVE", window.exStyle & WS_EX_TOPMOST);
    applyTitle(window);
}

// Pins the position so that the window manager places the window where the
// program asked, and tells it the smallest (and largest) size the procedure
// allows through WM_GETMINMAXINFO, so that a frame drag stops there. Asked
// again whenever the window is placed, shown, reframed or dragged, so a
// changed minimum reaches the window manager.
void setPositionHints(const WindowRecord& window) {
    if (!x11::display()) return;
    const HWND hwnd = window.xid;
    const int b = windows::border(window);
    MINMAXINFO limits;
    limits.ptMinTrackSize = POINT{1, 1};
    // The default maximum is the screen plus the frame on each side: a 1920x1080 screen with a
    // border of 4 gives 1928x1088.
    const POINT defaultMax{x11::screenWidth() + 2 * b, x11::screenHeight() + 2 * b};
    limits.ptMaxTrackSize = defaultMax;
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // WM_GETMINMAXINFO runs the procedure, which may destroy the window or lose the display; the
    // record is looked up again.
    const WindowRecord* still = windows::find(hwnd);
    if (!still || !x11::display()) return;
    XSizeHints hints{};
    // Both user and program position flags are set so that managers honouring either keep the
    // asked-for position.
    hints.flags = USPosition | USSize | PPosition | PSize | PMinSize;
    hints.x = still->rect.left;
    hints.y = still->rect.top;
    hints.width = still->rect.right - still->rect.left;
    hints.height = still->rect.bottom - still->rect.top;
    // A procedure that leaves the minimum at 0 or below still publishes 1.
    hints.min_width = std::max<int>(1, limits.ptMinTrackSize.x);
    hints.min_height = std::max<int>(1, limits.ptMinTrackSize.y);
    // Only a limit the procedure set itself; the default would pin the
    // window to the screen it was made on.
    if (limits.ptMaxTrackSize.x != defaultMax.x || limits.ptMaxTrackSize.y != defaultMax.y) {
        hints.flags |= PMaxSize;
        // A maximum below the minimum is raised to it so the manager never gets contradictory
        // limits.
        hints.max_width = std::max<int>(hints.min_width, limits.ptMaxTrackSize.x);
        hints.max_height = std::max<int>(hints.min_height, limits.ptMaxTrackSize.y);
    }
    XSetWMNormalHints(x11::display(), still->xid, &hints);
}

LPARAM clientOrigin(const WindowRecord& window) {
    // Screen position of the client area's top-left: a window at left 100 with a thick frame
    // (border 4) reports x 104.
    const int b = windows::border(window);
    return MAKELPARAM(static_cast<unsigned>(window.rect.left + b), static_cast<unsigned>(window.rect.top + b));
}

LPARAM clientSize(const WindowRecord& window) {
    return MAKELPARAM(static_cast<unsigned>(windows::clientWidth(window)),
                      static_cast<unsigned>(windows::clientHeight(window)));
}

WPARAM sizeKind(const WindowRecord& window) {
    // Minimized takes precedence over maximized for the WM_SIZE kind.
    if (window.minimized) return SIZE_MINIMIZED;
    return window.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Updates the record and tells the procedure, as Windows does synchronously.
void placeWindow(WindowRecord& window, const RECT& target, bool move, bool size) {
    // Move keeps the current size and size keeps the new left/top; a size of zero or less becomes
    // 1, so target {50,60,40,70} with size gives width 1, height 10.
    RECT next = window.rect;
    if (move) {
        next.right = target.left + (next.right - next.left);
        next.bottom = target.top + (next.bottom - next.top);
        next.left = target.left;
        next.top = target.top;
    }
    if (size) {
        next.right = next.left + std::max<LONG>(1, target.right - target.left);
        next.bottom = next.top + std::max<LONG>(1, target.bottom - target.top);
    }
    const bool moved = next.left != window.rect.left || next.top != window.rect.top;
    const bool resized = (next.right - next.left) != (window.rect.right - window.rect.left) ||
                         (next.bottom - next.top) != (window.rect.bottom - window.rect.top);
    // An unchanged rectangle sends no X request and no message.
    if (!moved && !resized) return;
    window.rect = next;
    // A new position asked for during the first placement is the one to hold.
    if (moved) window.placementAsserted = false;
    const HWND hwnd = window.xid;
    // The window manager weighs the request against the hints, so they go first.
    if (!window.overrideRedirect) setPositionHints(window);
    // setPositionHints sends WM_GETMINMAXINFO, which may destroy the window.
    if (!windows::find(hwnd)) return;
    if (x11::display())
        XMoveResizeWindow(x11::display(), window.xid, next.left, next.top,
                      static_cast<unsigned>(next.right - next.left), static_cast<unsigned>(next.bottom - next.top));
    // The cached cairo surface must learn the new size or drawing is clipped to the old one.
    if (resized && window.drawable) {
        cairo_xlib_surface_set_size(window.drawable, next.right - next.left, next.bottom - next.top);
    }
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, clientOrigin(window));
    if (!windows::find(hwnd)) return;
    if (resized) {
        SendMessageW(hwnd, WM_SIZE, sizeKind(window), clientSize(window));
        if (WindowRecord* still = windows::find(hwnd)) {
            // A border-less window has no frame to repaint, so frameDirty is set only when there
            // is one.
            still->frameDirty = windows::border(*still) > 0;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
    }
}

RECT workArea() {
    // Falls back to the whole screen; only the first four cardinals of _NET_WORKAREA (the first
    // desktop's area) are read, and a zero width or height is rejected.
    RECT area{0, 0, x11::screenWidth(), x11::screenHeight()};
    long values[4] = {};
    if (x11::display() &&
        x11::readCardinals(x11::rootWindow(), x11::atom("_NET_WORKAREA"), XA_CARDINAL, values, 4) &&
        values[2] > 0 && values[3] > 0) {
        area = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                    static_cast<LONG>(values[0] + values[2]), static_cast<LONG>(values[1] + values[3])};
    }
    return area;
}

void maximize(WindowRecord& window) {
    // Saving only when not yet maximized keeps the normal rectangle across repeated maximizes.
    if (!window.maximized) window.restoreRect = window.rect;
    const RECT area = workArea();
    const int b = windows::border(window);
    MINMAXINFO info;
    // The default puts the frame just outside the work area: area {0,24,1920,1080} with border 4
    // gives position (-4,20) and size 1928x1064, so only the client area is visible.
    info.ptMaxPosition = POINT{area.left - b, area.top - b};
    info.ptMaxSize = POINT{area.right - area.left + 2 * b, area.bottom - area.top + 2 * b};
    info.ptMinTrackSize = POINT{1, 1};
    info.ptMaxTrackSize = POINT{x11::screenWidth() + 2 * b, x11::screenHeight() + 2 * b};
    const HWND hwnd = window.xid;
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    WindowRecord* still = windows::find(hwnd);
    if (!still) return;
    // Flags are set only after the procedure had its say and the window survived.
    still->maximized = true;
    still->style |= WS_MAXIMIZE;
    RECT target{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                info.ptMaxPosition.y + info.ptMaxSize.y};
    placeWindow(*still, target, true, true);
}

void restore(WindowRecord& window) {
    // A window that is not maximized keeps its rectangle; restoring is a no-op.
    if (!window.maximized) return;
    window.maximized = false;
    window.style &= ~WS_MAXIMIZE;
    placeWindow(window, window.restoreRect, true, true);
}

bool pumpUntilViewable(HWND hwnd, bool wantViewable) {
    // Pumps events for at most 1000 ms; returns false on timeout or if the window is destroyed
    // while waiting.
    const DWORD start = GetTickCount();
    for (;;) {
        events::pump();
        WindowRecord* window = windows::find(hwnd);
        if (!window) return false;
        if (window->viewable == wantViewable) return true;
        // Unsigned subtraction before the cast keeps the elapsed time right across a tick-count
        // wrap.
        const int spent = static_cast<int>(GetTickCount() - start);
        if (spent >= 1000) return false;
        events::waitForEvent(1000 - spent);
    }
}

// Returns 0 without a display, off the GUI thread, without a procedure, when the server refuses
// the window, when WM_CREATE answers -1, or when the window is destroyed during creation.
HWND createWindow(DWORD exStyle, WNDPROC procedure, const std::u16string& className, const char16_t* title,
                  DWORD style, int x, int y, int width, int height, bool overrideRedirect, void* param) {
    Display* display = x11::display();
    if (!display || !x11::onGuiThread() || !procedure) return 0;
    width = std::max(width, 1);
    height = std::max(height, 1);

    XSetWindowAttributes attributes{};
    // No background means the server leaves exposed areas alone instead of clearing them before
    // WM_PAINT redraws.
    attributes.background_pixmap = None;
    // NorthWest bit gravity keeps existing contents in place on resize.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = windowEvents;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.colormap = DefaultColormap(display, x11::screenNumber());
    const Window xid = XCreateWindow(display, x11::rootWindow(), x, y, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect | CWColormap,
                                     &attributes);
    if (!xid) return 0;

    auto record = std::make_unique<WindowRecord>();
    WindowRecord& window = *record;
    window.xid = xid;
    window.procedure = procedure;
    window.className = className;
    window.title = title ? title : u"";
    // WS_VISIBLE is never stored; GetWindowLongPtrW and GetWindowInfo derive it from shown.
    window.style = style & ~WS_VISIBLE;
    window.exStyle = exStyle;
    window.rect = RECT{x, y, x + width, y + height};
    window.restoreRect = window.rect;
    window.overrideRedirect = overrideRedirect;
    // The record is registered before WM_CREATE so windows::find works from inside the procedure.
    registry.emplace(xid, std::move(record));
    const HWND hwnd = xid;
    loop::noteWindowCreated(hwnd);

    if (!overrideRedirect) {
        describeToWindowManager(window);
        setPositionHints(window);
    }
    keyboard::detectAutoRepeat();
    activation::watch();

    CREATESTRUCTW create;
    create.lpCreateParams = param;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = title;
    create.lpszClass = className.c_str();
    create.dwExStyle = exStyle;
    // -1 from WM_CREATE refuses creation, and the half-made window is destroyed.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!overrideRedirect) {
        // The procedure may have set its own limits during WM_CREATE; the hints are published
        // again so the manager sees them before the first map.
        if (WindowRecord* made = windows::find(hwnd)) setPositionHints(*made);
    }
    if (windows::find(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
    return windows::find(hwnd) ? hwnd : 0;
}

}  // namespace

namespace windows {

void refreshSizeHints(WindowRecord& window) {
    setPositionHints(window);
}

WindowRecord* find(HWND hwnd) {
    // Handle 0 never names a window.
    if (!hwnd) return nullptr;
    auto found = registry.find(static_cast<Window>(hwnd));
    return found == registry.end() ? nullptr : found->second.get();
}

WindowRecord* findX(Window xid) {
    return find(static_cast<HWND>(xid));
}

std::vector<HWND> all() {
    // Order follows the unordered_map, so it is not creation order.
    std::vector<HWND> list;
    for (const auto& entry : registry) list.push_back(entry.first);
    return list;
}

int borderFor(DWORD style) {
    // WS_THICKFRAME wins over WS_BORDER; WS_CAPTION contains the WS_BORDER bit, so a captioned
    // window without a thick frame gets 1.
    if (style & WS_THICKFRAME) return 4;
    return (style & WS_BORDER) ? 1 : 0;
}

int border(const WindowRecord& window) {
    return borderFor(window.style);
}

int clientWidth(const WindowRecord& window) {
    // Clamped at 0: a thick-framed window 6 pixels wide gives 6 - 8, reported as 0.
    return std::max<LONG>(0, window.rect.right - window.rect.left - 2 * border(window));
}

int clientHeight(const WindowRecord& window) {
    return std::max<LONG>(0, window.rect.bottom - window.rect.top - 2 * border(window));
}

void applyServerGeometry(WindowRecord& window, int x, int y, int width, int height) {
    // The signed difference survives tick wrap; once the deadline set in mapAndWait passes,
    // reports are taken as they come.
    if (window.placementPending && static_cast<int>(GetTickCount() - window.placementDeadline) >= 0)
        window.placementPending = false;
    if (window.placementPending) {
        // A report at the asked-for position ends the wait only once the window is viewable.
        const bool asked = x == window.rect.left && y == window.rect.top;
        if (!window.viewable) {
            // Reparenting reports before the map say where the frame was
            // made, not where the window will be.
            x = window.rect.left;
            y = window.rect.top;
        } else if (asked || window.placementAsserted) {
            // Placed as asked, or the manager insists after being asked again.
            window.placementPending = false;
        } else {
            // The next differing report is accepted: the manager has been asked once and insists.
            window.placementAsserted = true;
            if (Display* display = x11::display()) {
                XMoveWindow(display, window.xid, window.rect.left, window.rect.top);
                XFlush(display);
            }
            x = window.rect.left;
            y = window.rect.top;
        }
    }
    const RECT target{x, y, x + width, y + height};
    const HWND hwnd = window.xid;
    const bool moved = x != window.rect.left || y != window.rect.top;
    const bool resized = width != window.rect.right - window.rect.left || height != window.rect.bottom - window.rect.top;
    // Nothing changed: no WM_MOVE or WM_SIZE is sent.
    if (!moved && !resized) return;
    window.rect = target;
    if (resized && window.drawable) cairo_xlib_surface_set_size(window.drawable, width, height);
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, clientOrigin(window));
    WindowRecord* still = find(hwnd);
    if (resized && still) {
        SendMessageW(hwnd, WM_SIZE, sizeKind(*still), clientSize(*still));
        // Checks the window survived WM_SIZE before touching the record again.
        if (find(hwnd)) still->frameDirty = border(*still) > 0;
    }
}

void noteMapped(WindowRecord& window, bool viewable) {
    // A window that is not viewable (unmapped) only records it; placement and activation wait for
    // the map.
    window.viewable = viewable;
    if (!viewable) return;
    if (window.placementPending) {
        // The manager has placed the window by the time it maps it, and it
        // need not report a placement that matches what was asked: look once.
        int x = 0;
        int y = 0;
        Window child = 0;
        if (Display* display = x11::display();
            display && XTranslateCoordinates(display, window.xid, x11::rootWindow(), 0, 0, &x, &y, &child)) {
            const HWND hwnd = window.xid;
            applyServerGeometry(window, x, y, window.rect.right - window.rect.left,
                                window.rect.bottom - window.rect.top);
            if (!find(hwnd)) return;
        }
    }
    // Activation asked for by ShowWindow is carried out now that the window can take focus.
    if (window.activateWhenMapped) {
        window.activateWhenMapped = false;
        if (x11::hasWindowManager()) {
            SetForegroundWindow(window.xid);
        } else {
            focusDirectly(window);
        }
    }
    // Without a manager nothing keeps a window iconified, so mapping it ends the minimized state.
    if (window.minimized && !x11::hasWindowManager()) window.minimized = false;
}

void noteFocus(WindowRecord& window, bool focused) {
    const HWND hwnd = window.xid;
    if (focused) {
        // Repeated focus events for the same window are ignored, so WM_ACTIVATE is not sent twice.
        if (focusWindow == hwnd) return;
        const HWND previous = focusWindow;
        // Set before the messages go out so focus queries made from the procedure see the new
        // window.
        focusWindow = hwnd;
        keyboard::refreshState();
        if (window.inputContext) XSetICFocus(window.inputContext);
        // WM_ACTIVATE carries the previous focus window in lParam and WM_SETFOCUS in wParam;
        // either may be 0.
        SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(previous));
        if (find(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, previous, 0);
    } else {
        if (focusWindow != hwnd) return;
        focusWindow = 0;
        if (window.inputContext) XUnsetICFocus(window.inputContext);
        SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        if (find(hwnd)) SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
    }
}

void noteStateChange(WindowRecord& window) {
    // WM_STATE tells whether the window manager iconified the window.
    long state[2] = {};
    // A missing or unreadable WM_STATE counts as not iconic.
    const bool iconic = x11::readCardinals(window.xid, x11::atom("WM_STATE"), x11::atom("WM_STATE"), state, 1) &&
                        state[0] == IconicState;
    if (iconic == window.minimized) return;
    window.minimized = iconic;
    if (iconic) window.style |= WS_MINIMIZE;
    else window.style &= ~WS_MINIMIZE;
    // The procedure hears the change as WM_SIZE with SIZE_MINIMIZED or the current
    // normal/maximized kind.
    SendMessageW(window.xid, WM_SIZE, sizeKind(window), clientSize(window));
}

void addInvalid(WindowRecord& window, const RECT& clientRect) {
    // Clipped to the client area: client 100x50 and {-10,40,200,80} give {0,40,100,50}; a
    // rectangle fully outside adds nothing.
    RECT clipped{std::max<LONG>(0, clientRect.left), std::max<LONG>(0, clientRect.top),
                 std::min<LONG>(clientWidth(window), clientRect.right),
                 std::min<LONG>(clientHeight(window), clientRect.bottom)};
    if (emptyRect(clipped)) return;
    window.invalid = unite(window.invalid, clipped);
}

HWND nextToPaint() {
    // Windows that are not viewable are skipped even with pending paint; the first match in
    // registry order wins.
    for (const auto& entry : registry) {
        const WindowRecord& window = *entry.second;
        if (window.viewable && (!emptyRect(window.invalid) || window.frameDirty)) return entry.first;
    }
    return 0;
}

void forgetServer() {
    for (auto& entry : registry) {
        WindowRecord& window = *entry.second;
        // Nothing is painted any more; the rectangles and flags stay as the
        // last answers of the window-state calls.
        window.viewable = false;
        // Pending paint is dropped so nextToPaint finds nothing.
        window.invalid = RECT{};
        window.frameDirty = false;
        // Freeing these would talk to the server.
        window.drawable = nullptr;
        window.inputContext = nullptr;
    }
}

void releaseDrawable(WindowRecord& window) {
    // Drops the cairo surface; the next window DC makes a new one.
    if (window.drawable) {
        cairo_surface_destroy(window.drawable);
        window.drawable = nullptr;
    }
}

HWND focused() {
    return focusWindow;
}

HWND createPopup(WNDPROC procedure, int x, int y, int width, int height) {
    // Top-most tool window with a one-pixel border, created override-redirect so no manager places
    // or decorates it.
    return createWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, procedure, u"", u"", WS_POPUP | WS_BORDER, x, y, width,
                        height, true, nullptr);
}

bool mapAndWait(WindowRecord& window) {
    window.shown = true;
    if (!x11::display()) return false;
    // Decided before mapping: only a managed window that is not yet viewable gets the
    // first-placement hold.
    const bool managed = !window.overrideRedirect && !window.viewable && x11::hasWindowManager();
    if (managed) {
        window.placementPending = true;
        window.placementAsserted = false;
        // A manager that never answers must not leave later moves ignored.
        window.placementDeadline = GetTickCount() + 2000;
        // A window manager drops the property when the window is withdrawn
        // (hidden): without it the window would come back neither on top nor
        // off the taskbar.
        writeNetStates(window);
    }
    // Maps and raises in one request so a shown window comes up on top.
    XMapRaised(x11::display(), window.xid);
    const HWND hwnd = window.xid;
    const bool mapped = pumpUntilViewable(hwnd, true);
    // The manager may still have been letting go of the hidden window when
    // the property was written, and cleared it after: asked again now that
    // it holds the window.
    WindowRecord* shown = find(hwnd);
    // The states are asked for again only when the map succeeded and the window still exists.
    if (managed && mapped && shown) {
        if (shown->exStyle & WS_EX_TOPMOST) setNetState(*shown, "_NET_WM_STATE_ABOVE", true);
        if (shown->exStyle & WS_EX_TOOLWINDOW) {
            setNetState(*shown, "_NET_WM_STATE_SKIP_TASKBAR", true);
            setNetState(*shown, "_NET_WM_STATE_SKIP_PAGER", true);
        }
    }
    return mapped;
}

void focusDirectly(WindowRecord& window) {
    if (!x11::display()) return;
    // Errors from the focus request, such as a window that cannot take focus yet, are caught by
    // the trap and discarded.
    x11::ErrorTrap trap;
    XSetInputFocus(x11::display(), window.xid, RevertToParent, CurrentTime);
    trap.failed();
}

}  // namespace windows

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    const std::u16string name = windowClass->lpszClassName;
    // A name already registered is refused with 0.
    if (classes.count(name)) return 0;
    classes.emplace(name, *windowClass);
    // The returned atom grows with the class count: the first class gives 0xC001.
    return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE) {
    if (!className) return FALSE;
    const std::u16string name = className;
    for (const auto& entry : registry) {
        // A class is kept while any window of it exists.
        if (entry.second->className == name) return FALSE;  // still in use
    }
    return classes.erase(name) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void* param) {
    if (!className) return 0;
    auto found = classes.find(className);
    if (found == classes.end()) return 0;
    // Parent, menu and instance are not used.
    const HWND hwnd = createWindow(exStyle, found->second.lpfnWndProc, found->first, title, style, x, y, width,
                                   height, false, param);
    // The class icon is the window's until WM_SETICON replaces it.
    if (WindowRecord* window = windows::find(hwnd); window && found->second.hIcon && !window->icons[ICON_BIG]) {
        windows::setIcon(*window, ICON_BIG, found->second.hIcon);
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // WM_DESTROY is sent while the record still exists, so the procedure can still query the
    // window.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    window = windows::find(hwnd);
    if (!window) return TRUE;  // destroyed from inside WM_DESTROY
    if (GetCapture() == hwnd) ReleaseCapture();
    mouse::windowDestroyed(hwnd);
    dragDrop::windowDestroyed(hwnd);
    if (focusWindow == hwnd) focusWindow = 0;
    loop::noteWindowDestroyed(hwnd);
    if (window->systemMenu) DestroyMenu(window->systemMenu);
    // After a lost connection the server's side is gone already.
    if (x11::display()) {
        if (window->inputContext) XDestroyIC(window->inputContext);
        windows::releaseDrawable(*window);
        XDestroyWindow(x11::display(), window->xid);
        XFlush(x11::display());
    }
    // The record goes last, after every subsystem has dropped the handle.
    registry.erase(static_cast<Window>(hwnd));
    return TRUE;
}

bool openWindowSystem() {
    return x11::display() != nullptr;
}

std::string windowSystemName() {
    return XDisplayName(nullptr);
}

BOOL IsWindow(HWND hwnd) {
    return windows::find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    const WindowRecord* window = windows::find(hwnd);
    // A minimized window counts as not visible, even though it is shown.
    return window && window->shown && !window->minimized ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    const WindowRecord* window = windows::find(hwnd);
    return window && window->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    const WindowRecord* window = windows::find(hwnd);
    return window && window->maximized ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    Display* display = x11::display();
    // The result is the visibility before the call, as with the Win32 call.
    const BOOL wasVisible = window->shown ? TRUE : FALSE;
    if (!display) return wasVisible;
    // Hide and the no-activate commands never activate, and WS_EX_NOACTIVATE overrides every
    // command.
    const bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
                          command != SW_HIDE && !(window->exStyle & WS_EX_NOACTIVATE);

    switch (command) {
    case SW_HIDE:
        if (!window->shown) return wasVisible;
        window->shown = false;
        // A managed, mapped window is withdrawn so the manager also lets go of it; otherwise a
        // plain unmap is enough.
        if (window->viewable && !window->overrideRedirect && x11::hasWindowManager()) {
            XWithdrawWindow(display, window->xid, x11::screenNumber());
        } else {
            XUnmapWindow(display, window->xid);
        }
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (windows::find(hwnd)) pumpUntilViewable(hwnd, false);
        return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // A hidden window is mapped first so there is something to minimize.
        if (!window->shown) {
            window->shown = true;
            XMapWindow(display, window->xid);
            pumpUntilViewable(hwnd, true);
            if (!(window = windows::find(hwnd))) return wasVisible;
        }
        CloseWindow(hwnd);
        return wasVisible;
    case SW_SHOWMAXIMIZED:
        maximize(*window);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        // A minimized window is mapped again raised; a maximized one goes back to restoreRect.
        if (window->minimized) {
            window->minimized = false;
            window->style &= ~WS_MINIMIZE;
            XMapRaised(display, window->xid);
        } else {
            restore(*window);
        }
        break;
    default:
        break;
    }
    if (!(window = windows::find(hwnd))) return wasVisible;
    // A window that is hidden or not yet mapped takes the show path; activation is deferred to
    // windows::noteMapped.
    if (!window->shown || !window->viewable) {
        window->activateWhenMapped = activate;
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(window = windows::find(hwnd))) return wasVisible;
        if (!window->overrideRedirect) {
            // Hints go out before the map so the manager places the window where the record says.
            setPositionHints(*window);
            if (!(window = windows::find(hwnd))) return wasVisible;
        }
        windows::mapAndWait(*window);
        if (WindowRecord* shown = windows::find(hwnd)) {
            // After mapping, the frame and the whole client area are marked for painting.
            shown->frameDirty = windows::border(*shown) > 0;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    } else if (activate) {
        SetForegroundWindow(hwnd);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // Sends WM_PAINT directly and only when paint is pending on a viewable window.
    if (window->viewable && (!emptyRect(window->invalid) || window->frameDirty)) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !rect) return FALSE;
    *rect = RECT{0, 0, windows::clientWidth(*window), windows::clientHeight(*window)};
    return TRUE;
}

BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !info) return FALSE;
    const int b = windows::border(*window);
    info->rcWindow = window->rect;
    // The client rectangle is the window rectangle inset by the border on every side.
    info->rcClient = RECT{window->rect.left + b, window->rect.top + b, window->rect.right - b, window->rect.bottom - b};
    info->dwStyle = window->style | (window->shown ? WS_VISIBLE : 0);
    info->dwExStyle = window->exStyle;
    // dwWindowStatus is 1 only for the window that holds focus.
    info->dwWindowStatus = window->xid == focusWindow ? 1 : 0;
    info->cxWindowBorders = static_cast<UINT>(b);
    info->cyWindowBorders = static_cast<UINT>(b);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // Clearing maximized without restoring means the next restore does nothing; the given
    // rectangle is used as is.
    if (window->maximized) {
        window->maximized = false;
        window->style &= ~WS_MAXIMIZE;
    }
    placeWindow(*window, RECT{x, y, x + width, y + height}, true, true);
    if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // Order: stacking and top-most style first, then frame change, then placement, then show or
    // hide.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const DWORD old = window->exStyle;
            if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
            else window->exStyle &= ~WS_EX_TOPMOST;
            applyExtendedStyle(*window, old);
        }
        // HWND_TOPMOST and HWND_TOP raise; HWND_BOTTOM and HWND_NOTOPMOST change no stacking here.
        if ((insertAfter == HWND_TOPMOST || insertAfter == HWND_TOP) && x11::display())
            XRaiseWindow(x11::display(), window->xid);
    }
    if (flags & SWP_FRAMECHANGED) {
        // A style change may have changed the border, so the client size is reported again and the
        // size hints republished.
        window->frameDirty = windows::border(*window) > 0;
        SendMessageW(hwnd, WM_SIZE, sizeKind(*window), clientSize(*window));
        if (!(window = windows::find(hwnd))) return TRUE;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!window->overrideRedirect) windows::refreshSizeHints(*window);
        if (!(window = windows::find(hwnd))) return TRUE;
    }
    const bool move = !(flags & SWP_NOMOVE);
    const bool size = !(flags & SWP_NOSIZE);
    // SWP_NOSIZE with a move gives only a move: width and height are then ignored.
    if (move || size) placeWindow(*window, RECT{x, y, x + width, y + height}, move, size);
    if (!windows::find(hwnd)) return TRUE;
    // With both flags set, the window is shown and then hidden again.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !point) return FALSE;
    const int b = windows::border(*window);
    // A window at (100,50) with border 4 turns screen point (110,60) into client point (6,6).
    point->x -= window->rect.left + b;
    point->y -= window->rect.top + b;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !point) return FALSE;
    const int b = windows::border(*window);
    point->x += window->rect.left + b;
    point->y += window->rect.top + b;
    return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        // Style words are unsigned bit sets; keep them from sign extension.
        return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, static_cast<std::intptr_t>(static_cast<DWORD>(value))));
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

std::intptr_t GetWindowLongPtrW(HWND hwnd, int index) {
    // Unknown handles and unknown indices read as 0.
    const WindowRecord* window = windows::find(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<std::intptr_t>(window->style | (window->shown ? WS_VISIBLE : 0));
    case GWL_EXSTYLE:
        return static_cast<std::intptr_t>(window->exStyle);
    case GWLP_USERDATA:
        return window->userData;
    default:
        return 0;
    }
}

std::intptr_t SetWindowLongPtrW(HWND hwnd, int index, std::intptr_t value) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return 0;
    // Read before the change so the old value, WS_VISIBLE included, is returned.
    const std::intptr_t previous = GetWindowLongPtrW(hwnd, index);
    if (index == GWLP_USERDATA) {
        window->userData = value;
        return previous;
    }
    // Any other index changes nothing and returns 0.
    if (index != GWL_STYLE && index != GWL_EXSTYLE) return 0;
    STYLESTRUCT change;
    change.styleOld = static_cast<DWORD>(index == GWL_STYLE ? window->style : window->exStyle);
    change.styleNew = static_cast<DWORD>(value);
    if (index == GWL_STYLE) {
        // WS_VISIBLE in the new value is dropped, so setting the style never shows or hides; a
        // changed border is repainted only after SWP_FRAMECHANGED.
        window->style = change.styleNew & ~WS_VISIBLE;
    } else {
        window->exStyle = change.styleNew;
        applyExtendedStyle(*window, change.styleOld);
    }
    // WM_STYLECHANGED is sent after the record has changed; the procedure reads old and new from
    // the STYLESTRUCT.
    SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    return previous;
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    window->title = text ? text : u"";
    applyTitle(*window);
    return TRUE;
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int size) {
    const WindowRecord* window = windows::find(hwnd);
    if (!window || !buffer || size <= 0) return 0;
    // Truncates to size - 1 and always terminates: "Hello" in a buffer of 4 gives "Hel" and
    // returns 3.
    const int count = std::min<int>(static_cast<int>(window->title.size()), size - 1);
    std::copy_n(window->title.data(), count, buffer);
    buffer[count] = 0;
    return count;
}

HWND FindWindowW(const char16_t* className, const char16_t* title) {
    // A null class or title matches any; override-redirect pop-ups are never found; the first
    // match in registry order is returned.
    for (const auto& entry : registry) {
        const WindowRecord& window = *entry.second;
        if (window.overrideRedirect) continue;
        if (className && window.className != className) continue;
        if (title && window.title != title) continue;
        return entry.first;
    }
    return 0;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // The erase flag is ignored; a null rectangle invalidates the whole client area.
    windows::addInvalid(*window, rect ? *rect : RECT{0, 0, windows::clientWidth(*window), windows::clientHeight(*window)});
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return FALSE;
    // The whole client area becomes valid whatever rectangle is passed.
    window->invalid = RECT{};
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) {
    // Only the work area is answered; any other action fails.
    if (action != SPI_GETWORKAREA || !data || !x11::display()) return FALSE;
    *static_cast<RECT*>(data) = workArea();
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return x11::screenWidth();
    case SM_CYSCREEN:
        return x11::screenHeight();
    case SM_CXFRAME:
    case SM_CYFRAME:
        // The thick-frame border width, 4, is reported for both frame metrics.
        return windows::borderFor(WS_THICKFRAME);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}
