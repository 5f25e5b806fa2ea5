#include "app/player_options.h"

#include <algorithm>
#include <string_view>

#include "app/option_limits.h"
#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "core/file_categories.h"
#include "core/text_case.h"
#include "gui/scroll_bar.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "media/play_list_file.h"
#include "media/play_statistics.h"
#include "platform/message_queue.h"
#include "platform/user_folders.h"
#include "platform/window_system.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"
#include "ui/seek_bar.h"

namespace {

constexpr int EnlargedDurationWidth = 42;

RECT workArea() {
    RECT area{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

RECT liveRect(const MainWindow& m) {
    RECT rect{m.window.x, m.window.y, m.window.x + m.window.width, m.window.y + m.window.height};
    if (m.window.hwnd) GetWindowRect(m.window.hwnd, &rect);
    return rect;
}

bool hasSize(const RECT& rect) {
    return rect.right > rect.left && rect.bottom > rect.top;
}

void placeWindow(MainWindow& m, const RECT& rect) {
    if (!m.window.hwnd) return;
    MoveWindow(m.window.hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    syncBounds(m.window);
    SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
}

bool isAddress(std::u16string_view path) {
    return path.size() >= 4 && compareIgnoringCase(std::u16string(path.substr(0, 4)).c_str(), u"http") == 0;
}

int clampRow(std::int64_t row, int rowCount) {
    return static_cast<int>(std::clamp<std::int64_t>(row, 0, std::max(rowCount - 1, 0)));
}

std::u16string asFolder(std::u16string path) {
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    return path;
}

// A first start has no folder of its own yet. The file system's root is no
// place to begin a music library here: the user's music folder is, as the
// settings name it or as the desktop does, else the home folder.
void showFirstFolder(const AppState& state) {
    for (const std::u16string& folder :
         {std::u16string(state.MusicFolder.view()), userMusicFolder(), homeFolder()}) {
        if (!folder.empty() && showFolder(asFolder(folder))) return;
    }
    showFolder(u"/");
}

// The FileList goes to the stored folder (the root when it cannot be shown)
// with its focus and scroll position.
void restoreFileList(MainWindow& m, const AppState& state, bool sectionFound) {
    const std::u16string path(state.Path.view());
    if (path.empty()) {
        showFirstFolder(state);
    } else if (!showFolder(path)) {
        showFolder(u"/");
    }
    ListGrid* list = m.fileList;
    if (!sectionFound || !list || list->rowCount == 0) return;
    const int focus = clampRow(state.FilesSelected, list->rowCount);
    list->focusRow = focus;
    if (list->vScroll) list->vScroll->setPosition(focus);
    list->topRow = clampRow(state.FilesTop, list->rowCount);
}

void restorePlayList(MainWindow& m, AppState& state, bool sectionFound) {
    ListGrid* list = m.playListGrid;
    if (!list) return;
    if (loadPlayList(playOrderState())) {
        if (!sectionFound) return;
        list->focusRow = clampRow(state.PlayListSelected, list->rowCount);
        if (state.PlayListTop >= 0 && state.PlayListTop < list->rowCount) list->topRow = state.PlayListTop;
        return;
    }
    list->topRow = 0;
    list->clearRows(false);
    playOrderState() = PlayOrderState{};
    playOrderChanged();
    state.NowPlaying = 0;
    totalsChanged();
    refreshTimeDisplay(false, true);
}

// The stored now-playing row gets the now-playing colour and marker without
// being played.
void markNowPlayingRow(ListGrid& list, int row) {
    FileCategoryTable& table = fileCategories();
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    const FileCategory* playing = table.at(CategoryNowPlaying);
    if (playing) {
        list.rows[row].colour = playing->colour;
        list.rows[row].cells[PlayListIcon].value = playing->icon;
    }
    // The next played row restyles the list from scratch.
    playOrderChanged();
}

// The last track opened where it was left, not started.
void resumeLastTrack(MainWindow& m, AppState& state, bool smallRead) {
    const std::u16string path(state.lastPlayedFile.view());
    if (!state.isRememberPosInTrack || state.lastPlayedPos == -1 || path.empty() || isAddress(path)) {
        // Nothing is resumed: the flag stays as it was read until a track
        // plays, and is saved back unchanged.
        playOrderState().fromPlayList = state.lastPlayedFromPL;
        return;
    }
    const std::uint32_t osdView = state.OSDView;
    state.OSDView = 2;

    PlayOrderState& order = playOrderState();
    ListGrid* list = m.playListGrid;
    if (state.lastPlayedFromPL && list && state.NowPlaying < static_cast<std::uint32_t>(list->rowCount)) {
        const int row = static_cast<int>(state.NowPlaying);
        markNowPlayingRow(*list, row);
        order.nowPlaying = row;
        order.fromPlayList = true;
    } else {
        order.fromPlayList = false;
        state.lastPlayedFromPL = false;
    }

    state.isSmall = smallRead;
    if (m.seekBar) mainWindowEvents().resizeWaveform(m.seekBar->width - 2, m.seekBar->height - 2);
    StatLog& log = statLog();
    closeInterval(log);
    endTrack(log);

    AudioEngine& engine = audioEngine();
    const bool quiet = engine.quietOpen.exchange(true);
    setNowPlayingPath(path.c_str());
    const bool opened = playNowPlaying(true);
    engine.quietOpen = quiet;
    updatePlayButton();
    if (opened) {
        seekTo(state.lastPlayedPos);
        // Shown at once: a save before the first tick keeps the position.
        m.moveSeekBar(positionMs());
        m.repaintSeekBar();
    }
    refreshTimeDisplay(false, true);
    state.isSmall = false;
    state.OSDView = osdView;
}

void applySectionLooks(MainWindow& m, AppState& state) {
    if (m.caption) m.caption->maximized = state.isMaximized;
    seekBarLookChanged();
    if (m.visualiser) m.visualiser->toggleState = state.SpectrumType != 0 ? 1 : 2;
    showIconColumns(state.isShowIcons);
    if (m.shuffle) m.shuffle->toggleState = state.isShuffle ? ToggleOn : ToggleOff;
    if (m.loop) m.loop->toggleState = state.isLoop ? ToggleOn : ToggleOff;
    setFocus(state.Focus, m.window, false);
    state.seekHeight = state.isMaximized ? state.pSeekHeightMaximized : state.pSeekHeight;
    // The layout gives the track information list the visualiser's room and
    // hides the engine load label from these flags.
    if (m.visualiser && !state.isSpectrum) m.visualiser->visible = false;
    if (m.engineLoad) m.engineLoad->visible = state.isCPUUsage;
    if (state.OSDView == 0 && mainWindowHooks().showOsd) mainWindowHooks().showOsd();
    if (state.isEnlargeFont && m.fileList && m.playListGrid) {
        for (ListGrid* list : {m.fileList, m.playListGrid}) {
            createFont(list->font, u"Arial", 16, 400, 204);
            list->font.height = 17;
        }
        if (m.playListGrid->columnCount > PlayListDuration)
            m.playListGrid->columns[PlayListDuration].width = EnlargedDurationWidth;
    }
    // At every start, not only a forced one: a program that was moved must not
    // leave the desktop's commands pointing at its old place. Entries that
    // are already right are not rewritten.
    if (state.isSIWithAudioFiles && mainWindowHooks().writeShellEntries)
        mainWindowHooks().writeShellEntries();
}

}  // namespace

PlayerOptions& playerOptions() {
    static PlayerOptions options;
    return options;
}

void PlayerOptions::refreshStateForSave(AppState& state) {
    MainWindow& m = mainWindow();
    if (m.window.hwnd) {
        // The four keys always describe the normal window.
        const RECT live = liveRect(m);
        const RECT& normal = state.normalRect;
        const bool normalKnown = hasSize(normal);
        if (!(state.isMaximized && !state.isSmall)) {
            state.xPos = live.left;
            state.yPos = live.top;
        } else if (normalKnown) {
            state.xPos = normal.left;
            state.yPos = normal.top;
        }
        if (!state.isSmall && !state.isMaximized) {
            state.Width = live.right - live.left;
            state.Height = live.bottom - live.top;
        } else if (normalKnown) {
            state.Width = normal.right - normal.left;
            state.Height = normal.bottom - normal.top;
        }
    }
    // The graphical bar's own height, not the 18 pixels it has in small mode.
    if (state.isSeekGraphical)
        (state.isMaximized ? state.pSeekHeightMaximized : state.pSeekHeight) = state.seekHeight;
    // The folder the FileList shows, as its path text has it.
    state.Path.assign(m.browser.path.view());
    if (m.fileList) {
        state.FilesTop = m.fileList->topRow;
        state.FilesSelected = static_cast<std::uint32_t>(std::max(m.fileList->focusRow, 0));
    }
    if (m.playListGrid) {
        state.PlayListTop = m.playListGrid->topRow;
        state.PlayListSelected = static_cast<std::uint32_t>(std::max(m.playListGrid->focusRow, 0));
    }
    const PlayOrderState& order = playOrderState();
    state.NowPlaying = static_cast<std::uint32_t>(std::max(order.nowPlaying, 0));
    state.lastPlayedFromPL = order.fromPlayList;
    if (m.visualiser) state.SpectrumType = m.visualiser->toggleState == 1 ? 1 : 0;
    state.Focus = focusIndex();
    const bool channelOpen = audioEngine().channel.load() != 0 && playbackStatus() != 2;
    state.lastPlayedPos = channelOpen && m.seekBar ? m.seekBar->value : -1;
}

void PlayerOptions::savePlayList() {
    ::savePlayList();
}

int PlayerOptions::focusIndex() const {
    return mainWindow().window.focusIndex;
}

void PlayerOptions::applyLoadedOptions(AppState& state, bool sectionFound, bool smallRead,
                                       bool /*forceStart*/) {
    if (sectionFound) keepLayoutWorkable(state);
    MainWindow& m = mainWindow();
    if (!m.ready) return;
    const RECT built = liveRect(m);
    if (sectionFound) {
        applySectionLooks(m, state);
    } else if (m.window.hwnd) {
        // A first run starts in the middle of the work area.
        const RECT centred =
            startRect(KeepValue, KeepValue, built.right - built.left, built.bottom - built.top, workArea());
        state.normalRect = centred;
        placeWindow(m, centred);
        SendMessageW(m.window.hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    }

    // The FileList's painting is held while it moves.
    const bool filesShown = m.fileList && m.fileList->visible;
    if (m.fileList) m.fileList->visible = false;
    restoreFileList(m, state, sectionFound);
    restorePlayList(m, state, sectionFound);
    resumeLastTrack(m, state, smallRead);
    if (!state.isOnTop && m.window.hwnd) {
        // Dropping the topmost style drops the tool window with it, as the
        // on-top switch does: a window that is not on top has a taskbar button.
        SetWindowLongW(m.window.hwnd, GWL_EXSTYLE, static_cast<LONG>(WS_EX_APPWINDOW));
        SetWindowPos(m.window.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (m.fileList) m.fileList->visible = filesShown;
    m.repaintFileList();

    if (!sectionFound) return;
    // A section without a size keeps the built size; a rectangle from another
    // screen layout comes back onto the work area.
    const bool sized = state.Width > 0 && state.Height > 0;
    const RECT target = startRect(state.xPos, state.yPos, sized ? state.Width : built.right - built.left,
                                  sized ? state.Height : built.bottom - built.top, workArea());
    state.normalRect = target;
    placeWindow(m, target);
    applyPanelChoice(state.LCR);
    if (smallRead) {
        state.isSmall = false;
        toggleSmallMode(ToggleWithoutClick);
    }
}
