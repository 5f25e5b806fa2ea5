// Adding files to the play list: one path at a time (an audio file, a cue
// sheet, an audio file with an embedded sheet, or a cue track's virtual
// path), and the selection of the file browser (or of a list with the play
// list's row layout), walking folders recursively and inserting the new rows
// right after the focused play list row.
//
// Add selection runs on its own thread when the file browser's add commands
// start it (startAddSelection), or directly on the GUI thread for the
// hand-over and dropped files. For the whole run the list busy flag is set;
// clearing it (Escape) ends the run after the current file, and the rows
// after the focus are still put back. The worker appends rows to the grid
// and never paints nor measures (ListGrid::beginWorkerFill): repaints are
// posted through MediaHost and ScanEvents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/track_info.h"

class ListGrid;

// What a scan asks of the main window beyond MediaHost. Calls marked "any
// thread" come from the worker.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    // Escape held while the main window is in front and no modifier (Windows
    // key, Ctrl, Shift, Alt) is held. Any thread.
    virtual bool escapeHeld() { return false; }
    // Every 51 files: the last row should be focused and the list redrawn
    // (posted). Any thread.
    virtual void scanProgress() {}
    // The run has ended: focus `lastAddedRow` (-1 when nothing was added),
    // redraw the PlayList and the source list and refresh the totals
    // (posted). Any thread.
    virtual void scanFinished(int /*lastAddedRow*/) {}
};
void setScanEvents(ScanEvents* events);
ScanEvents& scanEvents();

// Cue sheets as adding needs them; the cue sheet code registers them. Without
// them a .cue file adds nothing, an embedded sheet is ignored and a virtual
// track path is added with duration 0.
struct CueHooks {
    // A .cue file: lists its tracks when its audio file exists and the sheet
    // names exactly one file, calling rememberAdded with the audio path
    // first. True when tracks were listed.
    bool (*addSheetFile)(const std::u16string& sheetPath) = nullptr;
    // An audio file whose tags hold a sheet: lists its tracks; true when
    // listed (then nothing else is added for the file).
    bool (*addEmbeddedSheet)(const std::u16string& audioPath, const TrackInfo& record) = nullptr;
    // A virtual track path (parent file and track file name): its duration.
    bool (*virtualTrackDuration)(const std::u16string& parentPath, const std::u16string& trackName,
                                 std::int32_t& duration) = nullptr;
};
void setCueHooks(const CueHooks& hooks);

// Add path: what folder + name + "." + extension stands for, appended to the
// end of the PlayList. An empty extension means no dot.
void addPath(const std::u16string& folder, const std::u16string& name, const std::u16string& extension);

// Scan folder: every media file and cue sheet below `folder` (ending in '/'),
// subfolders first, each folder's entries in natural name order, and every
// folder once per add (a folder reached again through a symbolic link is
// skipped).
// The files go in batches of up to 51 as they are probed. Stops when the busy
// flag is cleared (Escape, or an ending signal).
void scanFolder(const std::u16string& folder, int depth);

// The added-paths set of the running add: a cue sheet's audio file is
// remembered (and a row for it just added is taken out again), and May add
// refuses it afterwards. Paths compare ignoring case.
void rememberAdded(const std::u16string& path);
bool mayAdd(const std::u16string& path);

// The columns of a drop list (AddSource::dropList).
constexpr int DropFolderColumn = 0;
constexpr int DropNameColumn = 1;

// Where an add takes its entries from.
struct AddSource {
    ListGrid* grid = nullptr;
    // True for the file browser's FileList: row 0 is the up entry "..",
    // names carry their extension, folders are marked in the type column
    // and live in `folder`. False for a list in the play list's row layout.
    bool fileBrowser = true;
    std::u16string folder;  // the browser's current folder, ending in '/'
    // With fileBrowser false: a list of dropped items instead of play list
    // rows. Column 0 is the item's folder (ending in '/'), column 1 its name
    // with extension; a folder's name cell is in group 1.
    bool dropList = false;
};

// Add selection on the calling thread. Returns the number of rows added.
int addSelection(const AddSource& source);
// Starts Add selection on its own thread unless a run is going on (then
// false and nothing happens). The source grid and folder must stay while
// the busy flag is set.
bool startAddSelection(const AddSource& source);
// Tests: waits until a started run has ended.
void waitForAddSelection();
