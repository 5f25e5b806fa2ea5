// Mouse and keyboard routing of a GuiWindow: the mouse pass with capture,
// cursors and double clicks, the caption-row pull, Tab order and Alt+Space.
#include "gui/gui_window_internal.h"
#include "gui/window_geometry.h"
#include "platform/cursors.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"

namespace {

// With the 10 ms tick: a second press on the same pixel within 300 ms.
constexpr BYTE DoubleClickTicks = 30;

void showCursor(HINSTANCE module, int id) {
    SetCursor(LoadCursorW(module, MAKEINTRESOURCEW(static_cast<unsigned>(id))));
}

// The first visible widget in list order that has its own cursor and is either pressed or under
// the point sets the cursor. Widgets using the arrow are skipped, so one behind them can still set
// its cursor. If none qualifies, the window's cursor is used.
void updateCursor(GuiWindow& window, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    for (int i = 0; i < window.widgetCount; ++i) {
        Widget* widget = window.widgets[i];
        if (widget->cursorId == IDC_ARROW_ID || !widget->visible) continue;
        if (widget->pressed || widget->hitTest(px, py)) {
            showCursor(widget->cursorModule, widget->cursorId);
            return;
        }
    }
    showCursor(window.cursorModule, window.cursorId);
}

// Turns a second quick press on the same pixel into a double click.
void detectDoubleClick(GuiWindow& window, UINT& message, LPARAM lParam) {
    // Only the low 32 bits of lParam, the packed x and y, are compared.
    const auto position = static_cast<LONG>(lParam);
    if (window.tickCount < DoubleClickTicks && position == window.lastClickPos &&
        message == window.lastClickMsg) {
        // Setting the count to the limit stops a third quick press from forming a second double
        // click; that press starts a new pair instead. For example, two presses 12 ticks (120 ms)
        // apart make a double click, while presses 30 ticks apart do not.
        window.tickCount = DoubleClickTicks;
        message = message == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
        return;
    }
    window.tickCount = 0;
    window.lastClickPos = position;
    window.lastClickMsg = message;
}

// Maps a double click back to its press, so widgets that refuse the double click still get a plain
// press; any other message gives 0.
UINT plainPress(UINT message) {
    if (message == WM_LBUTTONDBLCLK) return WM_LBUTTONDOWN;
    if (message == WM_RBUTTONDBLCLK) return WM_RBUTTONDOWN;
    return 0;
}

// The caption is skipped here; it is offered the message afterwards, with the pointer pulled onto
// its row. Every visible widget that takes the message is handled, not just the first. A taken
// press sets pressTaken, moves focus to the widget unless it never takes focus, and then runs its
// callback.
void offerToWidgets(GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
    if (press) window.pressTaken = false;
    // Callbacks may add widgets; the count is read on every step.
    for (int i = 0; i < window.widgetCount; ++i) {
        Widget* widget = window.widgets[i];
        if (widget == window.caption || !widget->visible) continue;
        if (widget->onMouse(message, wParam, lParam)) {
            if (press) window.pressTaken = true;
            if (press && widget->focusState != FocusNever) setFocus(i, window, true);
            if (widget->callback) widget->callback(0, message, wParam, lParam);
            continue;
        }
        const UINT press = plainPress(message);
        if (press && widget->onMouse(press, wParam, lParam) && widget->callback) {
            widget->callback(0, press, wParam, lParam);
        }
    }
}

// The caption's result is a system command id. Minimize, maximize, close and restore are sent to
// the window at once. The mouse-menu command opens the window menu at the client's left edge, just
// below the caption.
void sendSystemCommand(GuiWindow& window, LRESULT command) {
    switch (static_cast<WPARAM>(command)) {
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_CLOSE:
        case SC_RESTORE:
            SendMessageW(window.hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
            break;
        case SC_MOUSEMENU: {
            POINT at{0, captionBottom(window)};
            clientToScreenPoint(window.hwnd, at);
            showSystemMenu(window, at.x, at.y);
            break;
        }
        default:
            break;  // 500 (menu button) and 1 are the application's
    }
}

void offerToCaption(GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    CaptionBar* caption = window.caption;
    if (!caption) return;
    int px = GET_X_LPARAM(lParam);
    int py = GET_Y_LPARAM(lParam);
    const bool hit = pullOntoCaptionRow(window, px, py);
    // A pressed caption still gets the message after the pointer has left it, so it sees the
    // release that ends a drag.
    if (!hit && !caption->pressed) return;
    const LPARAM point = MAKELPARAM(static_cast<unsigned>(px), static_cast<unsigned>(py));
    const LRESULT result = caption->onMouse(message, wParam, point);
    if (!result) return;
    if (caption->callback) caption->callback(0, message, wParam, point);
    // A double click that the caption takes closes the window before its result is acted on.
    if (message == WM_LBUTTONDBLCLK) SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
    sendSystemCommand(window, result);
}

bool qualifiesForTab(const Widget* widget) {
    return widget->focusState != FocusNever && widget->tabStop && widget->visible;
}

// Walks at most one full circle. For example, with four widgets, focus on 2 and moving forward, it
// tries 3, 0 and 1, and reaching 2 ends the walk with the focus unchanged. With no focus, a
// forward walk tries 0 first and a backward walk tries count-1 first.
void moveFocusByTab(GuiWindow& window, bool backwards) {
    const int count = window.widgetCount;
    if (count == 0) return;
    const int start = window.focusIndex;
    // Without focus the walk starts just outside the list.
    int i = start >= 0 ? start : (backwards ? count : -1);
    for (int steps = 0; steps < count; ++steps) {
        i = backwards ? (i - 1 + count) % count : (i + 1) % count;
        if (i == start) return;
        if (qualifiesForTab(window.widgets[i])) {
            setFocus(i, window, true);
            return;
        }
    }
}

}  // namespace

// Raises y to the middle of the close button and clamps x between the menu button's and the close
// button's left edges. For example, a close button at y 4 and height 16 has its middle at 12: a
// point at y 3 becomes 12, while y 20 stays.
bool pullOntoCaptionRow(GuiWindow& window, int& x, int& y) {
    CaptionBar* caption = window.caption;
    if (!caption || !caption->visible || !caption->hitTest(x, y)) return false;
    const Button& close = *caption->closeButton;
    const Button& menu = *caption->menuButton;
    if (y < close.y + close.height / 2) y = close.y + close.height / 2;
    if (x > close.x) x = close.x;
    if (x < menu.x) x = menu.x;
    return true;
}

// Capture is taken on every press, so the release arrives even when it happens outside the window.
// detectDoubleClick rewrites message by reference, which is how the caller of handleMessage sees a
// double click.
void runMousePass(GuiWindow& window, UINT& message, WPARAM wParam, LPARAM lParam) {
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
    if (press) SetCapture(window.hwnd);
    if (message == WM_MOUSEMOVE) updateCursor(window, lParam);
    if (press) detectDoubleClick(window, message, lParam);
    offerToWidgets(window, message, wParam, lParam);
    offerToCaption(window, message, wParam, lParam);
}

// Tab is consumed on both press and release, but only the press moves focus, backwards while Shift
// is held (GetKeyState is negative then). Alt+Space opens the window menu below the caption. Other
// keys go only to the focused widget while it is visible, and its callback runs when it takes the
// key.
void routeKey(GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_TAB) {
        if (message == WM_KEYDOWN) moveFocusByTab(window, GetKeyState(VK_SHIFT) < 0);
        return;
    }
    if (message == WM_SYSKEYDOWN && wParam == VK_SPACE) {
        POINT at{0, captionBottom(window)};
        clientToScreenPoint(window.hwnd, at);
        showSystemMenu(window, at.x, at.y);
        return;
    }
    if (window.focusIndex < 0 || window.focusIndex >= window.widgetCount) return;
    Widget* widget = window.widgets[window.focusIndex];
    if (!widget->visible) return;
    if (widget->onKey(message, wParam, lParam) && widget->callback)
        widget->callback(0, message, wParam, lParam);
}
