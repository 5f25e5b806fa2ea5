#include "ui/main_window_hosts.h"

#include <algorithm>
#include <thread>

#include "audio/audio_engine.h"
#include "audio/engine_events.h"
#include "audio/stream_information.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/panel_commands.h"
#include "media/play_list.h"
#include "media/play_statistics.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "ui/main_window.h"
#include "ui/play_list_grid.h"
#include "ui/time_display.h"

namespace {

MainWindowHooks hooks;
std::thread::id guiThread;
// A file browser refresh asked for while a folder add was reading the
// FileList; done when the run has ended.
bool browserRefreshPending = false;

bool modifierHeld(short (*state)(int)) {
    for (int key : {VK_LWIN, VK_RWIN, VK_CONTROL, VK_SHIFT, VK_MENU}) {
        if (state(key) < 0) return true;
    }
    return false;
}

void refreshBrowserNow() {
    browserRefreshPending = false;
    mainWindow().refreshFileBrowser(true);
}

class Hosts final : public EngineEvents, public TrackInfoList, public ScanEvents, public CueTrackEvents {
public:
    // ---- EngineEvents ------------------------------------------------------
    HWND mainWindow() override { return ::mainWindow().window.hwnd; }
    void refreshTrackInfo() override { ::refreshTrackInfo(audioEngine()); }
    void refreshNowPlaying() override {
        // The now-playing row's colour and marker, and the totals beside it.
        ::mainWindow().repaintPlayList();
        ::refreshTimeDisplay(false, true);
    }
    void selectCurrentFile(const char16_t*) override {
        // The file browser marks the now-playing path (its own category);
        // listing the folder again moves the mark. A folder add reads the
        // FileList, so the listing waits for the run to end.
        if (playListResting()) {
            browserRefreshPending = true;
            return;
        }
        refreshBrowserNow();
    }
    void repaintPlayList() override { ::mainWindow().repaintPlayList(); }
    void setSeekBarLength(int milliseconds) override {
        MainWindow& m = ::mainWindow();
        if (m.seekBar) m.setSeekBar(m.seekBar->value, milliseconds);
    }
    void setSeekBarPosition(int milliseconds) override {
        MainWindow& m = ::mainWindow();
        if (m.seekBar) m.setSeekBar(milliseconds, m.seekBar->maximum);
    }
    void repaintSeekBar() override { ::mainWindow().repaintSeekBar(); }
    void repaintVisualiser() override { ::mainWindow().repaintVisualiser(); }
    void showOsd() override {
        if (hooks.showOsd) hooks.showOsd();
    }
    void startWaveformScan() override {
        if (hooks.startWaveformScan) hooks.startWaveformScan();
    }
    void closeStatisticsEntry() override {
        StatLog& log = statLog();
        closeInterval(log);
        endTrack(log);
    }
    void restartStatisticsClock() override { startInterval(statLog()); }
    void updatePlayPauseButton() override { updatePlayButton(); }

    // ---- TrackInfoView -----------------------------------------------------
    void showTrackRows(const std::array<std::u16string, 6>& rows) override {
        ListGrid* list = ::mainWindow().trackInfo;
        if (!list) return;
        for (int r = 0; r < std::min(list->rowCount, 6); ++r)
            list->setCellText(0, r, rows[static_cast<std::size_t>(r)].c_str(), -1);
    }

    // ---- TrackInfoList -----------------------------------------------------
    void setInfoCell(int row, int column, const std::u16string& text, int room) override {
        ListGrid* list = ::mainWindow().trackInfo;
        if (!list || row < 0 || row >= list->rowCount || column < 0 || column >= list->columnCount) return;
        // A room asks for a buffer the owner may rewrite in place later.
        const int length = room > 0 ? std::max(room, static_cast<int>(text.size())) : -1;
        list->setCellText(column, row, text.c_str(), length);
    }
    void repaintInfoList() override {
        MainWindow& m = ::mainWindow();
        if (m.trackInfo && m.ready) m.trackInfo->redraw();
    }
    int infoTopRow() override {
        ListGrid* list = ::mainWindow().trackInfo;
        return list ? list->topRow : 0;
    }
    int infoRowCount() override {
        ListGrid* list = ::mainWindow().trackInfo;
        return list ? list->rowCount : 0;
    }
    void setInfoTopRow(int row) override {
        ListGrid* list = ::mainWindow().trackInfo;
        if (list) list->topRow = std::clamp(row, 0, std::max(list->rowCount - 1, 0));
    }
    void tagsRead(const TrackInfo& record) override {
        // The statistics know a track by the tags of its whole file.
        beginTrack(statLog(), record);
    }

    // ---- CueTrackEvents ----------------------------------------------------
    void cueTrackOpened(const TrackInfo& tags) override {
        // A cue track is its own entry, known by the sheet's tags and its
        // own length; the interval that follows is its time.
        beginTrack(statLog(), tags);
    }

    // ---- ScanEvents --------------------------------------------------------
    bool escapeHeld() override {
        // The worker never asks the display: the GUI thread clears the busy
        // flag itself when Escape comes in (mainWindowHostsMessage). A run on
        // the GUI thread (a hand-over, a drop) keeps the loop from taking
        // keys, so it looks at the keyboard directly.
        if (std::this_thread::get_id() != guiThread) return false;
        const HWND hwnd = ::mainWindow().window.hwnd;
        return hwnd && GetForegroundWindow() == hwnd && GetAsyncKeyState(VK_ESCAPE) < 0 &&
               !modifierHeld(GetAsyncKeyState);
    }
    void scanProgress() override {
        // The worker posts the PlayList's redraw itself; the list rests until
        // the run ends, so there is nothing to focus yet.
    }
    void scanFinished(int lastAddedRow) override {
        // The worker's last change to the rows is behind it.
        if (std::this_thread::get_id() != guiThread) endPlayListWorker();
        const HWND hwnd = ::mainWindow().window.hwnd;
        if (hwnd) PostMessageW(hwnd, WM_FOLDERADDDONE, 0, lastAddedRow);
    }
};

Hosts hosts;
bool installed = false;
FolderAddStarter previousStarter;

bool startWorker(ListGrid& source, const char16_t* folder) {
    AddSource add;
    add.grid = &source;
    add.fileBrowser = true;
    add.folder = folder ? folder : u"";
    beginPlayListWorker();
    if (startAddSelection(add)) return true;
    endPlayListWorker();
    return false;
}

void folderAddDone(int lastAddedRow) {
    MainWindow& m = mainWindow();
    // Another run may have started since; its own end repaints.
    if (playListResting() || !m.ready) return;
    ListGrid* list = m.playListGrid;
    if (list) list->endWorkerFill();
    if (list && lastAddedRow >= 0 && lastAddedRow < list->rowCount) list->setFocusRow(lastAddedRow);
    if (browserRefreshPending) refreshBrowserNow();
    m.repaintPlayList();
    m.repaintFileList();
    ::refreshTimeDisplay(false, true);
}

}  // namespace

void setMainWindowHooks(const MainWindowHooks& newHooks) {
    hooks = newHooks;
}

const MainWindowHooks& mainWindowHooks() {
    return hooks;
}

void installMainWindowHosts() {
    guiThread = std::this_thread::get_id();
    browserRefreshPending = false;
    setEngineEvents(&hosts);
    setTrackInfoList(&hosts);
    setScanEvents(&hosts);
    setCueTrackEvents(&hosts);
    if (!installed) previousStarter = setFolderAddStarter(startWorker);
    installed = true;
}

void removeMainWindowHosts() {
    if (&engineEvents() == &hosts) setEngineEvents(nullptr);
    if (trackInfoList() == &hosts) setTrackInfoList(nullptr);
    if (&scanEvents() == &hosts) setScanEvents(nullptr);
    setCueTrackEvents(nullptr);
    if (installed) setFolderAddStarter(std::move(previousStarter));
    previousStarter = nullptr;
    installed = false;
}

bool mainWindowHostsMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_FOLDERADDDONE:
            folderAddDone(static_cast<int>(lParam));
            result = 0;
            return true;
        case WM_KEYDOWN:
            // Escape stops a folder add; the run still puts the rows after
            // the focus back and the PlayList rests until it has.
            if (wParam == VK_ESCAPE && listBusy().load() && !modifierHeld(GetKeyState)) listBusy() = false;
            return false;
        default:
            return false;
    }
}

void showIconColumns(bool shown) {
    MainWindow& m = mainWindow();
    for (ListGrid* list : {m.fileList, m.playListGrid}) {
        if (!list || list->columnCount == 0) continue;
        // A hidden number column keeps the icons for when it is shown again.
        list->columns[0].type = shown ? ColumnIcon : ColumnHiddenNumber;
    }
}

// ---- The main window's share of the play statistics (MediaHost) -------------

void MainWindow::closeStatisticsInterval() {
    closeInterval(statLog());
}

void MainWindow::startStatisticsInterval() {
    startInterval(statLog());
}
