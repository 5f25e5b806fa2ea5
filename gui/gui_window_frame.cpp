// The last stage of a GuiWindow's message handling: relayout on size changes,
// the caption's hit test, the frame, non-client clicks, Alt+F4, the maximize
// glyph, and the window menu.
#include "gui/drawing.h"
#include "gui/gui_window_internal.h"
#include "gui/window_geometry.h"
#include "platform/device_context.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"

namespace {

constexpr WPARAM SC_MAXIMIZE_CAPTION = 0xF032;  // maximize by double-clicking a title bar
constexpr WPARAM SC_RESTORE_CAPTION = 0xF122;
// Bits 29 to 31 of lParam mark a system command sent by an accelerator.
constexpr LPARAM AcceleratorBits = static_cast<LPARAM>(0xE0000000u);
// lParam of WM_INITMENUPOPUP: its high word 1 tells the procedure that the popup is the window
// menu, at index 0.
constexpr LPARAM SystemMenuPopup = 0x10000;

// Relayouts the window, repaints every visible widget into the back buffer and invalidates the
// whole window. A wParam of SizeWithoutRelayout (5) skips all of it. While the frame is being
// dragged, WM_SIZING relayouts only when the system drags windows with their full contents;
// otherwise only the final WM_SIZE does.
void relayoutForSize(GuiWindow& window, UINT message, WPARAM wParam) {
    if (!window.hwnd || wParam == SizeWithoutRelayout) return;
    if (!window.dragFullWindows && message != WM_SIZE) return;
    relayout(window);
    for (int i = 0; i < window.widgetCount; ++i) {
        if (window.widgets[i]->visible) window.widgets[i]->paint();
    }
    InvalidateRect(window.hwnd, nullptr, TRUE);
}

// The default hit test keeps borders and other non-client parts. Only client or menu hits are
// offered to the caption, after the point is pulled onto its buttons' row. A caption that claims
// the point turns it into HTCAPTION, so the system drags the window from there.
LRESULT captionHitTest(GuiWindow& window, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = DefWindowProcW(hwnd, WM_NCHITTEST, wParam, lParam);
    if (hit != HTCLIENT && hit != HTMENU) return hit;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    screenToClientPoint(hwnd, point);
    int px = point.x;
    int py = point.y;
    pullOntoCaptionRow(window, px, py);
    CaptionBar* caption = window.caption;
    if (caption->visible &&
        caption->onMouse(WM_NCHITTEST, wParam,
                         MAKELPARAM(static_cast<unsigned>(px), static_cast<unsigned>(py)))) {
        return HTCAPTION;
    }
    return hit;
}

// Reads the window rectangle into width and height first, so the frame matches the current size.
// One-pixel borders get a single dark outline. Thicker borders get two bevelled outlines, a light
// and dark band, and an inner outline inset by bx and by, the border thickness less one. For
// example, cxWindowBorders 4 gives bx 3, so the left band runs from x 2 to 3 and the inner outline
// starts at 3.
void paintFrame(GuiWindow& window, HWND hwnd) {
    HDC windowDC = GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_USESTYLE);
    if (!windowDC) return;
    RECT rect;
    if (GetWindowRect(hwnd, &rect)) {
        window.width = rect.right - rect.left;
        window.height = rect.bottom - rect.top;
    }
    WINDOWINFO info;
    GetWindowInfo(hwnd, &info);
    const int w = window.width;
    const int h = window.height;
    // The drawing routines draw into the memory DC slot; the window DC stands in for it.
    Surface& surface = window.backBuffer;
    HDC memoryDC = surface.memoryDC;
    surface.memoryDC = windowDC;
    if (info.cxWindowBorders == 1) {
        drawBevel(surface, 0, 0, w, h, window.frameOuterDark, window.frameOuterDark);
    } else {
        const int bx = static_cast<int>(info.cxWindowBorders) - 1;
        const int by = static_cast<int>(info.cyWindowBorders) - 1;
        drawBevel(surface, 0, 0, w, h, window.frameOuterLight, window.frameOuterDark);
        drawBevel(surface, 1, 1, w - 2, h - 2, window.frameSecondLight, window.frameSecondDark);
        // The band between the second outline and the inner one: light on the
        // left and top, dark on the right and bottom.
        fillRectangle(surface, RECT{2, 2, bx, h - 2}, window.frameBandLight);
        fillRectangle(surface, RECT{2, 2, w - 2, by}, window.frameBandLight);
        fillRectangle(surface, RECT{w - bx, by, w - 2, h - 2}, window.frameBandDark);
        fillRectangle(surface, RECT{bx, h - by, w - 2, h - 2}, window.frameBandDark);
        drawBevel(surface, bx, by, w - 2 * bx, h - 2 * by, window.frameInner, window.frameInner);
    }
    // The back buffer's own DC goes back into its slot before the window DC is released, so later
    // painting draws into the back buffer again.
    surface.memoryDC = memoryDC;
    ReleaseDC(hwnd, windowDC);
}

// Handles a right press or release on the frame. The screen point is made client-relative. Only
// when the visible caption takes it does its callback run, and then the window menu opens at the
// current cursor position.
void rightClickOnFrame(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CaptionBar* caption = window.caption;
    if (!caption || !caption->visible) return;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    screenToClientPoint(hwnd, point);
    const LPARAM clientPoint = MAKELPARAM(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y));
    if (!caption->onMouse(message, wParam, clientPoint)) return;
    if (caption->callback) caption->callback(0, message, wParam, clientPoint);
    POINT cursor;
    GetCursorPos(&cursor);
    showSystemMenu(window, cursor.x, cursor.y);
}

// Keeps the caption's maximize glyph and maximized flag in step with the window state, for both
// the menu form and the title-bar double-click form of maximize and restore. Commands with
// accelerator bits set in lParam return 0 instead of the default result.
LRESULT systemCommand(GuiWindow& window, WPARAM wParam, LPARAM lParam, LRESULT defaultResult) {
    if (CaptionBar* caption = window.caption) {
        if (wParam == SC_MAXIMIZE || wParam == SC_MAXIMIZE_CAPTION) {
            caption->maximizeButton->setText(u"2");
            caption->maximized = true;
            caption->redraw();
        } else if (wParam == SC_RESTORE || wParam == SC_RESTORE_CAPTION) {
            caption->maximizeButton->setText(u"1");
            caption->maximized = false;
            caption->redraw();
        }
    }
    return (lParam & AcceleratorBits) ? 0 : defaultResult;
}

}  // namespace

// Each message returns the result the procedure already computed, except WM_NCPAINT with a
// caption: that returns 0, since the frame has been painted here. Without a caption, hit testing
// and frame painting are left to the default handling.
LRESULT finishMessage(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT defaultResult) {
    switch (message) {
        case WM_SIZE:
        case WM_SIZING:
            relayoutForSize(window, message, wParam);
            return defaultResult;
        case WM_NCHITTEST:
            return window.caption ? captionHitTest(window, hwnd, wParam, lParam) : defaultResult;
        case WM_NCPAINT:
            if (!window.caption) return defaultResult;
            paintFrame(window, hwnd);
            return 0;
        case WM_NCLBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            activateCaption(window);
            return defaultResult;
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
            rightClickOnFrame(window, hwnd, message, wParam, lParam);
            return defaultResult;
        case WM_SYSKEYDOWN:
            // Alt+F4 sends WM_CLOSE synchronously; the default result is still returned
            // afterwards.
            if (wParam == VK_F4) SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return defaultResult;
        case WM_SYSCOMMAND:
            return systemCommand(window, wParam, lParam, defaultResult);
        default:
            return defaultResult;
    }
}

// Greys the items that do not apply to the current state and style: restore only when minimized or
// maximized, and size only with a thick frame while neither minimized nor maximized. WM_INITMENU
// and WM_INITMENUPOPUP go out first, so the procedure can adjust the menu. With TPM_RETURNCMD the
// chosen id, or 0 when the menu is dismissed, comes back instead of being sent. It is then posted,
// so the command runs after the menu loop has ended.
void showSystemMenu(GuiWindow& window, int screenX, int screenY) {
    HWND hwnd = window.hwnd;
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu) return;
    const bool minimized = IsIconic(hwnd);
    const bool maximized = IsZoomed(hwnd);
    const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    auto enable = [menu](UINT command, bool enabled) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    enable(SC_RESTORE, minimized || maximized);
    enable(SC_MOVE, !minimized && !maximized);
    enable(SC_SIZE, !minimized && !maximized && (style & WS_THICKFRAME));
    enable(SC_MINIMIZE, !minimized && (style & WS_MINIMIZEBOX));
    enable(SC_MAXIMIZE, !maximized && (style & WS_MAXIMIZEBOX));
    SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), SystemMenuPopup);
    SetActiveWindow(hwnd);
    const BOOL command =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenX, screenY, 0, hwnd, nullptr);
    if (command) PostMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}
