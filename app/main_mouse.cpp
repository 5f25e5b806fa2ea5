// The mouse on the main window's background: rows dragged from one panel to
// the other (or out of the window), and the right press that opens the
// pop-up menu. The split and seek bar height drags are the window's own
// (ui/main_window_frame.cpp); a release ends both.
#include "app/main_procedure_internal.h"
#include "core/app_state.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "platform/cursors.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "ui/main_window.h"

namespace {

struct RowDrag {
    POINT press{-1, -1};
    ListGrid* source = nullptr;
    int sourceFocusRow = 0;
    bool dragging = false;
};

RowDrag drag;

bool on(const Widget* widget, int x, int y) {
    return widget && widget->visible && x >= widget->x && x < widget->x + widget->width && y >= widget->y &&
           y < widget->y + widget->height;
}

bool onAnyWidget(const GuiWindow& window, int x, int y) {
    for (int i = 0; i < window.widgetCount; ++i) {
        if (on(window.widgets[i], x, y)) return true;
    }
    return false;
}

bool insideClient(const MainWindow& m, int x, int y) {
    return x >= 0 && y >= 0 && x < m.clientWidth() && y < m.clientHeight();
}

void pressLeft(MainWindow& m, int x, int y) {
    drag = RowDrag{};
    drag.press = POINT{x, y};
    if (on(m.fileList, x, y)) drag.source = m.fileList;
    if (on(m.playListGrid, x, y)) drag.source = m.playListGrid;
    if (drag.source) drag.sourceFocusRow = drag.source->focusRow;
}

void move(int x, int y) {
    if (!drag.source) return;
    if (!drag.dragging && !on(drag.source, x, y)) drag.dragging = true;
    if (drag.dragging) SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

// PlayList rows dropped outside the window leave the list.
void dropPlayListRows(MainWindow& m) {
    ListGrid& list = *m.playListGrid;
    if (list.rowCount == 0 || listBusy().load() || !removeSelectedFromOrder(true)) return;
    list.deleteSelectedRows(true, false);
    playOrderChanged();
    totalsChanged();
    refreshTimeDisplay(false, true);
    list.redraw();
}

void release(MainWindow& m, int x, int y) {
    const RowDrag ended = drag;
    drag = RowDrag{};
    if (!ended.dragging || !ended.source) return;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // The list's own press may have moved its focus while the pointer left it.
    if (ended.source->focusRow != ended.sourceFocusRow) ended.source->setFocusRow(ended.sourceFocusRow);
    if (ended.source == m.fileList) {
        if (on(m.playListGrid, x, y)) {
            fileListEvent(WM_KEYDOWN, VK_F5, 0);
        } else if (on(m.status, x, y)) {
            fileListEvent(WM_KEYDOWN, VK_F6, 0);
        }
    } else if (!insideClient(m, x, y) && !keyHeld(VK_CONTROL)) {
        dropPlayListRows(m);
    }
}

}  // namespace

void resetRowDrag() {
    drag = RowDrag{};
}

bool backgroundMouse(UINT message, WPARAM, LPARAM lParam) {
    MainWindow& m = mainWindow();
    if (!m.ready) return false;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
            pressLeft(m, x, y);
            move(x, y);
            return false;
        case WM_MOUSEMOVE:
            move(x, y);
            return false;
        case WM_LBUTTONUP:
            release(m, x, y);
            return false;
        case WM_EXITSIZEMOVE: {
            // Carries no point: the release is where the pointer is.
            POINT pointer{};
            GetCursorPos(&pointer);
            ScreenToClient(m.window.hwnd, &pointer);
            release(m, pointer.x, pointer.y);
            return false;
        }
        case WM_RBUTTONDOWN: {
            if (m.window.pressTaken || onAnyWidget(m.window, x, y)) return false;
            const LayoutState state = m.layoutState();
            const MainLayout layout = computeLayout(m.clientWidth(), m.clientHeight(), state);
            if (seekStripHit(layout, state, x, y)) return false;
            showPopupMenu();
            return true;
        }
        default:
            return false;
    }
}
