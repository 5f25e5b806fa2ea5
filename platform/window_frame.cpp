// The default window procedure: hit codes, moving and resizing, closing,
// system commands and a plain frame.
#include <X11/Xlib.h>

#include "platform/device_context.h"
#include "platform/input_internal.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// A move or resize the platform runs itself (no window manager).
struct Drag {
    // 0 means no platform-run drag; handlePointer checks this before claiming an event.
    HWND hwnd = 0;
    // HTCAPTION for a move or one of HTLEFT..HTBOTTOMRIGHT for a resize.
    LRESULT hit = 0;
    // Root coordinates of the press; each motion is measured from here, not from the previous
    // motion, so rounding does not pile up.
    int startX = 0;
    int startY = 0;
    // The window rectangle at the press, to which each delta is applied, and against which the
    // minimum-size clamp decides which edge moved.
    RECT startRect;
};

// GUI thread only.
Drag drag;
// Set when the window manager takes a drag; windows::pointerSeen posts WM_EXITSIZEMOVE for it when
// pointer events come back.
HWND managerDrag = 0;  // handed to the window manager; ends unseen

// With a thick frame, a point on an edge within 16 pixels of a corner resizes from that corner.
constexpr int cornerLength = 16;

// Relies on the sizing hit codes being the contiguous range 10 to 17.
bool isSizingCode(LRESULT hit) {
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

// _NET_WM_MOVERESIZE directions.
long managerDirection(LRESULT hit) {
    switch (hit) {
    case HTTOPLEFT: return 0;
    case HTTOP: return 1;
    case HTTOPRIGHT: return 2;
    case HTRIGHT: return 3;
    case HTBOTTOMRIGHT: return 4;
    case HTBOTTOM: return 5;
    case HTBOTTOMLEFT: return 6;
    case HTLEFT: return 7;
    // HTCAPTION and any code not listed map to the move direction.
    default: return 8;  // move
    }
}

WPARAM sizingEdge(LRESULT hit) {
    switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    // HTBOTTOMRIGHT, and any code not listed, map here.
    default: return WMSZ_BOTTOMRIGHT;
    }
}

// Dragging HTTOPLEFT by dx = -10, dy = -5 moves the left edge 10 pixels left and the top edge 5
// up, leaving right and bottom where they were.
void followDrag(int rootX, int rootY) {
    WindowRecord* window = windows::find(drag.hwnd);
    if (!window) {
        // The window is gone: the drag state is cleared so handlePointer stops claiming events.
        drag = Drag{};
        return;
    }
    const int dx = rootX - drag.startX;
    const int dy = rootY - drag.startY;
    RECT next = drag.startRect;
    if (drag.hit == HTCAPTION) {
        next.left += dx;
        next.right += dx;
        next.top += dy;
        next.bottom += dy;
        // The procedure may rewrite next through lParam before it is applied.
        SendMessageW(drag.hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&next));
    } else {
        if (drag.hit == HTLEFT || drag.hit == HTTOPLEFT || drag.hit == HTBOTTOMLEFT) next.left += dx;
        if (drag.hit == HTRIGHT || drag.hit == HTTOPRIGHT || drag.hit == HTBOTTOMRIGHT) next.right += dx;
        if (drag.hit == HTTOP || drag.hit == HTTOPLEFT || drag.hit == HTTOPRIGHT) next.top += dy;
        if (drag.hit == HTBOTTOM || drag.hit == HTBOTTOMLEFT || drag.hit == HTBOTTOMRIGHT) next.bottom += dy;
        MINMAXINFO info;
        // Defaults to 1x1 in case the procedure does not fill the minimum.
        info.ptMinTrackSize = POINT{1, 1};
        SendMessageW(drag.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (next.right - next.left < info.ptMinTrackSize.x) {
            // The clamp keeps the edge that did not move: with a minimum width of 100 and
            // startRect 0..300, dragging the left edge by +250 gives left 250 and width 50, so
            // left becomes 300 - 100 = 200.
            if (next.left != drag.startRect.left) next.left = next.right - info.ptMinTrackSize.x;
            else next.right = next.left + info.ptMinTrackSize.x;
        }
        if (next.bottom - next.top < info.ptMinTrackSize.y) {
            if (next.top != drag.startRect.top) next.top = next.bottom - info.ptMinTrackSize.y;
            else next.bottom = next.top + info.ptMinTrackSize.y;
        }
        // WM_SIZING sees the clamped rectangle and may still change it.
        SendMessageW(drag.hwnd, WM_SIZING, sizingEdge(drag.hit), reinterpret_cast<LPARAM>(&next));
    }
    // WM_MOVING or WM_SIZING ran the procedure, which may have destroyed the window.
    if (windows::find(drag.hwnd)) {
        SetWindowPos(drag.hwnd, 0, next.left, next.top, next.right - next.left, next.bottom - next.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void endDrag() {
    const HWND hwnd = drag.hwnd;
    // Cleared before WM_EXITSIZEMOVE so pointer events seen during that message are not taken for
    // the drag.
    drag = Drag{};
    XUngrabPointer(x11::display(), CurrentTime);
    XFlush(x11::display());
    // WM_EXITSIZEMOVE pairs with the WM_ENTERSIZEMOVE sent in beginMoveResize, unless the window
    // is gone.
    if (windows::find(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void paintPlainFrame(HWND hwnd) {
    WindowRecord* window = windows::find(hwnd);
    // A window without a border has no frame to paint.
    if (!window || windows::border(*window) == 0) return;
    const int b = windows::border(*window);
    const int w = window->rect.right - window->rect.left;
    const int h = window->rect.bottom - window->rect.top;
    // A window DC: (0,0) is the frame's top-left corner, not the client area's.
    HDC dc = GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_USESTYLE);
    HBRUSH outer = CreateSolidBrush(0x404040);
    HBRUSH band = CreateSolidBrush(0xC8D0D4);
    const RECT sides[] = {{0, 0, w, b}, {0, h - b, w, h}, {0, 0, b, h}, {w - b, 0, w, h}};
    // A thick frame (border 4) gets a band colour on its sides, a one-pixel border gets the outer
    // colour.
    for (const RECT& side : sides) FillRect(dc, &side, b > 1 ? band : outer);
    const RECT edges[] = {{0, 0, w, 1}, {0, h - 1, w, h}, {0, 0, 1, h}, {w - 1, 0, w, h}};
    // The outermost pixel ring is always painted in the outer colour, over the band.
    for (const RECT& edge : edges) FillRect(dc, &edge, outer);
    DeleteObject(outer);
    DeleteObject(band);
    ReleaseDC(hwnd, dc);
}

LRESULT systemCommand(HWND hwnd, WPARAM command) {
    // The low four bits are dropped, so 0xF012 still matches SC_MOVE (0xF010).
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        break;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        break;
    case SC_MOVE:
    case SC_SIZE:
        // Without _NET_WM_MOVERESIZE support, the keyboard move and size commands do nothing.
        if (WindowRecord* window = windows::find(hwnd); window && x11::windowManagerSupports("_NET_WM_MOVERESIZE")) {
            // The keyboard forms of a move and a resize.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window->xid;
            event.xclient.message_type = x11::atom("_NET_WM_MOVERESIZE");
            event.xclient.format = 32;
            event.xclient.data.l[2] = (command & 0xFFF0) == SC_MOVE ? 10 : 9;
            // data.l[4] is the EWMH source indication.
            event.xclient.data.l[4] = 1;
            XSendEvent(x11::display(), x11::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
            XFlush(x11::display());
        }
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

namespace frame {

// w 200, h 100 and border 4: (2,50) is onLeft, giving HTLEFT; (10,1) is onTop with x < 16, giving
// HTTOPLEFT; (100,50) is HTCLIENT.
LRESULT hitTest(const WindowRecord& window, int screenX, int screenY) {
    const int x = screenX - window.rect.left;
    const int y = screenY - window.rect.top;
    const int w = window.rect.right - window.rect.left;
    const int h = window.rect.bottom - window.rect.top;
    // Points outside the window rectangle hit nothing.
    if (x < 0 || y < 0 || x >= w || y >= h) return HTNOWHERE;
    const int b = windows::border(window);
    // With border 0 every point inside passes this test, so a border-less window is all client.
    if (x >= b && y >= b && x < w - b && y < h - b) return HTCLIENT;
    // A thin frame reports HTBORDER, which is not a sizing code, so it never starts a resize.
    if (!(window.style & WS_THICKFRAME)) return HTBORDER;
    const bool onTop = y < b;
    const bool onBottom = y >= h - b;
    const bool onLeft = x < b;
    const bool onRight = x >= w - b;
    // Near a corner an edge counts as the corner, as on Windows.
    const bool left = onLeft || ((onTop || onBottom) && x < cornerLength);
    const bool right = onRight || ((onTop || onBottom) && x >= w - cornerLength);
    const bool top = onTop || ((onLeft || onRight) && y < cornerLength);
    const bool bottom = onBottom || ((onLeft || onRight) && y >= h - cornerLength);
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    // A border point that is neither top nor bottom is on the left or the right side.
    return left ? HTLEFT : HTRIGHT;
}

void beginMoveResize(WindowRecord& window, LRESULT hitCode, int screenX, int screenY, unsigned button) {
    // A maximized window is neither moved nor resized, and only a thick frame can be resized.
    if (hitCode == HTCAPTION && window.maximized) return;
    if (isSizingCode(hitCode) && (!(window.style & WS_THICKFRAME) || window.maximized)) return;
    const HWND hwnd = window.xid;
    // Both our capture and any pointer grab are dropped so the manager, or our own grab below, can
    // take the pointer.
    ReleaseCapture();
    XUngrabPointer(x11::display(), CurrentTime);
    // The procedure may destroy the window in WM_ENTERSIZEMOVE; the record is looked up again.
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    WindowRecord* still = windows::find(hwnd);
    if (!still) return;
    if (x11::windowManagerSupports("_NET_WM_MOVERESIZE")) {
        // The window manager runs the drag: it must know the current minimum.
        windows::refreshSizeHints(*still);
        if (!(still = windows::find(hwnd))) return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = still->xid;
        event.xclient.message_type = x11::atom("_NET_WM_MOVERESIZE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = screenX;
        event.xclient.data.l[1] = screenY;
        event.xclient.data.l[2] = managerDirection(hitCode);
        // The button is passed on so the manager can end the drag on its release.
        event.xclient.data.l[3] = static_cast<long>(button);
        event.xclient.data.l[4] = 1;
        XSendEvent(x11::display(), x11::rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(x11::display());
        // The manager ends the drag without telling us, so the window is remembered for
        // pointerSeen.
        managerDrag = hwnd;
        return;
    }
    drag.hwnd = hwnd;
    drag.hit = hitCode;
    drag.startX = screenX;
    drag.startY = screenY;
    drag.startRect = still->rect;
    // Grabbing the pointer on the window delivers motion and release even when the pointer leaves
    // it.
    XGrabPointer(x11::display(), still->xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(x11::display());
}

bool handlePointer(XEvent& event) {
    // While a platform drag runs, every pointer event is claimed; ones other than motion and
    // release are dropped.
    if (!drag.hwnd) return false;
    if (event.type == MotionNotify) {
        followDrag(event.xmotion.x_root, event.xmotion.y_root);
    } else if (event.type == ButtonRelease) {
        // The release position is applied before the drag ends, so the last move counts.
        followDrag(event.xbutton.x_root, event.xbutton.y_root);
        endDrag();
    }
    return true;
}

void pointerSeen() {
    // While the window manager drags it holds the pointer; the first pointer
    // event we see again means the drag is over.
    if (!managerDrag) return;
    const HWND hwnd = managerDrag;
    // Cleared before posting, so later pointer events do nothing.
    managerDrag = 0;
    // Posted, not sent, so the procedure runs WM_EXITSIZEMOVE from the queue after the current
    // event.
    if (windows::find(hwnd)) PostMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace frame

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = windows::find(hwnd);
    // A handle with no record answers 0 to every message.
    if (!window) return 0;
    switch (message) {
    case WM_NCHITTEST:
        return frame::hitTest(*window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_NCLBUTTONDOWN:
        // Other hit codes, such as HTCLIENT or HTBORDER, start nothing; the button is taken to be
        // Button1.
        if (wParam == static_cast<WPARAM>(HTCAPTION) || isSizingCode(static_cast<LRESULT>(wParam))) {
            frame::beginMoveResize(*window, static_cast<LRESULT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                                   Button1);
        }
        return 0;
    case WM_CLOSE:
        // The default answer to a close request is to destroy the window.
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is the context code, set when Alt is held, so only Alt+F4 closes.
        if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        return systemCommand(hwnd, wParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The default paint draws nothing in the client area.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_NCPAINT:
        paintPlainFrame(hwnd);
        return 0;
    case WM_SETICON:
        // Returns the handle that was in the slot before.
        return reinterpret_cast<LRESULT>(windows::setIcon(*window, wParam, reinterpret_cast<HICON>(lParam)));
    case WM_GETICON:
        // ICON_SMALL reads slot 0 and any other wParam slot 1, matching windows::setIcon.
        return reinterpret_cast<LRESULT>(window->icons[wParam == ICON_SMALL ? 0 : 1]);
    default:
        return 0;
    }
}
