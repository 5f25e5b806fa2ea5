// PlayList.dcp: the play list kept across runs, in the settings folder (the
// program's folder, or the user's configuration folder when that is not
// writable).
//
// UTF-8 with a byte-order mark; every field ends in a zero byte, every line
// in CR LF after it:
//   EF BB BF "[Quelmor 1.0 PlayList]" 0 CR LF
//   "#Elements: <rows>" 0 CR LF
//   "#NowPlaying: <index>" 0 CR LF
//   per row: <full path> 0 <duration ms> 0 <play-order number> 0 CR LF
// Icons, colours and the visible texts are derived again on loading.
// GUI thread only.
#pragma once

#include <string>
#include <string_view>

class ListGrid;
struct PlayOrderState;

// Writes the play list of the PlayList grid in one atomic replacement. On
// failure the old file stays, the error box "Error occurred" is shown and the
// result is false.
bool savePlayList();
// Reads PlayList.dcp into the PlayList grid and the play-order state. False
// when the file cannot be read (the list is unchanged) or its header is wrong
// (the list is empty). A damaged file gives the rows that were readable.
bool loadPlayList(PlayOrderState& state);

// The file image of the grid's rows, and the reader of an image; the two
// halves of save and load, for the tests and the fuzz target.
std::string playListImage(const ListGrid& grid, int nowPlaying);
bool readPlayListImage(std::string_view bytes, ListGrid& grid, PlayOrderState& state);

// Where the file lives: the settings folder followed by "PlayList.dcp".
std::u16string playListFilePath();
