// The XEmbed system tray: docking requests, the manager's comings and
// goings, and the icon windows' painting and clicks.
#include "platform/system_tray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/gdi_internal.h"
#include "platform/input_internal.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/tip_window.h"
#include "platform/x11_connection.h"

namespace {

// Opcode of the tray protocol's dock request, sent in data.l[1].
constexpr long SystemTrayRequestDock = 0;
// Flag bit in _XEMBED_INFO asking the embedder to map the icon window.
constexpr long XembedMapped = 1;
// Edge in pixels when the manager states no icon size.
constexpr int DefaultIconSize = 22;
// Longest gap in GetTickCount milliseconds between two presses of one button that still counts as
// a double click.
constexpr DWORD DoubleClickMs = 500;

struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// One icon, keyed by owner and id as in NOTIFYICONDATAW. It stays in the list while undocked, so a
// later manager can dock it.
struct TrayIcon {
    HWND owner = 0;
    UINT id = 0;
    UINT callbackMessage = 0;
    std::unique_ptr<cairo_surface_t, CairoSurfaceRelease> picture;
    std::u16string tip;
    Window xid = 0;  // the icon window while a manager holds it, else 0
    int width = DefaultIconSize;
    int height = DefaultIconSize;
    // The last press, for double clicks.
    unsigned lastButton = 0;
    DWORD lastPressTime = 0;
};

// Everything here belongs to display. trayDisplay resets the manager and the icon windows when the
// connection changes.
struct TrayState {
    Display* display = nullptr;  // the connection the state below belongs to
    Window manager = 0;
    std::vector<std::unique_ptr<TrayIcon>> icons;
};

// GUI thread only.
TrayState tray;
// Points into tray.icons. undock clears it before the icon it names goes away.
const TrayIcon* tipOwner = nullptr;  // the icon whose tip is shown
// Told true or false each time the manager arrives or goes.
std::function<void(bool)> managerWatch;

// The manager selection is per screen, named with the screen number.
Atom selectionAtom() {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11::screenNumber());
    return x11::atom(name.c_str());
}

// StructureNotifyMask brings the manager's DestroyNotify. The trap catches a manager that ended
// before the call.
void watchManager(Display* display, Window manager) {
    x11::ErrorTrap trap;
    XSelectInput(display, manager, StructureNotifyMask);
    if (trap.failed()) tray.manager = 0;  // gone already
}

// Looks for the manager once per connection; afterwards its MANAGER
// announcements and its destruction keep tray.manager current without
// asking the server again.
Display* trayDisplay() {
    Display* display = x11::display();
    if (!display) return nullptr;
    // Same connection: the state is already current.
    if (tray.display == display) return display;
    tray.display = display;
    tray.manager = 0;
    // Icon windows from an older connection are forgotten, not destroyed.
    for (auto& icon : tray.icons) icon->xid = 0;
    XWindowAttributes root{};
    // MANAGER announcements go to the root window with StructureNotifyMask. The existing mask is
    // kept so other listeners are not lost.
    if (XGetWindowAttributes(display, x11::rootWindow(), &root))
        XSelectInput(display, x11::rootWindow(), root.your_event_mask | StructureNotifyMask);
    // The grab keeps the owner from changing between the lookup and the XSelectInput on it.
    XGrabServer(display);
    tray.manager = XGetSelectionOwner(display, selectionAtom());
    if (tray.manager) watchManager(display, tray.manager);
    XUngrabServer(display);
    XFlush(display);
    return display;
}

TrayIcon* find(HWND owner, UINT id) {
    for (auto& icon : tray.icons)
        if (icon->owner == owner && icon->id == id) return icon.get();
    return nullptr;
}

TrayIcon* findWindow(Window xid) {
    // Undocked icons hold 0, so a 0 window never matches one.
    if (!xid) return nullptr;
    for (auto& icon : tray.icons)
        if (icon->xid == xid) return icon.get();
    return nullptr;
}

void hideTip() {
    tipOwner = nullptr;
    tipWindow::hide();
}

// Trays embed the icon and show no tip of their own: ours shows while the
// pointer rests on the icon, and follows a tip that changes meanwhile.
void showTip(const TrayIcon& icon, int x, int y) {
    if (icon.tip.empty()) {
        hideTip();
        return;
    }
    tipWindow::show(utf16ToUtf8(icon.tip), x, y);
    tipOwner = &icon;
}

void setName(const TrayIcon& icon) {
    x11::setWindowName(icon.xid, utf16ToUtf8(icon.tip));
    // Renames the window, then re-shows the tip at the pointer only when this icon's tip is on
    // screen.
    if (tipOwner != &icon) return;
    Display* display = x11::display();
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (display && XQueryPointer(display, x11::rootWindow(), &root, &child, &x, &y, &windowX, &windowY, &mask))
        showTip(icon, x, y);
}

// The size the manager asks its icons to have, when it says so.
int managerIconSize() {
    long size = 0;
    x11::ErrorTrap trap;
    const bool said = x11::readCardinals(tray.manager, x11::atom("_NET_SYSTEM_TRAY_ICON_SIZE"), XA_CARDINAL, &size, 1);
    // Missing sizes, failed reads and sizes outside 8…256 all fall back to 22.
    if (trap.failed() || !said || size < 8 || size > 256) return DefaultIconSize;
    return static_cast<int>(size);
}

void paint(Display* display, TrayIcon& icon) {
    if (!icon.xid) return;
    // Clears to the ParentRelative background, so the tray shows through where the picture is
    // transparent.
    XClearWindow(display, icon.xid);
    if (!icon.picture) return;
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, icon.xid, x11::visual(), icon.width, icon.height);
    cairo_t* cr = cairo_create(target);
    const int w = cairo_image_surface_get_width(icon.picture.get());
    const int h = cairo_image_surface_get_height(icon.picture.get());
    if (w > 0 && h > 0) {
        // Whole multiples keep the small pixel pictures sharp.
        const int fit = std::min(icon.width / w, icon.height / h);
        const double scale = fit >= 1 ? fit : std::min(double(icon.width) / w, double(icon.height) / h);
        cairo_translate(cr, (icon.width - w * scale) / 2, (icon.height - h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, icon.picture.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), fit >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    // Flushed before it is destroyed, so the drawing reaches the window.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

// Creates the icon window and asks the manager to embed it.
bool dock(Display* display, TrayIcon& icon) {
    if (!tray.manager) return false;
    if (icon.xid) return true;
    XSetWindowAttributes attributes{};
    // The tray's own background shows behind the icon.
    attributes.background_pixmap = ParentRelative;
    // Exposure drives painting, buttons drive clicks, structure events bring resizes and
    // reparenting, and crossing events drive the tip.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                            EnterWindowMask | LeaveWindowMask;
    const int size = managerIconSize();
    icon.width = icon.height = size;
    icon.xid = XCreateWindow(display, x11::rootWindow(), 0, 0, static_cast<unsigned>(size),
                             static_cast<unsigned>(size), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixmap | CWEventMask, &attributes);
    if (!icon.xid) return false;
    // The manager sizes its socket from these hints; without them it gives
    // the icon a single pixel. Afterwards the icon follows the size it gets.
    XSizeHints hints{};
    hints.flags = PSize | PMinSize | PBaseSize;
    hints.width = hints.base_width = size;
    hints.height = hints.base_height = size;
    hints.min_width = hints.min_height = std::min(size, 16);
    XSetWMNormalHints(display, icon.xid, &hints);
    // XEmbed protocol version 0, with the mapped flag, so the manager maps the window once it is
    // embedded.
    const long info[2] = {0, XembedMapped};
    XChangeProperty(display, icon.xid, x11::atom("_XEMBED_INFO"), x11::atom("_XEMBED_INFO"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
    XClassHint hint{const_cast<char*>("quelmor"), const_cast<char*>("Quelmor")};
    XSetClassHint(display, icon.xid, &hint);
    setName(icon);
    // The dock request: the manager embeds the window named in data.l[2].
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = tray.manager;
    request.xclient.message_type = x11::atom("_NET_SYSTEM_TRAY_OPCODE");
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = SystemTrayRequestDock;
    request.xclient.data.l[2] = static_cast<long>(icon.xid);
    x11::ErrorTrap trap;
    XSendEvent(display, tray.manager, False, NoEventMask, &request);
    if (trap.failed()) {
        // The manager went away between its announcement and now.
        XDestroyWindow(display, icon.xid);
        icon.xid = 0;
        tray.manager = 0;
        return false;
    }
    return true;
}

void undock(Display* display, TrayIcon& icon) {
    // The tip goes even for an icon that is not docked. display may be null when called from
    // NIM_DELETE.
    if (tipOwner == &icon) hideTip();
    if (!icon.xid) return;
    if (display) XDestroyWindow(display, icon.xid);
    icon.xid = 0;
}

void takeData(TrayIcon& icon, const NOTIFYICONDATAW& data, bool adding) {
    // Adding always takes the callback message; a modify takes it only when NIF_MESSAGE is set.
    if (adding || (data.uFlags & NIF_MESSAGE)) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
        // Reset first, so a handle that is dead or not an icon leaves the icon without a picture.
        icon.picture.reset();
        auto* object = static_cast<IconObject*>(data.hIcon);
        if (object && gdi::isLive(object) && object->kind == GdiKind::Icon && object->image)
            icon.picture.reset(cairo_surface_reference(object->image));
    }
    if (data.uFlags & NIF_TIP) {
        // The tip ends at the first NUL, or at the end of the array when there is none.
        const std::size_t length =
            std::find(std::begin(data.szTip), std::end(data.szTip), u'\0') - std::begin(data.szTip);
        icon.tip.assign(data.szTip, length);
    }
}

void postMouse(TrayIcon& icon, const XButtonEvent& button) {
    UINT message = 0;
    const bool press = button.type == ButtonPress;
    switch (button.button) {
        case Button1:
            message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case Button2:
            message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        case Button3:
            message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        default:
            // Buttons 4 and up post nothing.
            return;  // the wheel
    }
    if (press) {
        const DWORD now = GetTickCount();
        // The unsigned subtraction still works after GetTickCount wraps. Example: a press at
        // 4294967000 and one at 200 are 496 ms apart.
        if (icon.lastButton == button.button && now - icon.lastPressTime <= DoubleClickMs) {
            // The second press of a double click, as Windows reports it.
            message = button.button == Button1   ? WM_LBUTTONDBLCLK
                      : button.button == Button2 ? WM_MBUTTONDBLCLK
                                                 : WM_RBUTTONDBLCLK;
            // Cleared so that a third quick press starts a new click instead of another double
            // click.
            icon.lastButton = 0;
        } else {
            icon.lastButton = button.button;
            icon.lastPressTime = now;
        }
    }
    // Posted as wParam = icon id and lParam = mouse message, with the owner's callback message.
    PostMessageW(icon.owner, icon.callbackMessage, icon.id, static_cast<LPARAM>(message));
}

void managerArrived(Display* display, Window manager) {
    tray.manager = manager;
    watchManager(display, manager);
    for (auto& icon : tray.icons) {
        // Windows held by the former manager are destroyed and fresh ones are docked. watchManager
        // sets manager to 0 when the new one is already gone.
        undock(display, *icon);
        if (tray.manager) dock(display, *icon);
    }
    XFlush(display);
    if (managerWatch) managerWatch(tray.manager != 0);
}

void managerGone(Display* display) {
    tray.manager = 0;
    // Icons stay in the list with no window until a manager arrives.
    for (auto& icon : tray.icons) undock(display, *icon);
    XFlush(display);
    if (managerWatch) managerWatch(false);
}

}  // namespace

bool trayManagerPresent() {
    // trayDisplay performs the first lookup on this connection.
    return trayDisplay() && tray.manager != 0;
}

void setTrayManagerWatch(std::function<void(bool present)> watch) {
    managerWatch = std::move(watch);
}

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    Display* display = trayDisplay();
    TrayIcon* icon = find(data->hWnd, data->uID);
    switch (message) {
        case NIM_ADD: {
            // An icon already in the list but undocked is reused and docked again.
            if (icon && icon->xid) return FALSE;  // already there
            if (!icon) {
                tray.icons.push_back(std::make_unique<TrayIcon>());
                icon = tray.icons.back().get();
                icon->owner = data->hWnd;
                icon->id = data->uID;
            }
            takeData(*icon, *data, true);
            // An icon that fails to dock stays in the list, so managerArrived docks it later.
            if (!display || !dock(display, *icon)) return FALSE;
            XFlush(display);
            return TRUE;
        }
        case NIM_MODIFY: {
            if (!icon) return FALSE;
            takeData(*icon, *data, false);
            // The data is kept even when nothing is shown, and FALSE is returned.
            if (!display || !icon->xid) return FALSE;
            if (data->uFlags & NIF_TIP) setName(*icon);
            if (data->uFlags & NIF_ICON) paint(display, *icon);
            XFlush(display);
            return TRUE;
        }
        case NIM_DELETE: {
            if (!icon) return FALSE;
            undock(display, *icon);
            if (display) XFlush(display);
            // undock ran first, so tipOwner no longer names the icon being erased.
            std::erase_if(tray.icons, [icon](const std::unique_ptr<TrayIcon>& i) { return i.get() == icon; });
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HWND trayIconWindow(HWND owner, UINT id) {
    const TrayIcon* icon = find(owner, id);
    // 0 while the icon is undocked.
    return icon ? static_cast<HWND>(icon->xid) : 0;
}

HWND trayTipWindow() {
    return static_cast<HWND>(tipWindow::shown());
}

namespace systemTray {

bool handleEvent(const XEvent& event) {
    Display* display = tray.display;
    // Events from another connection are not for this state.
    if (!display || display != x11::display()) return false;
    if (tipWindow::handleEvent(event)) return true;
    if (event.type == ClientMessage && event.xclient.window == x11::rootWindow() &&
        event.xclient.message_type == x11::atom("MANAGER") &&
        static_cast<Atom>(event.xclient.data.l[1]) == selectionAtom()) {
        managerArrived(display, static_cast<Window>(event.xclient.data.l[2]));
        return true;
    }
    if (event.type == DestroyNotify && tray.manager && event.xdestroywindow.window == tray.manager) {
        managerGone(display);
        return true;
    }
    TrayIcon* icon = findWindow(event.xany.window);
    if (!icon) return false;
    switch (event.type) {
        case Expose:
            // Only the last Expose of a series repaints.
            if (event.xexpose.count == 0) paint(display, *icon);
            break;
        case ConfigureNotify:
            // StructureNotify also reports other windows' changes, so only this window's own
            // resize counts, and only when the size actually differs.
            if (event.xconfigure.window == icon->xid &&
                (event.xconfigure.width != icon->width || event.xconfigure.height != icon->height)) {
                icon->width = event.xconfigure.width;
                icon->height = event.xconfigure.height;
                paint(display, *icon);
            }
            break;
        case ReparentNotify:
            // Back on the root window: the manager let go of it (it ended).
            if (event.xreparent.window == icon->xid && event.xreparent.parent == x11::rootWindow())
                undock(display, *icon);
            break;
        case EnterNotify:
            // Root coordinates, since the tip window is placed on the screen.
            showTip(*icon, event.xcrossing.x_root, event.xcrossing.y_root);
            break;
        case LeaveNotify:
            if (tipOwner == icon) hideTip();
            break;
        case ButtonPress:
        case ButtonRelease:
            // A press or release hides the tip before the owner hears of the click.
            if (tipOwner == icon) hideTip();
            postMouse(*icon, event.xbutton);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace systemTray
