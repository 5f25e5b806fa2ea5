// The play list model: the rows of the PlayList grid and the play-order
// state beside them.
//
// The grid's rows are the play list; nothing is copied. Each row is one
// PlayListItem, an audio file or one track of a cue sheet, in six cells (see
// PlayListColumn). The play-order state says which row plays, which rows were
// played in this cycle and in which order, and keeps the running totals.
//
// Everything here runs on the GUI thread, except appendRow, which the folder
// scan also calls from its worker while it holds the list busy flag; while
// that flag is set the GUI thread neither deletes rows nor resets the order.
// The operations work on the grid of mediaHost().playList() and do nothing
// while there is none.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class ListGrid;

// The columns of a PlayList row.
enum PlayListColumn : int {
    PlayListIcon = 0,     // type icon; negated once played in this cycle; now-playing icon
    PlayListFolder = 1,   // hidden: the folder with a trailing '/', or the cue sheet's path plus '/'
    PlayListName = 2,     // the name without extension; for a cue track its number and title
    PlayListExtension = 3,// hidden: after the last dot, without it
    PlayListOrder = 4,    // hidden: play-order number, -1 while unplayed in this cycle
    PlayListDuration = 5, // milliseconds, 0 when unknown; drawn as minutes and seconds
    PlayListColumnCount = 6,
};

// One row as read back from the grid.
struct PlayListItem {
    std::int32_t icon = 0;
    std::u16string folder;
    std::u16string name;
    std::u16string extension;
    std::int32_t order = -1;
    std::int32_t duration = 0;
};

// The process-wide play-order record.
struct PlayOrderState {
    std::int32_t nowPlaying = 0;
    bool fromPlayList = false;  // saved as lastPlayedFromPL
    std::uint32_t playedCount = 0;
    std::uint64_t totalDuration = 0;
    std::uint64_t playedDuration = 0;
};

PlayOrderState& playOrderState();

// The list busy flag: set for the whole run of a folder scan. Clearing it
// (Escape) stops the run.
std::atomic<bool>& listBusy();

// Gives the PlayList grid its six columns (icon 21 pixels, duration 40
// pixels, the hidden ones hidden). False when the columns could not be added.
bool setUpPlayListColumns(ListGrid& grid);

// The row read back; an empty item for a bad row.
PlayListItem playListItem(int row);
// Folder + name + "." + extension ('/' inserted when the folder lacks it; no
// dot when there is no extension). Empty for a bad row.
std::u16string rowPath(int row);
// Splits a full path into folder (with its trailing '/'), name and extension.
void splitRowPath(const std::u16string& path, std::u16string& folder, std::u16string& name,
                  std::u16string& extension);

// Marks row `index` as playing and starts it. keepOrder leaves a played row's
// number where it is (else it moves to the end of the order);
// startAtCurrentPosition seeks to where the seek bar was before the open.
// True when playback started; a row that fails keeps its number and style.
bool playRow(int index, bool keepOrder, bool startAtCurrentPosition);

// Takes the selected rows (and the focused one) out of the order; with
// deleting they are about to go, so the totals and the now-playing index are
// adjusted as well. The caller then deletes the rows or clears the marks and
// refreshes. Refused (false) while the list is busy.
bool removeSelectedFromOrder(bool deleting);

// Clears every play-order number, the now-playing index, the played count
// and the played duration; the total stays. Refused (false) while the list
// is busy.
bool resetOrder(bool repaint);

// The now-playing row becomes a played row (playback stopped).
void markStop(bool repaint);

// Appends a row. With nowPlayingTest, a row whose path equals the file now
// playing (ignoring case) becomes the current row while the current track
// did not come from the play list. False when the grid could not grow.
bool appendRow(const char16_t* folder, const char16_t* name, const char16_t* extension,
               std::int32_t duration, bool nowPlayingTest);

// The file type (lossless, lossy or module category) that styles a row with
// this extension; a name without an extension counts as lossy.
struct FileCategory;
FileCategory* rowFileType(const char16_t* extension);

// The rows without a play-order number, for picking in shuffle order: their
// count, and the r-th of them (-1 when r is out of range). Kept up to date by
// the operations here; anything else that renumbers or replaces rows calls
// playOrderChanged. A pick costs O(1) after one O(rows) rebuild per change.
std::uint32_t unplayedRowCount();
int unplayedRow(std::uint32_t r);
void playOrderChanged();

// Tells the time display and the status line that the totals changed.
void totalsChanged();

// Rewrites the status text after its last dot with the focused row and the
// selected rows' count and summed duration, and redraws the status line.
void updateSelectionStatus();

// "%02i:%02i", or "%i:%02i:%02i" from one hour on when allowHours; without
// it the minutes go on past 59 ("60:00").
std::u16string formatDuration(std::uint64_t milliseconds, bool allowHours = true);
