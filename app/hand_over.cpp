#include "app/hand_over.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/media_host.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/code_page.h"
#include "platform/keyboard.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_messages.h"
#include "ui/main_window.h"

namespace {

constexpr std::u16string_view MergedSuffix = u" | cue";
// Opens closer together than this are one request from the shell: the
// first file plays, the rest join the play list.
constexpr unsigned QuickSuccessionMs = 99;

// The full form of an existing path, links and "." or ".." resolved; false
// when nothing exists there.
bool expandPath(const std::u16string& path, std::u16string& full) {
    if (path.empty()) return false;
    char* real = ::realpath(utf16ToPath(path).c_str(), nullptr);
    if (!real) return false;
    full = pathToUtf16(real);
    std::free(real);
    return true;
}

bool isFolder(const std::u16string& path) {
    struct stat info {};
    return ::stat(utf16ToPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text after the last '.' is "cue", in any case.
bool isCuePath(const std::u16string& path) {
    const std::size_t dot = path.rfind(u'.');
    return dot != std::u16string::npos && compareIgnoringCase(path.c_str() + dot + 1, u"cue") == 0;
}

// Clears a widget's paint-enabled flag while it lives and puts the old value
// back, so that a run of list changes shows only its end result.
class PaintHold {
public:
    explicit PaintHold(Widget* widget) : widget_(widget), was_(widget && widget->visible) {
        if (widget_) widget_->visible = false;
    }
    ~PaintHold() {
        if (widget_) widget_->visible = was_;
    }
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;

private:
    Widget* widget_;
    bool was_;
};

// A key press delivered as the window delivers it: the list first, then its
// callback (which hands it to the panel commands).
void sendKey(ListGrid* list, WPARAM key, LPARAM lParam = 0) {
    if (list && list->onKey(WM_KEYDOWN, key, lParam) && list->callback) {
        list->callback(0, WM_KEYDOWN, key, lParam);
    }
}

void focusWidget(Widget* widget) {
    if (widget) setFocus(widget->index, mainWindow().window, true);
}

// The FileList's row for an entry name; an audio file or a sheet merged into
// one entry is found under that entry.
int entryRow(const ListGrid& list, const std::u16string& name) {
    if (name.empty()) return -1;
    int row = list.findRow(FileNameColumn, name.c_str());
    if (row < 0) row = list.findRow(FileNameColumn, (name + std::u16string(MergedSuffix)).c_str());
    if (row < 0 && isCuePath(name)) {
        const std::u16string_view stem = std::u16string_view(name).substr(0, name.size() - 3);
        for (int r = 1; r < list.rowCount && row < 0; ++r) {
            const char16_t* text = list.cellText(FileNameColumn, r);
            const std::u16string_view other(text ? text : u"");
            if (other.starts_with(stem) && other.ends_with(MergedSuffix)) row = r;
        }
    }
    return row;
}

// The FileList shows the folder that holds `path`, with its entry focused.
// False when the path has no folder part or the folder cannot be shown.
bool moveToFile(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    ListGrid* list = mainWindow().fileList;
    if (slash == std::u16string::npos || !list) return false;
    if (!showFolder(path.substr(0, slash + 1))) return false;
    const int row = entryRow(*list, path.substr(slash + 1));
    if (row >= 0) list->setFocusRowCentred(row);
    return true;
}

bool moveIntoFolder(const std::u16string& folder) {
    return showFolder(folder.ends_with(u'/') ? folder : folder + u'/');
}

// Adds the FileList's selection to the PlayList on this thread; nothing
// while a folder scan runs.
void addFileListSelectionAtOnce() {
    MainWindow& window = mainWindow();
    if (listBusy().load() || !window.fileList) return;
    AddSource source;
    source.grid = window.fileList;
    source.fileBrowser = true;
    source.folder = std::u16string(window.browser.path.view());
    addSelection(source);
}

// The file plays as a file from outside the play list.
void playDirectly(const std::u16string& path) {
    setNowPlayingPath(path.c_str());
    appState().lastPlayedFile.assign(std::u16string_view(path));
    playOrderState().fromPlayList = false;
    playCurrentAgain(false);
}

// Every FileList row that is not a folder becomes selected.
void selectNonFolderRows() {
    ListGrid* list = mainWindow().fileList;
    const FileCategory* folders = fileCategories().at(CategoryFolders);
    if (!list) return;
    const COLORREF folderColour = folders ? folders->colour : 0;
    for (int r = 0; r < list->rowCount; ++r)
        list->rows[r].selected = list->rows[r].colour != folderColour ? 1 : 0;
}

void openNearby(const std::u16string& path, bool folder) {
    MainWindow& window = mainWindow();
    emptyPlayListForReplacement();
    TrackInfo sheet;
    if (!folder && loadCueSheet(sheet, path.c_str())) {
        // The sheet's tracks go to the top of the list: the focus row is set
        // before the worker starts, which reads it for the place to insert.
        if (window.playListGrid && window.playListGrid->rowCount > 0) window.playListGrid->setFocusRow(0);
        if (moveToFile(path)) sendKey(window.fileList, VK_F5);
    } else {
        // A folder cannot play; its neighbours are still added.
        if (!folder) playDirectly(path);
        if (moveToFile(path)) {
            selectNonFolderRows();
            sendKey(window.fileList, VK_F5);
        }
    }
    focusWidget(window.playListGrid);
}

void carryOut(HandOverMode mode, const std::u16string& path, bool folder) {
    MainWindow& window = mainWindow();
    if (isCuePath(path)) {
        if (moveToFile(path) && mode == HandOverMode::OpenNearby) sendKey(window.fileList, VK_F6);
        return;
    }
    switch (mode) {
        case HandOverMode::Open:
            if (!folder) {
                playDirectly(path);
                return;
            }
            // A folder that cannot be listed leaves the play list alone.
            if (moveIntoFolder(path) && !listBusy().load()) {
                emptyPlayListForReplacement();
                sendKey(window.fileList, VK_MULTIPLY);
                addFileListSelectionAtOnce();
            }
            focusWidget(window.fileList);
            return;
        case HandOverMode::OpenNearby:
            openNearby(path, folder);
            return;
        case HandOverMode::Follow:
            // The root has no entry to open: it is shown as it is.
            if (path == u"/") {
                moveIntoFolder(path);
            } else if (moveToFile(path)) {
                sendKey(window.fileList, VK_RETURN, 1);
            }
            focusWidget(window.fileList);
            return;
        case HandOverMode::Add:
            if (folder) {
                if (moveIntoFolder(path) && !listBusy().load()) {
                    sendKey(window.fileList, VK_MULTIPLY);
                    addFileListSelectionAtOnce();
                }
                focusWidget(window.playListGrid);
            } else {
                const bool moved = moveToFile(path);
                focusWidget(window.fileList);
                if (moved) addFileListSelectionAtOnce();
            }
            return;
    }
}

}  // namespace

void processHandOver(const HandOverRecord& record) {
    const std::u16string given = handOverPath(record);
    MainWindow& window = mainWindow();
    std::u16string path;
    // The record may come from another process: a path that does not exist
    // (any more) is not acted on.
    if (given.empty() || !window.fileList || !window.playListGrid || !expandPath(given, path)) return;
    const bool folder = isFolder(path);
    {
        PaintHold holdFiles(window.fileList);
        PaintHold holdPlayList(window.playListGrid);

        HandOverMode mode = record.mode;
        // Elapsed time of day since the last plain open; an unset stamp
        // (-1) and a run through midnight (negative) wrap to large values.
        const bool plainOpen = mode == HandOverMode::Open;
        if (plainOpen && window.caption) {
            const auto elapsed = static_cast<unsigned>(window.caption->millisecondsSinceStamp());
            if (elapsed <= QuickSuccessionMs) mode = HandOverMode::Add;
        }
        carryOut(mode, path, folder);
        if (plainOpen && window.caption) GetLocalTime(&window.caption->timeStamp);
    }
    window.fileList->redraw();
    window.playListGrid->redraw();
}

void emptyPlayListForReplacement() {
    ListGrid* grid = mediaHost().playList();
    if (!grid) return;
    {
        PaintHold hold(grid);
        sendKey(grid, VK_MULTIPLY);
        if (!keyHeld(VK_CONTROL) && grid->rowCount > 0 && !listBusy().load() && removeSelectedFromOrder(true)) {
            grid->deleteSelectedRows(true, true);
            playOrderChanged();
            totalsChanged();
        }
    }
    grid->redraw();
}

void openTypedLocation(const std::u16string& text) {
    MainWindow& window = mainWindow();
    if (comparePrefix(text.c_str(), u"http", 4) == 0) {
        playDirectly(text);
        return;
    }
    std::u16string typed = text;
    if (typed.starts_with(u'"')) {
        typed.erase(typed.find_last_not_of(u' ') + 1);
        // Cut at the last quote; a lone quote leaves nothing.
        const std::size_t closing = typed.rfind(u'"');
        typed = closing > 0 ? typed.substr(1, closing - 1) : std::u16string();
    }
    std::u16string path;
    const bool exists = expandPath(typed, path);
    if (!exists) path = typed;
    if (path.empty()) return;
    if (!exists || isFolder(path)) {
        showFolder(exists && !path.ends_with(u'/') ? path + u'/' : path);
        return;
    }
    moveToFile(path);
    {
        PaintHold hold(window.location);
        playDirectly(path);
    }
    focusWidget(window.fileList);
}
