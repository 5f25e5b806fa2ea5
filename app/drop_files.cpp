/*
 * Takes files dropped on the main window and turns them into requests. dropFiles reads the count
 * and the drop point. A single non-folder file dropped outside the PlayList goes through
 * processHandOver as a Follow request. Any other drop fills a temporary two-column grid with each
 * item's folder and name, marks the folders, selects all rows and hands the grid to addSelection.
 * The drop handle is released whichever way is taken.
 */
#include "app/drop_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "app/hand_over.h"
#include "app/instance.h"
#include "app/main_procedure.h"
#include "app/main_procedure_internal.h"
#include "gui/list_grid.h"
#include "media/folder_scan.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/keyboard.h"
#include "platform/virtual_key_codes.h"
#include "ui/drop_target.h"
#include "ui/main_window.h"

namespace {

// Passed as the index, this makes DragQueryFileW answer with the number of dropped items instead
// of a name.
constexpr UINT AllFiles = 0xFFFFFFFFu;
// One unit less than the record's path array, which leaves room for the terminator.
constexpr std::size_t HandOverPathUnits = sizeof(HandOverRecord::path) / sizeof(char16_t) - 1;

LRESULT noCallback(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

std::u16string droppedPath(HDROP drop, UINT index) {
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    std::u16string path(length, u'\0');
    if (length == 0) return path;
    // The buffer offered is the length plus the terminator, and the string is then cut to the
    // units the call reports copied.
    path.resize(DragQueryFileW(drop, index, path.data(), length + 1));
    return path;
}

bool isFolder(const std::u16string& path) {
    struct stat info {};
    return ::stat(utf16ToPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One file dropped outside the PlayList: the FileList follows it and opens it.
void followFile(const std::u16string& path) {
    // A path longer than the request can carry would name another file.
    if (path.size() > HandOverPathUnits) return;
    HandOverRecord record;
    record.mode = HandOverMode::Follow;
    // The record's path starts zero-filled, so a copy of at most 259 units stays terminated.
    std::copy(path.begin(), path.end(), record.path);
    processHandOver(record);
}

void addDropped(HDROP drop, UINT count, bool onPlayList) {
    if (keyHeld(VK_SHIFT) || !onPlayList) emptyPlayListForReplacement();
    // The drop list: one selected row per item, its folder and its name.
    ListGrid items(0, 0, 100, 100, noCallback);
    if (!items.addColumns(2)) return;
    for (UINT i = 0; i < count; ++i) {
        std::u16string path = droppedPath(drop, i);
        while (path.size() > 1 && path.ends_with(u'/')) path.pop_back();
        const std::size_t slash = path.rfind(u'/');
        // An item without a slash, or one whose row cannot be added, is skipped.
        if (slash == std::u16string::npos || !items.addRow()) continue;
        const std::u16string folder = path.substr(0, slash + 1);
        const std::u16string name = path.substr(slash + 1);
        items.setCellText(DropFolderColumn, -1, folder.c_str(), -1);
        items.setCellText(DropNameColumn, -1, name.c_str(), -1);
        if (isFolder(path)) items.cell(DropNameColumn, items.rowCount - 1)->group = CellGroupFirst;
        items.rows[items.rowCount - 1].selected = 1;
    }
    // Nothing is added when no item made a row, though the PlayList may already have been emptied
    // above.
    if (items.rowCount == 0) return;
    AddSource source;
    source.grid = &items;
    source.fileBrowser = false;
    source.dropList = true;
    addSelection(source);
}

}  // namespace

void acceptDroppedFiles() {
    const HWND hwnd = mainWindow().window.hwnd;
    if (!hwnd) return;
    DragAcceptFiles(hwnd, TRUE);
    RegisterDragDrop(hwnd, &mainDropTarget());
    procedureHooks().dropFiles = [](WPARAM drop) { dropFiles(static_cast<HDROP>(drop)); };
}

void dropFiles(HDROP drop) {
    MainWindow& m = mainWindow();
    const UINT count = DragQueryFileW(drop, AllFiles, nullptr, 0);
    if (count > 0 && m.fileList && m.playListGrid) {
        POINT point{};
        DragQueryPoint(drop, &point);
        const bool onPlayList = overPlayList(point);
        const std::u16string first = count == 1 ? droppedPath(drop, 0) : std::u16string();
        // Example: one file dropped on the FileList is followed, while the same file dropped on
        // the PlayList, or two files dropped anywhere, are added.
        if (count == 1 && !onPlayList && !isFolder(first)) {
            followFile(first);
        } else if (!listBusy().load()) {
            addDropped(drop, count, onPlayList);
        }
        m.playListGrid->redraw();
        m.fileList->redraw();
    }
    DragFinish(drop);
}
