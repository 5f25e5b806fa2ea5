// Listing a cue sheet's tracks: as rows of the PlayList, as the entries of
// the file browser when a sheet is opened like a folder, and the merged
// display that shows a single-file sheet in place of its audio file.
//
// GUI thread, except listCueTracksIntoPlayList, which the folder scan also
// calls from its worker while it holds the list busy flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/track_info.h"

class ListGrid;
struct FileBrowser;

// One listed track.
struct CueListEntry {
    std::u16string numberText;  // the TRACK value up to and including its first space: "01 "
    std::u16string title;       // its TITLE, or "Track %02i"
    std::u16string performer;   // its own PERFORMER, empty without one
    std::int32_t duration = 0;  // milliseconds with the record's audio length, never negative
};

struct CueListing {
    std::u16string albumPerformer;  // the first PERFORMER before the first FILE
    std::u16string extension;       // of the first FILE name, empty without a dot
    std::vector<CueListEntry> tracks;  // in sheet order, without the tracks marked REM SKIP
};

CueListing readCueListing(const TrackInfo& record);

// Appends one PlayList row per track: folder = source path and '/', name =
// virtual name without its extension, the extension and the duration; a row
// whose path is the file now playing (not started from the play list)
// becomes the current row. Returns the rows added.
int listCueTracksIntoPlayList(const TrackInfo& record);

// Opens the sheet like a folder: the path becomes the source path and '/',
// the list gets the ".." row and one row per track, named by number, title,
// " [performer]" when it differs from the album's, and the extension. The
// file now playing gets the now-playing style; other rows the style of their
// media class.
void listCueTracksIntoFileBrowser(const TrackInfo& record, FileBrowser& browser);

// The merged display of a folder listing: every single-file .cue entry whose
// audio file exists and is listed next to it is removed, and the audio
// entry is renamed "<sheet base name>.<audio extension> | cue".
void mergeCueEntries(ListGrid& list, const char16_t* folder);

// The sheet behind a merged entry's path ("/m/Album.flac | cue" gives
// "/m/Album.cue"); empty when the path is not a merged entry.
std::u16string mergedEntrySheet(std::u16string_view path);
