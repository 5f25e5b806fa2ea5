/*
 * Answers drag-over queries for the main window. It converts the screen point to client
 * coordinates and hit-tests the file and play list grids through the main window.
 */
#include "ui/drop_target.h"

#include "core/app_state.h"
#include "gui/list_grid.h"
#include "platform/window_system.h"
#include "ui/main_window.h"

HRESULT MainDropTarget::DragOver(POINT screenPoint) {
    MainWindow& m = mainWindow();
    POINT client = screenPoint;
    // With no window, or a failed conversion, a drop is refused.
    if (!m.window.hwnd || !ScreenToClient(m.window.hwnd, &client)) return S_FALSE;
    if (appState().isSmall || overFileList(client) || overPlayList(client)) return S_OK;
    return S_FALSE;
}

MainDropTarget& mainDropTarget() {
    static MainDropTarget target;
    return target;
}

// A list not yet created reads as no hit.
bool overFileList(POINT client) {
    ListGrid* list = mainWindow().fileList;
    return list && list->hitTest(client.x, client.y);
}

bool overPlayList(POINT client) {
    ListGrid* list = mainWindow().playListGrid;
    return list && list->hitTest(client.x, client.y);
}
