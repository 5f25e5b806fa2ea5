/*
 * Play-list operations over the PlayList grid of mediaHost(): building and splitting row paths,
 * styling rows by file type, playing a row, taking rows out of the play order, resetting it,
 * appending rows and writing the selection status. Three process-wide values sit beside the grid:
 * orderState with the counts and totals, pool with the unplayed rows for picking, and styledRow
 * caching the row in now-playing style. Anything that changes rows or order numbers calls
 * playOrderChanged, which marks pool stale and styledRow unknown. The next currentPool call then
 * rebuilds the pool, and the next playRow scans every row for the now-playing style.
 */
#include "media/play_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "gui/drawing.h"
#include "gui/list_grid.h"
#include "media/media_host.h"

namespace {

// The record handed out by playOrderState; playRow, removeSelectedFromOrder, resetOrder and
// appendRow update its counts and durations directly.
PlayOrderState orderState;

// The rows without a play-order number, each with its place in `rows`, so
// that playing one takes it out in O(1). Rebuilt when marked stale or when
// the grid's row count moved.
struct UnplayedPool {
    // Unplayed grid row indices in no particular order, since taking one out moves the last entry
    // into its slot.
    std::vector<int> rows;
    // Inverse of rows, sized to the grid's row count at the last build.
    std::vector<int> place;  // per grid row: index in rows, or -1
    // The grid and row count the pool was built for; a different grid or count forces a rebuild.
    const ListGrid* grid = nullptr;
    int builtForRows = -1;
    // Starts true so the first query always builds the pool.
    std::atomic<bool> stale{true};
};
UnplayedPool pool;

// The row that wears the now-playing style, so that playing the next row does
// not look through every row: StyleUnknown after the rows changed (then one
// pass finds every such row), StyleNone when no row wears it.
constexpr int StyleUnknown = -2;
constexpr int StyleNone = -1;
// Atomic so the GUI thread and the folder scan's appendRow can both reset it.
std::atomic<int> styledRow{StyleUnknown};

// Fixed pixel widths of the icon and duration columns.
constexpr int IconColumnWidth = 21;
constexpr int DurationColumnWidth = 40;

// Fills the category table the first time it holds fewer than FileCategoryCount entries; callers
// treat a null result as no category.
FileCategory* category(std::int32_t index) {
    FileCategoryTable& table = fileCategories();
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    return table.at(index);
}

// The file type of a row: lossless, lossy or module, from its extension.
FileCategory* rowType(const ListGrid& grid, int row) {
    return rowFileType(grid.cellText(PlayListExtension, row));
}

std::int32_t typeIcon(const ListGrid& grid, int row) {
    const FileCategory* type = rowType(grid, row);
    return type ? type->icon : 0;
}

// Rows of unknown type fall back to the grid's default text colour.
COLORREF typeColour(const ListGrid& grid, int row) {
    const FileCategory* type = rowType(grid, row);
    return type ? type->colour : grid.rowTextDefault;
}

COLORREF categoryColour(std::int32_t index) {
    const FileCategory* type = category(index);
    return type ? type->colour : 0;
}

std::int32_t categoryIcon(std::int32_t index) {
    const FileCategory* type = category(index);
    return type ? type->icon : 0;
}

// A writable reference with no bounds check; callers validate the row first.
std::int32_t& cellValue(ListGrid& grid, int column, int row) {
    return grid.rows[row].cells[column].value;
}

// Negative stored durations count as zero in every total.
std::uint64_t rowDuration(const ListGrid& grid, int row) {
    const std::int32_t value = grid.rows[row].cells[PlayListDuration].value;
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// Floors at zero instead of wrapping: total 500, amount 800 gives 0.
void subtractClamped(std::uint64_t& total, std::uint64_t amount) {
    total = total > amount ? total - amount : 0;
}

// The duration cell: minutes (past 59 as they are) and seconds, right-aligned.
void drawDurationCell(Surface& surface, const FontSpec& font, int value, const RECT& clip) {
    // Hours are off, so 3,700,000 ms draws as "61:40"; a non-positive value draws "00:00".
    const std::u16string text = formatDuration(value > 0 ? static_cast<std::uint64_t>(value) : 0, false);
    setTextAlignment(surface, TA_RIGHT | TA_TOP);
    // Centres the text vertically: a clip 20 high and a font 14 high give top + 3; a taller font
    // gives offset 0.
    const int y = clip.top + std::max(0, (static_cast<int>(clip.bottom - clip.top) - font.height) / 2);
    drawText(surface, clip.right - ListInset, y, text.c_str(), static_cast<int>(text.size()), &clip);
    // Restores left alignment so later drawing on the surface is not right-aligned.
    setTextAlignment(surface, TA_LEFT | TA_TOP);
}

ListGrid* playListGrid() {
    return mediaHost().playList();
}

UnplayedPool* currentPool() {
    ListGrid* grid = playListGrid();
    if (!grid) return nullptr;
    // The cached pool is reused only when not stale and still built for this grid and row count.
    if (!pool.stale.load() && pool.grid == grid && pool.builtForRows == grid->rowCount) return &pool;
    // Stale is cleared before the rebuild, so a playOrderChanged arriving during the scan marks it
    // stale again.
    pool.stale = false;
    pool.grid = grid;
    pool.builtForRows = grid->rowCount;
    pool.rows.clear();
    pool.place.assign(static_cast<std::size_t>(grid->rowCount), -1);
    for (int r = 0; r < grid->rowCount; ++r) {
        // Only rows with order -1 are unplayed.
        if (grid->rows[r].cells[PlayListOrder].value != -1) continue;
        pool.place[static_cast<std::size_t>(r)] = static_cast<int>(pool.rows.size());
        pool.rows.push_back(r);
    }
    return &pool;
}

// Row `row` got a play-order number.
void takeFromPool(int row) {
    // When the pool is stale or out of date it is skipped; the next currentPool rebuild sees the
    // row's new number anyway.
    if (pool.stale.load() || pool.grid != playListGrid() || pool.grid->rowCount != pool.builtForRows) return;
    const int at = pool.place[static_cast<std::size_t>(row)];
    if (at < 0) return;
    // Swap-remove: rows [2,5,9] dropping 5 at index 1 put 9 there and pop, giving [2,9]. Setting
    // place[row] to -1 must come last, because when row is the last entry, place[last] has just
    // been written for the same row.
    const int last = pool.rows.back();
    pool.rows[static_cast<std::size_t>(at)] = last;
    pool.place[static_cast<std::size_t>(last)] = at;
    pool.rows.pop_back();
    pool.place[static_cast<std::size_t>(row)] = -1;
}

bool validRow(const ListGrid* grid, int row) {
    return grid && row >= 0 && row < grid->rowCount;
}

}  // namespace

FileCategory* rowFileType(const char16_t* extension) {
    const MediaClass type = extensionClass(extension);
    // MediaClass values double as category indices, and an unrecognised extension is styled as
    // lossy.
    return category(static_cast<std::int32_t>(type == MediaClass::None ? MediaClass::Lossy : type));
}

std::uint32_t unplayedRowCount() {
    const UnplayedPool* current = currentPool();
    return current ? static_cast<std::uint32_t>(current->rows.size()) : 0;
}

int unplayedRow(std::uint32_t r) {
    const UnplayedPool* current = currentPool();
    // Indices refer to the pool's current order, which shifts whenever a row is taken out.
    if (!current || r >= current->rows.size()) return -1;
    return current->rows[r];
}

void playOrderChanged() {
    pool.stale = true;
    // Also forgets the styled row, since renumbering or replacing rows can move the styled one.
    styledRow = StyleUnknown;
}

PlayOrderState& playOrderState() {
    return orderState;
}

std::atomic<bool>& listBusy() {
    // The same flag the application keeps for a running folder scan.
    return appState().isFolderScanRunning;
}

bool setUpPlayListColumns(ListGrid& grid) {
    const int first = grid.columnCount;
    // The new columns go after any existing ones; Types follows the PlayListColumn order.
    if (!grid.addColumns(PlayListColumnCount)) return false;
    static constexpr int Types[PlayListColumnCount] = {ColumnIcon,       ColumnHiddenText,   ColumnText,
                                                       ColumnHiddenText, ColumnHiddenNumber, ColumnCustom};
    for (int c = 0; c < PlayListColumnCount; ++c) grid.columns[first + c].type = Types[c];
    grid.columns[first + PlayListIcon].widthMode = WidthFixed;
    grid.columns[first + PlayListIcon].width = IconColumnWidth;
    grid.columns[first + PlayListName].widthMode = WidthFill;
    grid.columns[first + PlayListDuration].widthMode = WidthFixed;
    grid.columns[first + PlayListDuration].width = DurationColumnWidth;
    grid.columns[first + PlayListDuration].align = TA_RIGHT;
    grid.columns[first + PlayListDuration].drawCallback = &drawDurationCell;
    // The name column is the grid's key column.
    grid.keyColumn = first + PlayListName;
    return true;
}

PlayListItem playListItem(int row) {
    PlayListItem item;
    const ListGrid* grid = playListGrid();
    if (!validRow(grid, row)) return item;
    auto text = [&](int column) {
        const char16_t* stored = grid->cellText(column, row);
        // A missing cell text reads back as an empty string.
        return std::u16string(stored ? stored : u"");
    };
    item.icon = grid->rows[row].cells[PlayListIcon].value;
    item.folder = text(PlayListFolder);
    item.name = text(PlayListName);
    item.extension = text(PlayListExtension);
    item.order = grid->rows[row].cells[PlayListOrder].value;
    item.duration = grid->rows[row].cells[PlayListDuration].value;
    return item;
}

std::u16string rowPath(int row) {
    const ListGrid* grid = playListGrid();
    if (!validRow(grid, row)) return {};
    const char16_t* folder = grid->cellText(PlayListFolder, row);
    const char16_t* name = grid->cellText(PlayListName, row);
    const char16_t* extension = grid->cellText(PlayListExtension, row);
    std::u16string path = folder ? folder : u"";
    // Folder "C:/Music", name "song", extension "mp3" give "C:/Music/song.mp3"; an empty folder
    // adds no separator.
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    if (name) path += name;
    // A file without an extension is stored and rebuilt without a dot.
    if (extension && *extension) {
        path.push_back(u'.');
        path += extension;
    }
    return path;
}

void splitRowPath(const std::u16string& path, std::u16string& folder, std::u16string& name,
                  std::u16string& extension) {
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    // "a.b/c" has its dot at 1, before the name start at 4, so no extension; "x/song." keeps the
    // name "song." and an empty extension.
    std::size_t dot = path.rfind(u'.');
    // A dot inside the folder part is not an extension; a name ending in a
    // dot keeps it, as a row without an extension is rebuilt without one.
    if (dot != std::u16string::npos && (dot < nameStart || dot + 1 == path.size())) dot = std::u16string::npos;
    extension = dot == std::u16string::npos ? std::u16string() : path.substr(dot + 1);
    const std::size_t nameEnd = dot == std::u16string::npos ? path.size() : dot;
    name = path.substr(nameStart, nameEnd - nameStart);
    folder = path.substr(0, nameStart);
    // The folder always ends in '/', so a path without one, such as "song.mp3", yields folder "/".
    if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
}

void totalsChanged() {
    MediaHost& host = mediaHost();
    host.refreshTimeDisplay();
    host.postRedrawStatus();
}

std::u16string formatDuration(std::uint64_t milliseconds, bool allowHours) {
    // Sub-second remainders are dropped: 3,725,999 ms gives 3725 s, shown as "1:02:05" with hours
    // or "62:05" without.
    const std::uint64_t seconds = milliseconds / 1000;
    char text[48];
    if (seconds >= 3600 && allowHours) {
        std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%02llu:%02u", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    }
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool playRow(int index, bool keepOrder, bool startAtCurrentPosition) {
    ListGrid* grid = playListGrid();
    if (!validRow(grid, index)) return false;
    PlayOrderState& state = orderState;
    MediaHost& host = mediaHost();

    // Set before playback is tried, so it stays on this row even when the start fails.
    state.nowPlaying = index;
    std::int32_t& number = cellValue(*grid, PlayListOrder, index);
    // A first play takes the next number, leaves the pool, and adds the row's duration to the
    // played totals.
    if (number == -1) {
        takeFromPool(index);
        number = static_cast<std::int32_t>(state.playedCount);
        ++state.playedCount;
        state.playedDuration += rowDuration(*grid, index);
        totalsChanged();
    } else if (!keepOrder) {
        const std::int32_t old = number;
        for (int r = 0; r < grid->rowCount; ++r) {
            std::int32_t& other = cellValue(*grid, PlayListOrder, r);
            if (other > old) --other;
        }
        number = static_cast<std::int32_t>(state.playedCount) - 1;
    }

    const COLORREF nowPlayingColour = categoryColour(CategoryNowPlaying);
    const COLORREF playedColour = categoryColour(CategoryPlayList15);
    // Only a row still in now-playing colour becomes played; its icon is negated to mark it played
    // in this cycle.
    auto markPlayed = [&](int r) {
        if (grid->rows[r].colour != nowPlayingColour) return;
        grid->rows[r].colour = playedColour;
        cellValue(*grid, PlayListIcon, r) = -typeIcon(*grid, r);
    };
    const int styled = styledRow.load();
    // An unknown style position means any row may wear the style, so every row is checked;
    // StyleNone checks none.
    if (styled == StyleUnknown) {
        for (int r = 0; r < grid->rowCount; ++r) markPlayed(r);
    } else if (styled >= 0 && styled < grid->rowCount) {
        markPlayed(styled);
    }
    if (grid->focusRow != index) grid->setFocusRow(index);
    grid->rows[index].colour = nowPlayingColour;
    // Records the styled row so the next play restyles only this one.
    styledRow = index;
    cellValue(*grid, PlayListIcon, index) = categoryIcon(CategoryNowPlaying);
    const std::u16string path = rowPath(index);
    appState().lastPlayedFile.assign(std::u16string_view(path));
    setNowPlayingPath(path.c_str());

    state.fromPlayList = true;
    host.closeStatisticsInterval();
    // Read before the file is opened, so a seek can return to where the bar was.
    const std::int32_t shownPosition = host.seekBarPosition();
    // A cue track's virtual path is resolved into its audio file by the channel.
    if (!playNowPlaying(true)) {
        host.setPlayButtonImage(PlayButtonPlay);
        host.repaintPlayButton();
        return false;
    }
    if (startAtCurrentPosition) seekTo(shownPosition);
    host.startStatisticsInterval();
    startPlayback();
    host.setPlayButtonImage(PlayButtonPause);
    host.repaintPlayButton();
    return true;
}

bool removeSelectedFromOrder(bool deleting) {
    ListGrid* grid = playListGrid();
    if (!grid || listBusy().load()) return false;
    PlayOrderState& state = orderState;
    // The focused row is always included by marking it selected.
    if (validRow(grid, grid->focusRow)) grid->rows[grid->focusRow].selected = 1;

    if (deleting) {
        int above = 0;
        // When deleting, nowPlaying drops by the selected rows above it: playing 5 with rows 1 and
        // 3 selected gives 3.
        for (int r = 0; r < state.nowPlaying && r < grid->rowCount; ++r) above += grid->rows[r].selected ? 1 : 0;
        state.nowPlaying -= above;
    }

    // The numbers taken out, sorted, so that every number left closes its gap
    // in one pass instead of one pass per removed row.
    std::vector<std::int32_t> removed;
    const COLORREF nowPlayingColour = categoryColour(CategoryNowPlaying);
    for (int r = 0; r < grid->rowCount; ++r) {
        ListRow& row = grid->rows[r];
        if (!row.selected) continue;
        const std::uint64_t duration = rowDuration(*grid, r);
        // The overall total shrinks only for rows that will be deleted; the played total shrinks
        // for every numbered row taken out.
        if (deleting) subtractClamped(state.totalDuration, duration);
        std::int32_t& number = cellValue(*grid, PlayListOrder, r);
        if (number == -1) continue;
        subtractClamped(state.playedDuration, duration);
        removed.push_back(number);
        number = -1;
        std::int32_t& icon = cellValue(*grid, PlayListIcon, r);
        // The now-playing row gets its plain type icon back; a played row's negated icon is made
        // positive again.
        icon = row.colour == nowPlayingColour ? typeIcon(*grid, r) : (icon < 0 ? -icon : icon);
        row.colour = grid->rowTextDefault;
        if (state.playedCount > 0) --state.playedCount;
    }
    playOrderChanged();
    if (!removed.empty()) {
        std::sort(removed.begin(), removed.end());
        for (int r = 0; r < grid->rowCount; ++r) {
            std::int32_t& number = cellValue(*grid, PlayListOrder, r);
            if (number == -1) continue;
            // Each remaining number drops by the count of removed numbers below it: numbers 0 to 4
            // with 1 and 3 removed turn 2 into 1 and 4 into 2, leaving 0, 1, 2.
            number -= static_cast<std::int32_t>(std::lower_bound(removed.begin(), removed.end(), number) -
                                                removed.begin());
        }
    }
    return true;
}

bool resetOrder(bool repaint) {
    ListGrid* grid = playListGrid();
    // Refused while a folder scan may still be appending rows.
    if (listBusy().load()) return false;
    PlayOrderState& state = orderState;
    if (grid) {
        for (int r = 0; r < grid->rowCount; ++r) {
            grid->rows[r].colour = typeColour(*grid, r);
            cellValue(*grid, PlayListIcon, r) = typeIcon(*grid, r);
            cellValue(*grid, PlayListOrder, r) = -1;
        }
    }
    state.nowPlaying = 0;
    state.playedCount = 0;
    state.playedDuration = 0;
    playOrderChanged();
    // Set after playOrderChanged, which sets it to unknown: every row was just restyled, so none
    // wears the now-playing style.
    styledRow = StyleNone;
    totalsChanged();
    if (repaint) mediaHost().repaintPlayList();
    return true;
}

void markStop(bool repaint) {
    ListGrid* grid = playListGrid();
    if (grid) {
        const COLORREF nowPlayingColour = categoryColour(CategoryNowPlaying);
        const int styled = styledRow.load();
        // A cached row index is used as is; when the position is unknown, the first row in
        // now-playing colour is found instead.
        int first = styled >= 0 && styled < grid->rowCount ? styled : StyleNone;
        if (styled == StyleUnknown) {
            for (int r = 0; r < grid->rowCount && first == StyleNone; ++r) {
                if (grid->rows[r].colour == nowPlayingColour) first = r;
            }
        }
        // Only one row is restyled as played, with its icon negated as playRow does.
        if (first >= 0 && grid->rows[first].colour == nowPlayingColour) {
            grid->rows[first].colour = categoryColour(CategoryPlayList15);
            cellValue(*grid, PlayListIcon, first) = -typeIcon(*grid, first);
        }
        // Another row may still wear the style when the rows were changed.
        styledRow = styled == StyleUnknown ? StyleUnknown : StyleNone;
    }
    if (repaint) mediaHost().repaintPlayList();
    // Clears the now-playing path once the list is restyled.
    setNowPlayingPath(nullptr);
}

bool appendRow(const char16_t* folder, const char16_t* name, const char16_t* extension, std::int32_t duration,
               bool nowPlayingTest) {
    ListGrid* grid = playListGrid();
    if (!grid || !grid->addRow()) return false;
    PlayOrderState& state = orderState;
    const int row = grid->rowCount - 1;
    grid->setCellText(PlayListFolder, row, folder ? folder : u"", -1);
    grid->setCellText(PlayListName, row, name ? name : u"", -1);
    grid->setCellText(PlayListExtension, row, extension ? extension : u"", -1);
    grid->setCellValue(PlayListDuration, duration);
    // Read back from the cell, so a negative duration adds nothing to the total.
    const std::uint64_t length = rowDuration(*grid, row);
    state.totalDuration += length;

    bool current = false;
    // Tested only while the current track did not come from the play list; a match sets
    // fromPlayList, so at most one appended row can become current.
    if (nowPlayingTest && !state.fromPlayList) {
        const char16_t* playing = nowPlayingPath();
        current = playing && *playing && compareIgnoringCase(rowPath(row).c_str(), playing) == 0;
    }
    // The row count changed, so the pool and the styled-row cache are invalidated.
    playOrderChanged();
    if (current) {
        grid->setCellValue(PlayListIcon, categoryIcon(CategoryNowPlaying));
        grid->setRowColour(row, categoryColour(CategoryNowPlaying));
        // A matched row is numbered and counted as if playRow had played it.
        grid->setCellValue(PlayListOrder, static_cast<std::int32_t>(state.playedCount));
        ++state.playedCount;
        state.playedDuration += length;
        state.nowPlaying = row;
        state.fromPlayList = true;
    } else {
        grid->setCellValue(PlayListIcon, typeIcon(*grid, row));
        grid->setRowColour(row, typeColour(*grid, row));
        grid->setCellValue(PlayListOrder, -1);
    }
    return true;
}

void updateSelectionStatus() {
    ListGrid* grid = playListGrid();
    if (!grid) return;
    MediaHost& host = mediaHost();
    int selected = 0;
    std::uint64_t duration = 0;
    for (int r = 0; r < grid->rowCount; ++r) {
        if (!grid->rows[r].selected) continue;
        ++selected;
        duration += rowDuration(*grid, r);
    }
    std::u16string text = host.statusText();
    const std::size_t dot = text.rfind(u'.');
    // Keeps the status text up to and including its last dot; with no dot the whole text is
    // replaced.
    text.erase(dot == std::u16string::npos ? 0 : dot + 1);
    char number[40];
    if (selected > 0) {
        // The count part is built only when rows are selected; otherwise only the focused row's
        // number is appended.
        std::snprintf(number, sizeof number, " (%i = ", selected);
    } else {
        number[0] = 0;
    }
    const std::string focus = std::to_string(grid->focusRow);
    text += u"№";
    text.append(focus.begin(), focus.end());
    if (selected > 0) {
        text.append(number, number + std::char_traits<char>::length(number));
        // Two selected rows totalling 310,000 ms append " (2 = 05:10)" after the focused row
        // number.
        text += formatDuration(duration);
        text += u")";
    }
    host.setStatusText(text);
    host.postRedrawStatus();
}
