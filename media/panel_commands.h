// The commands of the two list panels: the keys of the FileList (the file
// browser) and the keys and notifications of the PlayList. They open, play,
// add, delete and refresh entries, and after every folder listing merge
// single-file cue sheets into their audio entries (isMergeCue) and put album
// folders first (isUseAlbums).
//
// The main window hands each grid's callback messages to fileListEvent and
// playListEvent; keys they do not take are the grid's own (navigation,
// selection, type-to-search, copy). GUI thread only; adding to the play list
// runs on the folder-add worker.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

class ListGrid;
struct FileBrowser;

// What the panel commands ask of the main window beyond MediaHost. The main
// window implements it; tests register a recording fake. Without one the
// FileList commands do nothing.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    // The FileList's browser; null while the main window has not built it.
    virtual FileBrowser* fileBrowser() { return nullptr; }
    // Mirrors the browser's path in the path box.
    virtual void showPath(std::u16string_view /*path*/) {}
    virtual void repaintFileList() {}
    // Owner of the delete confirmation.
    virtual HWND mainWindow() { return 0; }
};

// Registers the implementation; null restores the silent default.
void setPanelHost(PanelHost* host);
PanelHost& panelHost();

// The modifier test of the handlers (GetKeyState by default); tests put
// their own reader here.
using PanelKeyStateReader = short (*)(int virtualKey);
extern PanelKeyStateReader panelKeyState;

// Starts adding the selection of the source grid (the FileList, whose
// current folder is given) to the play list after its focused row, on the
// folder-add worker. False when no run was started.
using FolderAddStarter = std::function<bool(ListGrid& source, const char16_t* folder)>;
// Replaces the starter (tests); the previous one is returned. An empty
// function restores the folder-add worker.
FolderAddStarter setFolderAddStarter(FolderAddStarter starter);

// ---- FileList ---------------------------------------------------------------

// A message from the FileList's callback: WM_KEYDOWN or WM_SYSKEYDOWN with
// the virtual key. True when it was one of the panel's commands.
bool fileListEvent(UINT message, WPARAM wParam, LPARAM lParam);

// Opens the focused entry: a folder, a sheet (as a folder of its tracks), an
// audio file with an embedded sheet (as a folder, unless byCtrlPageDown),
// plays a media file or cue track, and hands any other file to the desktop.
void openFocusedEntry(bool byCtrlPageDown);
// The parent folder, focused on the folder (or sheet) left.
void goToParentFolder();
// Lists a folder, or the tracks of a sheet given as a folder; merging and
// ordering follow, the path box shows the new path. False when it is
// neither, and nothing changed.
bool showFolder(const std::u16string& folder);
// Lists the current folder again (a sheet, or "/" when it has gone), keeping
// the selection marks, the focus and the scroll position.
void refreshFileList(bool repaint);
// Deletes the selected entries (the focused one when none is selected; never
// the ".." row) after asking, then lists the folder again. They go to the
// Trash unless deleted permanently (Shift+Delete); a merged cue entry takes
// its sheet and the audio file the sheet names.
void deleteSelectedFiles(bool permanently);
// Merging and ordering of a fresh listing of `folder` (see the file comment).
void arrangeListing(ListGrid& list, const char16_t* folder);

// Opens a path outside the player: with isSIWithAudioFiles a file goes to a
// new player instance (the executable with "/fs", "/f", path) and a folder to
// the desktop; without it both go to the desktop ("open").
void openExternally(const std::u16string& path);

// "1" or "2", three decimal digits, then a space or "-": a folder named
// after a year and an album.
bool isAlbumFolderName(const char16_t* name);
// Every row after the ".." row: folders first, then album names (and empty
// cells), then the natural order of the key column; album folders get the
// disc icon. The focused entry stays focused.
void orderAlbums(ListGrid& list);

// ---- PlayList ---------------------------------------------------------------

// A message from the PlayList's callback: keys (WM_KEYDOWN, WM_SYSKEYDOWN),
// WM_RBUTTONDOWN and the focus notification. True when it was one of the
// panel's commands; other keys and the notifications rewrite the status text.
bool playListEvent(UINT message, WPARAM wParam, LPARAM lParam);
