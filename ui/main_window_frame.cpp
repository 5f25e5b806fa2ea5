// The main window's own share of its messages: layout, size limits, the
// caption drag with edge snapping, the panel split and the seek bar height
// dragged with the mouse, and the frame bands painted behind the panels.
#include <algorithm>

#include "core/app_state.h"
#include "gui/drawing.h"
#include "platform/cursors.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"

namespace {

// Kinds of background drag: Split moves the panel split offset sideways, SeekHeight changes the
// seek bar's height, None means no drag is running.
enum class Drag { None, Split, SeekHeight };

// The background drag in progress. startX is the pointer's client x at the press, and startSplit
// is the window's split offset then, so moves are measured from the press and not from the last
// move.
struct DragState {
    Drag kind = Drag::None;
    int startX = 0;
    int startSplit = 0;
};

// One drag state, shared by every message of the one main window; WM_CREATE, WM_LBUTTONUP and
// WM_EXITSIZEMOVE reset it.
DragState drag;

// The desktop's work area. The 1024 by 768 rectangle is only the starting value that
// SystemParametersInfoW is given to fill in.
RECT workArea() {
    RECT area{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Whether a client point lies on no visible widget (the window background).
bool onBackground(const GuiWindow& window, int x, int y) {
    // Hidden widgets are skipped. Right and bottom edges are exclusive: a widget at x 10 with
    // width 20 covers 10..29, so x 30 counts as background.
    for (int i = 0; i < window.widgetCount; ++i) {
        const Widget* w = window.widgets[i];
        if (w->visible && x >= w->x && x < w->x + w->width && y >= w->y && y < w->y + w->height) return false;
    }
    return true;
}

// Two gradient bands across the client width: one from the caption's bottom down to the split
// line, one from there to the client bottom. Nothing is painted in small mode or when the layout
// is not framed.
void paintFrameBands(MainWindow& m) {
    const LayoutState state = m.layoutState();
    if (!state.framed || state.small) return;
    const MainLayout layout = computeLayout(m.clientWidth(), m.clientHeight(), state);
    Surface& s = m.window.backBuffer;
    const int W = m.clientWidth();
    // The split line sits above the track information list. For example, list y 100, marginSmall 6
    // and marginBig 8 give 100 - 3 - 8 - 1 = 88.
    const int split = layout[WidgetTrackInfo].y - state.marginSmall / 2 - state.marginBig - 1;
    const int top = layout[WidgetCaption].bottom();
    verticalGradient(s, RECT{0, top, W, split}, 0x6F727E, 0x50555F);
    verticalGradient(s, RECT{0, split, W, m.clientHeight()}, 0x59626D, 0x444C57);
}

// Stores the height as the current one and as the option for the current state (maximized or
// normal), then lays out, redraws and presents. The same height again does nothing, so repeated
// moves cost nothing.
void setSeekHeight(MainWindow& m, int height) {
    AppState& state = appState();
    if (height == state.seekHeight) return;
    state.seekHeight = height;
    if (state.isMaximized) {
        state.pSeekHeightMaximized = height;
    } else {
        state.pSeekHeight = height;
    }
    // Sent only while the window exists; the layout follows separately below.
    if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 5);
    m.applyLayout();
    redrawAll(m.window);
    present(m.window);
}

// Left-button presses, moves and double clicks on the window background. Returns true only when it
// took the message.
bool backgroundMouse(MainWindow& m, UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const LayoutState state = m.layoutState();
    const int W = m.clientWidth();
    const int H = m.clientHeight();
    switch (message) {
        case WM_LBUTTONDOWN: {
            // A press on a widget belongs to that widget.
            if (!onBackground(m.window, x, y)) return false;
            const MainLayout layout = computeLayout(W, H, state);
            if (splitterHit(layout, state, x, y)) {
                drag = DragState{Drag::Split, x, m.split};
                return true;
            }
            if (seekStripHit(layout, state, x, y)) {
                drag = DragState{Drag::SeekHeight, x, m.split};
                return true;
            }
            return false;
        }
        case WM_MOUSEMOVE: {
            // With no drag, or once the button is released, a move only sets a resize cursor over
            // the splitter or the seek strip. It still returns false so the message goes on.
            if (drag.kind == Drag::None || !(wParam & MK_LBUTTON)) {
                if (!onBackground(m.window, x, y)) return false;
                const MainLayout layout = computeLayout(W, H, state);
                if (splitterHit(layout, state, x, y)) SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                if (seekStripHit(layout, state, x, y)) SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
                return false;
            }
            if (drag.kind == Drag::Split) {
                // The new offset comes from the press value plus the horizontal travel; the window
                // is laid out again only when it changes.
                const int split = draggedSplit(W, state, drag.startSplit, x - drag.startX);
                if (split != m.split) {
                    m.split = split;
                    m.applyLayout();
                    redrawAll(m.window);
                    present(m.window);
                }
            } else {
                // The height follows the pointer's y directly rather than its travel.
                setSeekHeight(m, draggedSeekHeight(H, state, y));
            }
            return true;
        }
        case WM_LBUTTONDBLCLK: {
            const MainLayout layout = computeLayout(W, H, state);
            if (splitterHit(layout, state, x, y)) {
                // Shows the panels for the current LCR value again, which also lays the window out
                // anew.
                applyPanelChoice(state.lcr);
                return true;
            }
            if (seekStripHit(layout, state, x, y)) {
                setSeekHeight(m, resetSeekHeight(H, state));
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace

// The hosts' handler sees each message first. result starts at 0, and a false return lets the
// caller go on with the message.
bool mainWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    MainWindow& m = mainWindow();
    result = 0;
    if (mainWindowHostsMessage(hwnd, message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_CREATE:
            m.dragOffset = POINT{-1, -1};
            drag = DragState{};
            return false;
        case WM_SIZE:
            layoutMainWindow(message, wParam, nullptr);
            return false;
        case WM_SIZING:
            layoutMainWindow(message, wParam, reinterpret_cast<RECT*>(lParam));
            // TRUE is set, but false is returned so the default processing still runs.
            result = TRUE;
            return false;
        case WM_USER:
            // Paints the frame bands before placing the widgets. Until every widget exists the
            // request goes on unhandled.
            if (wParam != LayoutRequestWParam || !m.ready) return false;
            paintFrameBands(m);
            m.applyLayout();
            return true;
        case WM_GETMINMAXINFO: {
            if (!m.ready) return false;
            const SIZE frame{m.window.borderLeft + m.window.borderRight,
                             m.window.borderTop + m.window.borderBottom};
            fillMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam), m.layoutState(), frame, workArea());
            return true;
        }
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTCAPTION)) {
                // Bounds are synced first so the offset is measured against the window's current
                // top-left.
                syncBounds(m.window);
                m.dragOffset = POINT{GET_X_LPARAM(lParam) - m.window.x, GET_Y_LPARAM(lParam) - m.window.y};
            }
            return false;
        case WM_MOVING: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // An x of -1 means the move did not start from a caption click, so the default move
            // stands.
            if (!rect || m.dragOffset.x == -1) return false;
            POINT pointer{};
            GetCursorPos(&pointer);
            // The snapped rectangle becomes the window's stored position.
            snapMovingRect(*rect, pointer, m.dragOffset, workArea(), keyHeld(VK_CONTROL));
            m.window.x = rect->left;
            m.window.y = rect->top;
            result = TRUE;
            return true;
        }
        case WM_LBUTTONUP:
        case WM_EXITSIZEMOVE:
            m.dragOffset = POINT{-1, -1};
            drag = DragState{};
            return false;
        case WM_RBUTTONUP: {
            // The slider takes no release of the right button; the window
            // hears it and mutes the volume target.
            Slider* volume = m.volume;
            // Only a right release over the visible volume slider counts. The mute toggles,
            // volumeTick picks up the new state, and the message still goes on.
            if (!m.ready || !volume || !volume->visible ||
                !volume->hitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
                return false;
            mainWindowEvents().toggleMute();
            volumeTick();
            volume->redraw();
            return false;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDBLCLK:
            // Background drags need every widget present and are off in small mode.
            return m.ready && !appState().isSmall && backgroundMouse(m, message, wParam, lParam);
        default:
            (void)hwnd;
            return false;
    }
}
