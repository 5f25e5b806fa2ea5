/*
 * Turns messages from the two list panels into commands. fileListEvent and playListEvent pass key
 * presses to fileListKey and playListKey, which read modifiers through panelKeyState and return
 * false for any key the grid should keep. FileList commands work on the browser from panelHost().
 * Each new listing goes through arrangeListing, and then the path box is updated and the list
 * repainted. Relisting carries selection and focus over by row name, since rows move. PlayList
 * commands work on mediaHost()'s grid and update the play order before deleting rows. The
 * registered host and the folder-add starter are shared state, and the starter is guarded by a
 * mutex.
 */
#include "media/panel_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "audio/cue_track.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/natural_compare.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/cue_listing.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/process_launch.h"
#include "platform/shell_operations.h"
#include "platform/system_paths.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_messages.h"

// GetKeyState sets the high bit while a key is down, which makes the short negative; held() relies
// on that sign.
PanelKeyStateReader panelKeyState = &GetKeyState;

namespace {

// The default host answers null and does nothing, so currentHost always points at an object and
// the FileList commands simply return.
PanelHost silentHost;
PanelHost* currentHost = &silentHost;

// Guards folderAddStarter between setFolderAddStarter and startFolderAdd.
std::mutex starterMutex;
FolderAddStarter folderAddStarter;

// Marks an audio entry merged with its single-file sheet, as in "Album.flac | cue"; the sheet is
// found again through mergedEntrySheet.
constexpr std::u16string_view MergedSuffix = u" | cue";

bool held(int key) {
    return panelKeyState(key) < 0;
}

bool isDirectory(const std::u16string& path) {
    struct stat info {};
    return ::stat(utf16ToPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Takes the text after the last dot: "a.b.flac" gives "flac". A name without a dot gives an empty
// string, which no category matches.
std::u16string extensionOfName(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot + 1));
}

// The comparison ignores case, so "CUE" and "cue" both match.
bool extensionIs(std::u16string_view name, const char16_t* extension) {
    return compareIgnoringCase(extensionOfName(name).c_str(), extension) == 0;
}

// An extension of the lossless, lossy or music lists.
bool isMediaName(std::u16string_view name) {
    const std::u16string extension = extensionOfName(name);
    if (extension.empty()) return false;
    for (std::int32_t index : {CategoryLossless, CategoryLossy, CategoryModules}) {
        if (hasExtension(fileCategories().at(index), extension.c_str())) return true;
    }
    return false;
}

// Checks for the play-list-files category's extensions; false when that category is missing.
bool isMetaName(std::u16string_view name) {
    const FileCategory* meta = fileCategories().at(CategoryPlayListFiles);
    const std::u16string extension = extensionOfName(name);
    return meta && !extension.empty() && hasExtension(meta, extension.c_str());
}

// While the drive list is shown instead of a folder, the browser's path starts with
// ChooseDriveText.
bool atDriveList(const FileBrowser& browser) {
    return browser.path.view().starts_with(ChooseDriveText);
}

// Returns null for rows outside 0..rowCount-1, so callers may pass focusRow unchecked, including
// -1.
const char16_t* rowName(const ListGrid& list, int row) {
    return row >= 0 && row < list.rowCount ? list.cellText(FileNameColumn, row) : nullptr;
}

// Only row 0 counts as the ".." entry.
bool isUpRow(const ListGrid& list, int row) {
    const char16_t* name = rowName(list, row);
    return row == 0 && name && std::u16string_view(name) == u"..";
}

// Folder rows are recognised by the name cell's group (CellGroupFirst), not by checking the path
// on disk.
bool isFolderRow(const ListGrid& list, int row) {
    const ListCell* cell = list.cell(FileNameColumn, row);
    return cell && cell->group == CellGroupFirst;
}

// The focus row, by name, once the rows have moved.
void focusByName(ListGrid& list, const std::u16string& name, bool centred) {
    int row = name.empty() ? -1 : list.findRow(FileNameColumn, name.c_str());
    // A sheet merged into its audio entry since it was focused.
    if (row < 0 && extensionIs(name, u"cue")) {
        // Drops "cue" but keeps the dot. "Album.cue" gives "Album.", which matches the row
        // "Album.flac | cue" but not "Album2.flac | cue". The search starts at row 1 to skip "..".
        const std::u16string stem = name.substr(0, name.size() - 3);
        for (int r = 1; r < list.rowCount && row < 0; ++r) {
            const std::u16string_view other(rowName(list, r) ? rowName(list, r) : u"");
            if (other.starts_with(stem) && other.ends_with(MergedSuffix)) row = r;
        }
    }
    if (row < 0) return;
    // goToParentFolder asks for centring; orderAlbums does not.
    if (centred) {
        list.setFocusRowCentred(row);
    } else {
        list.setFocusRow(row);
    }
}

void showBrowserPath(FileBrowser& browser) {
    panelHost().showPath(browser.path.view());
}

void repaintFileList() {
    panelHost().repaintFileList();
}

// The sheet of a folder path of the form "<sheet>/", listed as its tracks.
bool showSheetAsFolder(FileBrowser& browser, std::u16string sheet) {
    while (sheet.size() > 1 && sheet.back() == u'/') sheet.pop_back();
    TrackInfo record;
    // With the trailing slashes gone, "Disc.cue/" loads as "Disc.cue". A failed load returns false
    // and leaves the browser untouched.
    if (!loadCueSheet(record, sheet.c_str())) return false;
    listCueTracksIntoFileBrowser(record, browser);
    return true;
}

// The one audio file a sheet names, when it names exactly one that exists.
bool singleAudioFile(const TrackInfo& record, std::u16string& audio) {
    // Sheets naming several FILEs are refused. The track number is the first TRACK value, cut to
    // three characters, and it must resolve to an audio file that findAudioFile finds.
    if (countCueFiles(record) != 1) return false;
    const std::string_view text = sheetBytes(record);
    const std::size_t track = findKeyword(text, 0, "TRACK");
    if (track == std::string_view::npos) return false;
    const std::u16string number = decodeSheetText(record, keywordValue(text, track, "TRACK")).substr(0, 3);
    return cueTrackAudioFile(number, record, audio) && findAudioFile(audio);
}

// Plays a path chosen in the browser as a file from outside the play list.
void playChosenFile(const std::u16string& path, bool restorePosition) {
    // lastPlayedFile is where Ctrl+1 later returns. Setting fromPlayList to false marks the track
    // as not coming from a play list row.
    setNowPlayingPath(path.c_str());
    appState().lastPlayedFile.assign(std::u16string_view(path));
    playOrderState().fromPlayList = false;
    playCurrentAgain(restorePosition);
}

// The add commands are refused while a run goes on and in the drive list,
// which holds no files.
bool folderAddRefused(const FileBrowser& browser) {
    // A grid that is not yet built also refuses the add.
    return listBusy().load() || !browser.list || atDriveList(browser);
}

bool startFolderAdd(FileBrowser& browser) {
    if (folderAddRefused(browser)) return false;
    // The starter is copied under the lock and called after the lock is released, so the mutex is
    // not held while it runs.
    FolderAddStarter starter;
    {
        std::lock_guard lock(starterMutex);
        starter = folderAddStarter;
    }
    const std::u16string folder(browser.path.view());
    // A registered starter replaces the worker entirely. Without one, the browser's grid and
    // folder become the AddSource for startAddSelection.
    if (starter) return starter(*browser.list, folder.c_str());
    AddSource source;
    source.grid = browser.list;
    source.fileBrowser = true;
    source.folder = folder;
    return startAddSelection(source);
}

// Deletes every play list row, as the replace command does before adding.
void clearPlayList() {
    ListGrid* grid = mediaHost().playList();
    if (!grid || grid->rowCount == 0) return;
    // Selecting every row lets the same removal path as the Delete key take the whole list. If
    // removeSelectedFromOrder refuses, the rows stay.
    for (int r = 0; r < grid->rowCount; ++r) grid->rows[r].selected = 1;
    if (!removeSelectedFromOrder(true)) return;
    grid->deleteSelectedRows(true, false);
    PlayOrderState& state = playOrderState();
    // With no rows left, the now-playing index and total duration are zeroed before listeners are
    // notified.
    state.nowPlaying = 0;
    state.totalDuration = 0;
    playOrderChanged();
    totalsChanged();
    mediaHost().repaintPlayList();
}

// The paths a delete takes for one row: a merged entry stands for its sheet
// and the audio file the sheet names, which need not share the entry's name
// ("Album.cue" naming "Album Disc.flac" is listed as "Album.flac | cue").
void addDeletePaths(const std::u16string& folder, const char16_t* name, std::u16string& list) {
    // Each path is appended with a NUL after it, building the NUL-separated list that
    // SHFileOperationW reads. deleteSelectedFiles adds the closing extra NUL.
    std::u16string path = folder + name;
    std::vector<std::u16string> paths;
    if (std::u16string_view(name).ends_with(MergedSuffix)) {
        const std::u16string sheet = mergedEntrySheet(path);
        TrackInfo record;
        std::u16string audio;
        // The audio file is added only when the sheet loads and names exactly one existing file;
        // otherwise only the sheet is deleted.
        if (loadCueSheet(record, sheet.c_str()) && singleAudioFile(record, audio)) paths.push_back(audio);
        paths.push_back(sheet);
    } else {
        paths.push_back(std::move(path));
    }
    for (const std::u16string& each : paths) {
        list += each;
        list.push_back(u'\0');
    }
}

// Returning false leaves the key to the grid.
bool fileListKey(WPARAM key) {
    FileBrowser* browser = panelHost().fileBrowser();
    if (!browser || !browser->list) return false;
    const bool ctrl = held(VK_CONTROL);
    const bool shift = held(VK_SHIFT);
    const bool alt = held(VK_MENU);
    switch (key) {
        case VK_RETURN:
            if (shift) {
                const char16_t* name = rowName(*browser->list, browser->list->focusRow);
                // On the drive list or the ".." row, Shift+Enter is taken but does nothing.
                if (!name || atDriveList(*browser) || isUpRow(*browser->list, browser->list->focusRow)) return true;
                openExternally(std::u16string(browser->path.view()) + name);
                return true;
            }
            openFocusedEntry(false);
            return true;
        case VK_NEXT:
            if (!ctrl) return false;
            openFocusedEntry(true);
            return true;
        case VK_BACK:
            // Without Ctrl, Backspace edits the grid's type-to-search text while search mode is
            // on.
            if (!ctrl && browser->list->searchMode) return false;
            goToParentFolder();
            return true;
        case VK_PRIOR:
            if (!ctrl) return false;
            goToParentFolder();
            return true;
        case VK_DELETE:
        case VK_F8:
            // Shift makes Delete or F8 a permanent delete.
            deleteSelectedFiles(shift);
            return true;
        case '1': {
            if (!ctrl) return false;
            // Ctrl+1 shows the folder of the last played file and focuses that file. It tries the
            // exact name first, then the merged entry, then the first three characters. For
            // example, a name starting "07" finds the row "07 Performer - Title".
            const std::u16string last(appState().lastPlayedFile.view());
            const std::size_t slash = last.rfind(u'/');
            if (slash == std::u16string::npos) return true;
            // If the folder no longer opens, the key is taken and the browser stays as it was.
            if (!showFolder(last.substr(0, slash + 1))) return true;
            const std::u16string name = last.substr(slash + 1);
            ListGrid& list = *browser->list;
            int row = list.findRow(FileNameColumn, name.c_str());
            if (row < 0) row = list.findRow(FileNameColumn, (name + std::u16string(MergedSuffix)).c_str());
            // A cue track is listed with its performer; its number is enough.
            for (int r = 1; row < 0 && r < list.rowCount && name.size() >= 3; ++r) {
                const char16_t* other = rowName(list, r);
                if (other && std::u16string_view(other).substr(0, 3) == std::u16string_view(name).substr(0, 3))
                    row = r;
            }
            if (row >= 0) list.setFocusRowCentred(row);
            repaintFileList();
            return true;
        }
        case '2':
            if (!ctrl) return false;
            // Ctrl+2 goes to MusicFolder when one is set.
            if (!appState().MusicFolder.empty()) showFolder(std::u16string(appState().MusicFolder.view()));
            return true;
        case 'R':
            if (!ctrl) return false;
            refreshFileList(true);
            return true;
        case VK_F12:
            refreshFileList(true);
            return true;
        case VK_F5:
            startFolderAdd(*browser);
            return true;
        case VK_F6:
            // A refused add must not cost the list.
            if (folderAddRefused(*browser)) return true;
            // Ctrl+F6 keeps the current rows and adds the same way F5 does.
            if (!ctrl) clearPlayList();
            startFolderAdd(*browser);
            return true;
        case VK_OEM_5:
            if (!ctrl) return false;
            // Ctrl with VK_OEM_5 (the backslash key on US layouts) jumps to the root of the
            // current drive.
            if (!atDriveList(*browser)) showFolder(driveRootOf(browser->path.view()));
            return true;
        case VK_F1:
        case VK_F2:
            // Alt+F1 and Alt+F2 show the drive list.
            if (!alt) return false;
            // The drive list opens on the system's own drive, the root.
            browser->path.assign(u"/");
            browser->showDrives();
            showBrowserPath(*browser);
            repaintFileList();
            return true;
        default:
            return false;
    }
}

// Returning false leaves the key to the PlayList grid.
bool playListKey(WPARAM key) {
    ListGrid* grid = mediaHost().playList();
    if (!grid) return false;
    MediaHost& host = mediaHost();
    switch (key) {
        case VK_RETURN:
            // Enter on an unset focus row is taken but does nothing. Shift opens the row's file
            // externally; otherwise the row plays, with Alt's state passed to playRow.
            if (grid->focusRow < 0 || grid->focusRow >= grid->rowCount) return true;
            if (held(VK_SHIFT)) {
                openExternally(rowPath(grid->focusRow));
            } else {
                playRow(grid->focusRow, false, held(VK_MENU));
            }
            return true;
        case VK_DELETE:
        case VK_F8:
            // The order is updated first; if removeSelectedFromOrder refuses, no rows are deleted.
            if (grid->rowCount == 0 || !removeSelectedFromOrder(true)) return true;
            grid->deleteSelectedRows(true, false);
            playOrderChanged();
            totalsChanged();
            host.repaintPlayList();
            return true;
        case VK_F12:
            // Ctrl+F12 takes the selected rows out of the play order but leaves them in the grid,
            // then clears the selection. F12 alone calls resetOrder.
            if (held(VK_CONTROL)) {
                if (!removeSelectedFromOrder(false)) return true;
                for (int r = 0; r < grid->rowCount; ++r) grid->rows[r].selected = 0;
                totalsChanged();
                host.repaintPlayList();
            } else {
                resetOrder(true);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

void setPanelHost(PanelHost* host) {
    // Null maps to the silent host, so panelHost() can always dereference.
    currentHost = host ? host : &silentHost;
}

PanelHost& panelHost() {
    return *currentHost;
}

FolderAddStarter setFolderAddStarter(FolderAddStarter starter) {
    std::lock_guard lock(starterMutex);
    // After the swap, the parameter holds the previous starter, which is returned.
    std::swap(folderAddStarter, starter);
    return starter;
}

bool isAlbumFolderName(const char16_t* name) {
    // "1999 Live" and "2004-Album" pass, while "3000 x", "199 x" and "1999_x" fail. A short name
    // fails at its terminator in the digit or separator test.
    if (!name || (name[0] != u'1' && name[0] != u'2')) return false;
    for (int i = 1; i < 4; ++i) {
        if (name[i] < u'0' || name[i] > u'9') return false;
    }
    return name[4] == u' ' || name[4] == u'-';
}

void orderAlbums(ListGrid& list) {
    // With fewer than two rows, nothing after ".." needs ordering.
    if (list.rowCount < 2) return;
    const int column = list.keyColumn;
    // The focused name is saved because sorting moves rows while the focus index stays fixed.
    const char16_t* focused = rowName(list, list.focusRow);
    const std::u16string focusName = focused ? focused : u"";
    const bool hadFocusName = focused != nullptr;
    // Missing or empty cells count as album names and sort with them.
    auto albumFirst = [column](const ListRow& row) {
        const char16_t* text = row.cells[column].text;
        return !text || !*text || isAlbumFolderName(text);
    };
    // Row 0 stays put. The rest sort by descending group, then album names first, then
    // naturalCompare. Folders "Live", "2004-B" and "1999 A" come out as "1999 A", "2004-B",
    // "Live".
    std::sort(list.rows + 1, list.rows + list.rowCount, [&](const ListRow& a, const ListRow& b) {
        const std::uint8_t groupA = a.cells[column].group;
        const std::uint8_t groupB = b.cells[column].group;
        if (groupA != groupB) return groupA > groupB;
        const bool albumA = albumFirst(a);
        const bool albumB = albumFirst(b);
        if (albumA != albumB) return albumA;
        return naturalCompare(a.cells[column].text, b.cells[column].text) < 0;
    });
    // Only folder rows with album names get the disc icon, and only when that category exists.
    const FileCategory* disc = fileCategories().at(CategoryPlayList16);
    for (int r = 1; r < list.rowCount; ++r) {
        if (disc && isFolderRow(list, r) && isAlbumFolderName(rowName(list, r))) {
            list.rows[r].cells[FileIconColumn].value = disc->icon;
        }
    }
    // If the saved name has vanished, focusByName leaves the focus as it is.
    if (hadFocusName) focusByName(list, focusName, false);
}

void arrangeListing(ListGrid& list, const char16_t* folder) {
    // Merging runs before ordering, so merged entries are sorted under their new names.
    if (appState().isMergeCue) mergeCueEntries(list, folder);
    if (appState().isUseAlbums) orderAlbums(list);
}

bool showFolder(const std::u16string& folder) {
    FileBrowser* browser = panelHost().fileBrowser();
    if (!browser || !browser->list || folder.empty()) return false;
    // A path that does not open as a folder is tried as a sheet. If both fail, false is returned
    // before the path box or list is touched.
    if (browser->open(folder.c_str())) {
        arrangeListing(*browser->list, browser->path.c_str());
        browser->list->setFocusRow(0);
    } else if (!showSheetAsFolder(*browser, folder)) {
        return false;
    }
    showBrowserPath(*browser);
    repaintFileList();
    return true;
}

void goToParentFolder() {
    FileBrowser* browser = panelHost().fileBrowser();
    if (!browser || !browser->list || atDriveList(*browser)) return;
    // The last path component is kept so it can be focused in the parent: "/music/Album/" gives
    // "Album".
    std::u16string current(browser->path.view());
    while (current.size() > 1 && current.back() == u'/') current.pop_back();
    const std::size_t cut = current.rfind(u'/');
    const std::u16string left = cut == std::u16string::npos ? std::u16string() : current.substr(cut + 1);
    browser->goUp();
    // When goUp lands on the drive list, nothing is arranged or focused.
    if (!atDriveList(*browser)) {
        arrangeListing(*browser->list, browser->path.c_str());
        focusByName(*browser->list, left, true);
    }
    showBrowserPath(*browser);
    repaintFileList();
}

void openFocusedEntry(bool byCtrlPageDown) {
    FileBrowser* browser = panelHost().fileBrowser();
    if (!browser || !browser->list) return;
    ListGrid& list = *browser->list;
    // The checks run in order: the ".." row, drive list and folders, sheets, merged entries, media
    // with an embedded sheet, other files, and finally playback.
    const int row = list.focusRow;
    const char16_t* cell = rowName(list, row);
    if (!cell) return;
    const std::u16string name(cell);
    if (isUpRow(list, row)) {
        // On the drive list, ".." has nowhere further up to go.
        if (atDriveList(*browser)) return;
        goToParentFolder();
        return;
    }
    if (atDriveList(*browser) || isFolderRow(list, row)) {
        // A failed enter still repaints and keeps the old listing.
        if (browser->enter()) {
            arrangeListing(list, browser->path.c_str());
            list.setFocusRow(0);
            showBrowserPath(*browser);
        }
        repaintFileList();
        return;
    }
    const std::u16string path = std::u16string(browser->path.view()) + name;
    // Holding Alt passes restorePosition on to playback.
    const bool restore = held(VK_MENU);
    if (extensionIs(name, u"cue")) {
        if (showSheetAsFolder(*browser, path)) {
            showBrowserPath(*browser);
            repaintFileList();
        }
        return;
    }
    if (std::u16string_view(name).ends_with(MergedSuffix)) {
        const std::u16string sheet = mergedEntrySheet(path);
        TrackInfo record;
        if (!loadCueSheet(record, sheet.c_str())) return;
        std::u16string audio;
        // Ctrl+PageDown plays the sheet's single audio file directly. Otherwise, or when the sheet
        // names several files, its tracks are listed.
        if (byCtrlPageDown && singleAudioFile(record, audio)) {
            playChosenFile(audio, restore);
            return;
        }
        listCueTracksIntoFileBrowser(record, *browser);
        showBrowserPath(*browser);
        repaintFileList();
        return;
    }
    // Virtual track paths count as media, so a cue track listed from a sheet plays when opened.
    const bool media = isMediaName(name) || isVirtualTrackPath(path.c_str());
    if (media && !byCtrlPageDown) {
        TrackInfo record;
        // A media file is first read as a sheet; if that loads, it is shown as a folder of its
        // tracks instead of playing.
        if (loadCueSheet(record, path.c_str())) {
            listCueTracksIntoFileBrowser(record, *browser);
            showBrowserPath(*browser);
            repaintFileList();
            return;
        }
    }
    if (!media && !isMetaName(name)) {
        // Files that are neither media nor play list files go to the desktop, maximized.
        ShellExecuteW(panelHost().mainWindow(), u"open", path.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
        return;
    }
    playChosenFile(path, restore);
}

void refreshFileList(bool repaint) {
    FileBrowser* browser = panelHost().fileBrowser();
    if (!browser || !browser->list) return;
    ListGrid& list = *browser->list;
    // Selection is saved by name because relisting rebuilds the rows.
    std::set<std::u16string> selected;
    for (int r = 0; r < list.rowCount; ++r) {
        if (list.rows[r].selected && rowName(list, r)) selected.insert(rowName(list, r));
    }
    const int focusRow = list.focusRow;
    const char16_t* focused = rowName(list, focusRow);
    const std::u16string focusName = focused ? focused : u"";
    const int top = list.topRow;

    if (atDriveList(*browser)) {
        browser->showDrives();
    } else {
        const std::u16string folder(browser->path.view());
        // A path that no longer lists as a folder may be a sheet shown as a folder.
        if (listFolder(list, *browser->table, folder.c_str(), browser->sort)) {
            arrangeListing(list, folder.c_str());
        } else if (!showSheetAsFolder(*browser, folder)) {
            // The folder has gone: the root is always there.
            if (browser->open(u"/")) arrangeListing(list, browser->path.c_str());
            showBrowserPath(*browser);
        }
    }
    for (int r = 0; r < list.rowCount; ++r) {
        const char16_t* name = rowName(list, r);
        // Rows selected before are marked again by name; every other row is cleared.
        list.rows[r].selected = name && selected.count(name) ? 1 : 0;
    }
    int row = focusName.empty() ? -1 : list.findRow(FileNameColumn, focusName.c_str());
    // If the focused name is gone, the old index is clamped: row 12 in a list of 10 rows becomes
    // row 9. An empty list gives -1 and sets no focus.
    if (row < 0) row = std::min(focusRow, list.rowCount - 1);
    // For an empty list the scroll position becomes 0.
    list.topRow = std::clamp(top, 0, std::max(0, list.rowCount - 1));
    if (row >= 0) list.setFocusRow(row);
    if (repaint) repaintFileList();
}

void deleteSelectedFiles(bool permanently) {
    FileBrowser* browser = panelHost().fileBrowser();
    // The drive list holds no files to delete.
    if (!browser || !browser->list || atDriveList(*browser)) return;
    ListGrid& list = *browser->list;
    const std::u16string folder(browser->path.view());
    std::u16string paths;
    bool any = false;
    for (int r = 0; r < list.rowCount; ++r) {
        // The ".." row and nameless rows are never deleted.
        if (!list.rows[r].selected || isUpRow(list, r) || !rowName(list, r)) continue;
        addDeletePaths(folder, rowName(list, r), paths);
        any = true;
    }
    // When nothing is selected, the focused row is deleted instead, unless it is ".." or unset.
    if (!any) {
        if (isUpRow(list, list.focusRow) || !rowName(list, list.focusRow)) return;
        addDeletePaths(folder, rowName(list, list.focusRow), paths);
    }
    // This second NUL ends the list.
    paths.push_back(u'\0');
    SHFILEOPSTRUCTW operation;
    operation.hwnd = panelHost().mainWindow();
    operation.wFunc = FO_DELETE;
    operation.pFrom = paths.c_str();
    // A file manager on a Linux desktop moves what it deletes to the Trash,
    // where it can be restored; a permanent delete is Shift's, as it is there.
    operation.fFlags = permanently ? 0 : FOF_ALLOWUNDO;
    // The operation names in a box whatever stayed behind.
    (void)SHFileOperationW(&operation);
    // When the operation reports an abort, the folder is read again instead of rows being removed.
    if (operation.fAnyOperationsAborted) {
        // Part of the entries may be gone even so.
        refreshFileList(true);
        return;
    }
    // When only the focused row was deleted, it alone is marked so deleteSelectedRows removes it.
    if (!any) {
        for (int r = 0; r < list.rowCount; ++r) list.rows[r].selected = 0;
        list.rows[list.focusRow].selected = 1;
    }
    // The ".." row is unmarked so deleteSelectedRows keeps it.
    if (isUpRow(list, 0)) list.rows[0].selected = 0;
    // Removing the rows first keeps their names out of the selection marks that refreshFileList
    // carries over.
    list.deleteSelectedRows(true, false);
    refreshFileList(true);
}

void openExternally(const std::u16string& path) {
    if (path.empty()) return;
    // A folder never goes to a new instance, even with isSIWithAudioFiles on.
    if (appState().isSIWithAudioFiles && !isDirectory(path)) {
        startProgram({pathToUtf16(executablePath()), u"/fs", u"/f", path});
        return;
    }
    ShellExecuteW(panelHost().mainWindow(), u"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool fileListEvent(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    // Only key messages are commands here.
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
    return fileListKey(wParam);
}

bool playListEvent(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    const bool key = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // When the handler takes a key, true is returned without touching the status text.
    if (key && playListKey(wParam)) return true;
    // Other keys, right clicks and focus changes rewrite the selection status, and false lets the
    // grid handle the message too.
    if (key || message == WM_RBUTTONDOWN || (message == WM_COMMAND && LOWORD(wParam) == ListFocusChanged)) {
        updateSelectionStatus();
    }
    return false;
}
