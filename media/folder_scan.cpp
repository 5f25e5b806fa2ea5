#include "media/folder_scan.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "audio/fast_probe.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/natural_compare.h"
#include "core/text_case.h"
#include "core/text_utils.h"
#include "gui/file_browser.h"
#include "gui/list_grid.h"
#include "media/cue_listing.h"
#include "media/media_host.h"
#include "media/play_list.h"
#include "platform/code_page.h"
#include "platform/directory_listing.h"
#include "platform/session_end.h"

namespace {

constexpr int FilesPerRefresh = 51;
constexpr COLORREF BusyColourOldThemes = 930069;
constexpr COLORREF BusyColour = 12575695;
constexpr std::uint32_t FirstNewTheme = 1102;
// Folders with at least this many files are probed by several threads.
constexpr std::size_t ParallelFromFiles = 32;
constexpr const char16_t* FolderTypeText = u"<Папка>";

ScanEvents silentEvents;
ScanEvents* currentEvents = &silentEvents;
CueHooks cueHooks;

// The added-paths set of the running add (one run at a time).
struct AddedPaths {
    std::u16string folder;
    std::vector<std::u16string> paths;
    // The first row of this run: rows above it were there before and are
    // never replaced, whatever their path.
    int firstRow = 0;
    std::int32_t nowPlayingBefore = 0;
};
AddedPaths* addedPaths = nullptr;

int filesSinceRefresh = 0;

// The folders one add has been in, by device and inode: a folder reached
// again through a symbolic link (a link to a parent, two folders linking to
// each other, the loops of /sys), or selected beside a folder that links to
// it, is not walked twice.
using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;
VisitedFolders* visitedFolders = nullptr;  // of the running add

std::mutex workerLock;
// Never destroyed: closing the player does not wait for a running scan.
std::thread* worker = nullptr;

enum class PathKind { Missing, File, Folder };

PathKind pathKind(const std::u16string& path) {
    struct stat info {};
    if (::stat(utf16ToPath(path).c_str(), &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

std::u16string joinName(const std::u16string& folder, const std::u16string& name,
                        const std::u16string& extension) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    path += name;
    if (!extension.empty()) path += u"." + extension;
    return path;
}

std::u16string folderOf(const std::u16string& path) {
    auto slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return compareIgnoringCase(a.c_str(), b.c_str()) == 0;
}

bool isMediaExtension(const std::u16string& extension) {
    for (std::int32_t index : {CategoryLossless, CategoryLossy, CategoryModules}) {
        if (hasExtension(fileCategories().at(index), extension.c_str())) return true;
    }
    return false;
}

bool isCueExtension(const std::u16string& extension) {
    return compareIgnoringCase(extension.c_str(), u"cue") == 0;
}

void splitName(const std::u16string& fileName, std::u16string& name, std::u16string& extension) {
    auto dot = fileName.rfind(u'.');
    name = dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
    extension = dot == std::u16string::npos ? std::u16string() : fileName.substr(dot + 1);
}

std::u16string extensionOf(const std::u16string& fileName) {
    std::u16string name;
    std::u16string extension;
    splitName(fileName, name, extension);
    return extension;
}

void appendProbed(const std::u16string& folder, const std::u16string& name, const std::u16string& extension,
                  std::int32_t duration) {
    std::u16string full = joinName(folder, name, extension);
    if (duration < 0) duration = 0;
    if (!mayAdd(full)) return;
    appendRow(folder.c_str(), name.c_str(), extension.c_str(), duration, true);
    mediaHost().postRedrawStatus();
}

// Add path with the file's tags already read (probed), or read here.
void addPathWith(const std::u16string& folder, const std::u16string& name, const std::u16string& extension,
                 TrackInfo* probed, bool probeOk) {
    std::u16string full = joinName(folder, name, extension);
    std::int32_t duration = 0;
    if (!probed && pathKind(full) == PathKind::Missing) {
        std::u16string parent = full.substr(0, full.rfind(u'/'));
        if (!parent.empty() && pathKind(parent) == PathKind::File) {
            // A cue track's virtual path: the parent is the sheet or the file that embeds it.
            if (cueHooks.virtualTrackDuration) {
                cueHooks.virtualTrackDuration(parent, full.substr(parent.size() + 1), duration);
            }
            appendProbed(folder, name, extension, duration);
            return;
        }
    }
    if (isCueExtension(extension)) {
        if (cueHooks.addSheetFile) cueHooks.addSheetFile(full);
        return;
    }
    TrackInfo own;
    TrackInfo& record = probed ? *probed : own;
    bool opened = probed ? probeOk : fastProbe(full.c_str(), record);
    if (opened) {
        if (record.sheetText && cueHooks.addEmbeddedSheet && cueHooks.addEmbeddedSheet(full, record)) return;
        duration = record.length;
    }
    appendProbed(folder, name, extension, duration);
}

struct Probe {
    TrackInfo record;
    bool opened = false;
};

// Reads the files' tags and lengths, on several threads for a big folder.
void probeAll(const std::u16string& folder, const std::vector<std::u16string>& files,
              std::unique_ptr<Probe[]>& probes) {
    probes = std::make_unique<Probe[]>(files.size());
    auto work = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < files.size() && listBusy().load(); i += step) {
            std::u16string full = folder + files[i];
            probes[i].opened = fastProbe(full.c_str(), probes[i].record);
        }
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    if (files.size() < ParallelFromFiles || threads == 1) {
        work(0, 1);
        return;
    }
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t, threads);
    work(0, threads);
    for (std::thread& helper : helpers) helper.join();
}

// Escape, or an ending signal: a walk on the GUI thread (a hand-over at
// start-up, a drop) keeps the loop from running the session's ending until
// it stops.
void checkEscape() {
    if (currentEvents->escapeHeld() || sessionEndNoted()) listBusy() = false;
}

// The rows after the focused row, kept aside while an add runs.
struct SavedRow {
    std::int32_t icon;
    std::u16string folder;
    std::u16string name;
    std::u16string extension;
    std::int32_t order;
    COLORREF colour;
    std::int32_t duration;
};

std::int32_t value(const ListGrid& grid, int column, int row) {
    const ListCell* cell = grid.cell(column, row);
    return cell ? cell->value : 0;
}

std::u16string text(const ListGrid& grid, int column, int row) {
    const char16_t* t = grid.cellText(column, row);
    return t ? std::u16string(t) : std::u16string();
}

// Deletes the rows from `first` on, leaving the totals alone.
void cutRowsFrom(ListGrid& grid, int first) {
    if (first >= grid.rowCount) return;
    for (int r = 0; r < grid.rowCount; ++r) grid.rows[r].selected = r >= first ? 1 : 0;
    int focus = grid.focusRow;
    grid.deleteSelectedRows(true, false);
    grid.focusRow = std::min(focus, std::max(0, grid.rowCount - 1));
}

std::vector<SavedRow> saveTail(ListGrid& grid, int focus) {
    std::vector<SavedRow> tail;
    for (int r = focus + 1; r < grid.rowCount; ++r) {
        tail.push_back({value(grid, PlayListIcon, r), text(grid, PlayListFolder, r),
                        text(grid, PlayListName, r), text(grid, PlayListExtension, r),
                        value(grid, PlayListOrder, r), grid.rows[r].colour,
                        value(grid, PlayListDuration, r)});
    }
    cutRowsFrom(grid, focus + 1);
    return tail;
}

void restoreTail(ListGrid& grid, const std::vector<SavedRow>& tail) {
    for (const SavedRow& row : tail) {
        if (!grid.addRow()) break;
        grid.setCellValue(PlayListIcon, row.icon);
        grid.setCellText(PlayListFolder, -1, row.folder.c_str(), -1);
        grid.setCellText(PlayListName, -1, row.name.c_str(), -1);
        grid.setCellText(PlayListExtension, -1, row.extension.c_str(), -1);
        grid.setCellValue(PlayListOrder, row.order);
        grid.setCellValue(PlayListDuration, row.duration);
        grid.setRowColour(-1, row.colour);
    }
}

// Takes out a row this run added, with its share of the totals. A row that
// became the current one (it is the file now playing) gives the place back:
// its number is the last one given, and the track is again one from outside
// the list.
void dropAddedRow(ListGrid& grid, int row, std::int32_t nowPlayingBefore) {
    PlayOrderState& state = playOrderState();
    const auto duration = static_cast<std::uint64_t>(std::max(0, value(grid, PlayListDuration, row)));
    state.totalDuration -= std::min(state.totalDuration, duration);
    if (value(grid, PlayListOrder, row) != -1) {
        state.playedDuration -= std::min(state.playedDuration, duration);
        if (state.playedCount > 0) --state.playedCount;
        if (state.nowPlaying == row) {
            state.nowPlaying = nowPlayingBefore;
            state.fromPlayList = false;
        }
    }
    int focus = grid.focusRow;
    for (int i = 0; i < grid.rowCount; ++i) grid.rows[i].selected = i == row ? 1 : 0;
    grid.deleteSelectedRows(true, false);
    grid.focusRow = std::min(focus, std::max(0, grid.rowCount - 1));
    playOrderChanged();
}

struct SelectedEntry {
    bool folder;
    std::u16string folderPath;  // the entry's folder, ending in '/'
    std::u16string fileName;    // name with extension
};

// The entries an add takes, by the selection rules of the file browser.
std::vector<SelectedEntry> selectedEntries(const AddSource& source) {
    ListGrid& grid = *source.grid;
    std::vector<SelectedEntry> entries;
    if (grid.rowCount == 0) return entries;
    bool hasUp = source.fileBrowser && grid.rowCount > 0 && text(grid, FileNameColumn, 0) == u"..";
    auto selected = [&](int r) { return grid.rows[r].selected != 0; };
    int count = 0;
    for (int r = 0; r < grid.rowCount; ++r) count += selected(r) ? 1 : 0;
    std::vector<bool> take(static_cast<std::size_t>(grid.rowCount), false);
    if (count == 0) {
        take[static_cast<std::size_t>(std::clamp(grid.focusRow, 0, grid.rowCount - 1))] = true;
    } else {
        for (int r = 0; r < grid.rowCount; ++r) take[static_cast<std::size_t>(r)] = selected(r);
    }
    if (hasUp) {
        bool onlyUp = take[0] && std::count(take.begin(), take.end(), true) == 1;
        if (onlyUp && grid.focusRow == 0) {
            std::fill(take.begin(), take.end(), true);  // the whole folder
        }
        take[0] = false;
    }
    for (int r = 0; r < grid.rowCount; ++r) {
        if (!take[static_cast<std::size_t>(r)]) continue;
        if (source.fileBrowser) {
            bool isFolder = text(grid, FileTypeColumn, r) == FolderTypeText;
            entries.push_back({isFolder, source.folder, text(grid, FileNameColumn, r)});
        } else if (source.dropList) {
            const ListCell* name = grid.cell(DropNameColumn, r);
            entries.push_back({name && name->group == CellGroupFirst, text(grid, DropFolderColumn, r),
                               text(grid, DropNameColumn, r)});
        } else {
            std::u16string name = text(grid, PlayListName, r);
            std::u16string extension = text(grid, PlayListExtension, r);
            entries.push_back(
                {false, text(grid, PlayListFolder, r), extension.empty() ? name : name + u"." + extension});
        }
    }
    return entries;
}

void addEntry(const SelectedEntry& entry, ListGrid& playList) {
    if (entry.folder) {
        std::u16string folder = entry.folderPath + entry.fileName + u"/";
        COLORREF top = playList.bodyTop;
        COLORREF bottom = playList.bodyBottom;
        COLORREF busy = appState().Theme < FirstNewTheme ? BusyColourOldThemes : BusyColour;
        playList.bodyTop = busy;
        playList.bodyBottom = busy;
        filesSinceRefresh = 0;
        scanFolder(folder, 0);
        playList.bodyTop = top;
        playList.bodyBottom = bottom;
        return;
    }
    std::u16string fileName = entry.fileName;
    // A cue sheet merged with its audio file in the browser: "Album.flac | cue".
    constexpr std::u16string_view MergedSuffix = u"| cue";
    if (fileName.size() > MergedSuffix.size() && fileName.ends_with(MergedSuffix)) {
        const std::u16string sheet = mergedEntrySheet(entry.folderPath + fileName);
        fileName = sheet.substr(sheet.rfind(u'/') + 1);
    }
    std::u16string name;
    std::u16string extension;
    splitName(fileName, name, extension);
    if (isMediaExtension(extension) || isCueExtension(extension)) addPath(entry.folderPath, name, extension);
}


// False when the folder was visited before in this walk or cannot be read.
bool firstVisit(const std::u16string& folder, VisitedFolders& visited) {
    struct stat info {};
    if (::stat(utf16ToPath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return visited.emplace(info.st_dev, info.st_ino).second;
}

// The folder's entries without "." and "..", in natural name order. Linux
// lists a folder in the order its file system keeps (hash order on most),
// where people expect an album's tracks in name order; an exact tie falls
// back to the bytes so the order never depends on the listing.
bool sortedEntries(const std::u16string& folder, std::vector<FolderEntry>& entries) {
    DirectoryListing listing;
    if (!listing.open(folder)) return false;
    FolderEntry entry;
    while (listBusy().load() && listing.next(entry)) {
        if (entry.name == u"." || entry.name == u"..") continue;
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int order = naturalCompare(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return true;
}

// Adds the files of one folder in batches: each batch is probed (on several
// threads when large) and its rows go in before the next batch is probed,
// so Escape keeps everything up to the batch it came in.
void addFiles(const std::u16string& folder, const std::vector<std::u16string>& files) {
    for (std::size_t first = 0; first < files.size() && listBusy().load(); first += FilesPerRefresh) {
        const std::size_t end = std::min(files.size(), first + FilesPerRefresh);
        std::vector<std::u16string> audio;
        for (std::size_t i = first; i < end; ++i) {
            if (!isCueExtension(extensionOf(files[i]))) audio.push_back(files[i]);
        }
        std::unique_ptr<Probe[]> probes;
        probeAll(folder, audio, probes);
        std::size_t next = 0;
        for (std::size_t i = first; i < end; ++i) {
            checkEscape();
            if (!listBusy().load()) return;
            std::u16string name;
            std::u16string extension;
            splitName(files[i], name, extension);
            if (isCueExtension(extension)) {
                addPathWith(folder, name, extension, nullptr, false);
            } else {
                Probe& probe = probes[next++];
                addPathWith(folder, name, extension, &probe.record, probe.opened);
            }
            if (++filesSinceRefresh >= FilesPerRefresh) {
                filesSinceRefresh = 0;
                currentEvents->scanProgress();
                mediaHost().postRedrawPlayList();
            }
        }
    }
}

// Subfolders first (each walked whole before the next), then the media
// files and cue sheets of the folder itself. Stops when the busy flag is
// cleared.
void scanTree(const std::u16string& folder, int depth, VisitedFolders& visited) {
    checkEscape();
    if (!listBusy().load() || !firstVisit(folder, visited)) return;
    std::vector<FolderEntry> entries;
    if (!sortedEntries(folder, entries)) return;  // a folder that cannot be listed is skipped
    for (const FolderEntry& entry : entries) {
        if (!listBusy().load()) return;
        if (entry.directory) scanTree(folder + entry.name + u"/", depth + 1, visited);
    }
    std::vector<std::u16string> files;
    for (const FolderEntry& entry : entries) {
        if (entry.directory || entry.name.find(u'.') == std::u16string::npos) continue;
        const std::u16string extension = extensionOf(entry.name);
        if (isMediaExtension(extension) || isCueExtension(extension)) files.push_back(entry.name);
    }
    addFiles(folder, files);
}

}  // namespace

void setScanEvents(ScanEvents* events) {
    currentEvents = events ? events : &silentEvents;
}

ScanEvents& scanEvents() {
    return *currentEvents;
}

void setCueHooks(const CueHooks& hooks) {
    cueHooks = hooks;
}

void addPath(const std::u16string& folder, const std::u16string& name, const std::u16string& extension) {
    addPathWith(folder, name, extension, nullptr, false);
}

void rememberAdded(const std::u16string& path) {
    if (!addedPaths) return;
    addedPaths->folder = folderOf(path);
    addedPaths->paths.push_back(path);
    ListGrid* grid = mediaHost().playList();
    if (!grid) return;
    // An audio file added by this run just before its sheet gives way to the
    // sheet's tracks.
    for (int r = grid->rowCount - 1; r >= addedPaths->firstRow; --r) {
        std::u16string folder = text(*grid, PlayListFolder, r);
        if (!equalIgnoringCase(folder, addedPaths->folder)) break;
        if (equalIgnoringCase(rowPath(r), path)) dropAddedRow(*grid, r, addedPaths->nowPlayingBefore);
    }
}

bool mayAdd(const std::u16string& path) {
    if (!addedPaths || addedPaths->paths.empty()) return true;
    const std::u16string& folder = addedPaths->folder;
    auto shorter = static_cast<std::int32_t>(std::min(folder.size(), path.size()));
    if (comparePrefix(path.c_str(), folder.c_str(), shorter) != 0 || path.size() < folder.size() ||
        path.find(u'/', folder.size()) != std::u16string::npos) {
        addedPaths->paths.clear();
        addedPaths->folder.clear();
        return true;
    }
    for (const std::u16string& added : addedPaths->paths) {
        if (equalIgnoringCase(added, path)) return false;
    }
    return true;
}

void scanFolder(const std::u16string& folder, int depth) {
    if (visitedFolders) {
        scanTree(folder, depth, *visitedFolders);
        return;
    }
    VisitedFolders visited;
    scanTree(folder, depth, visited);
}

int addSelection(const AddSource& source) {
    ListGrid* playList = mediaHost().playList();
    if (!source.grid || !playList) {
        listBusy() = false;
        return 0;
    }
    AddedPaths set;
    addedPaths = &set;
    VisitedFolders visited;
    visitedFolders = &visited;
    listBusy() = true;
    std::vector<SelectedEntry> entries = selectedEntries(source);

    int focus = playList->rowCount == 0 ? -1 : std::clamp(playList->focusRow, 0, playList->rowCount - 1);
    std::vector<SavedRow> tail = saveTail(*playList, focus);
    const int before = playList->rowCount;
    PlayOrderState& state = playOrderState();
    const std::int32_t playingBefore = state.nowPlaying;
    set.firstRow = before;
    set.nowPlayingBefore = playingBefore;
    const bool playingInTail =
        playingBefore > focus && playingBefore - focus - 1 < static_cast<int>(tail.size());
    for (const SelectedEntry& entry : entries) {
        if (!listBusy().load()) break;
        addEntry(entry, *playList);
    }
    const int added = playList->rowCount - before;
    // The now-playing row moves with the tail, unless an added row took over.
    if (playingInTail && state.nowPlaying == playingBefore) state.nowPlaying += added;
    restoreTail(*playList, tail);
    playOrderChanged();
    for (int r = 0; r < source.grid->rowCount; ++r) source.grid->rows[r].selected = 0;
    for (int r = 0; r < playList->rowCount; ++r) playList->rows[r].selected = 0;
    addedPaths = nullptr;
    visitedFolders = nullptr;
    currentEvents->scanFinished(added > 0 ? before + added - 1 : -1);
    mediaHost().postRedrawPlayList();
    mediaHost().postRedrawStatus();
    listBusy() = false;
    return added;
}

bool startAddSelection(const AddSource& source) {
    std::lock_guard lock(workerLock);
    if (listBusy().exchange(true)) return false;       // a run is going on
    if (worker && worker->joinable()) worker->join();  // the previous run has ended; reap it
    if (!worker) worker = new std::thread;
    // The worker must not measure texts: measuring uses the GUI thread's
    // drawing objects. The rows it adds are measured once the run is over.
    if (ListGrid* playList = mediaHost().playList()) playList->beginWorkerFill();
    *worker = std::thread([source] {
        // Named for debuggers and process listings; the probing threads it
        // starts take the name too.
        pthread_setname_np(pthread_self(), "folder add");
        addSelection(source);
    });
    return true;
}

void waitForAddSelection() {
    std::lock_guard lock(workerLock);
    if (worker && worker->joinable()) worker->join();
}
