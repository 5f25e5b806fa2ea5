// The player's start-up in its fixed order, the message loop, and the
// ending. Each step finishes before the next begins; the comments name what
// a step prepares for the ones after it.
#include "app/player.h"

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/desktop_presence.h"
#include "app/drop_files.h"
#include "app/hand_over.h"
#include "app/instance.h"
#include "app/main_procedure.h"
#include "app/main_procedure_internal.h"
#include "app/mpris.h"
#include "app/options.h"
#include "app/player_options.h"
#include "app/stream_watch.h"
#include "audio/engine.h"
#include "audio/stream_information.h"
#include "core/app_state.h"
#include "core/settings_store.h"
#include "desktop/osd.h"
#include "desktop/tray_icons.h"
#include "gui/bitmap_strip.h"
#include "gui/themes.h"
#include "media/cue_scan_hooks.h"
#include "media/cue_sheet.h"
#include "media/folder_scan.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "media/play_statistics.h"
#include "media/shell_integration.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/instance_channel.h"
#include "platform/message_queue.h"
#include "platform/mime_database.h"
#include "platform/process_tools.h"
#include "platform/program_directory.h"
#include "platform/registry.h"
#include "platform/session_end.h"
#include "platform/system_mixer.h"
#include "platform/text_drawing.h"
#include "platform/window_system.h"
#include "settings/settings_dialog.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"
#include "tools/window_tools.h"
#include "ui/main_window.h"
#include "ui/main_window_hosts.h"
#include "ui/output_devices.h"
#include "ui/seek_bar.h"

namespace {

constexpr unsigned TransportGlyphsResource = 112;
constexpr int TransportGlyphWidth = 15;

struct PlayerRun {
    bool noSound = false;
    bool ending = false;  // the ending has run (WM_CLOSE and WM_DESTROY both ask for it)
    // Settings, play list and statistics have been read. A box shown during
    // the start (no audio device) runs a loop in which the session may end;
    // the files are then left as they are, not replaced by the defaults.
    bool filesLoaded = false;
    bool finishAfterFirstPaint = false;  // finishStart waits for the window's first paint
    BitmapStrip transportGlyphs;
};

PlayerRun& run() {
    static PlayerRun state;
    return state;
}

// A save that was killed half-way leaves its temporary file beside the file
// it was replacing; the file itself is whole, old or new.
void removeAbandonedSaves() {
    for (const char16_t* name : {u"Settings.ini", u"Settings.ini.bak", u"PlayList.dcp", u"Scrobbler.dcp"})
        removeAbandonedReplacements(utf16ToPath(settingsDirectory() + name));
    // The file associations and the desktop's list of default applications.
    removeAbandonedReplacements(registryFilePath());
    if (const std::string config = userConfigFolder(); !config.empty())
        removeAbandonedReplacements(config + "/mimeapps.list");
}

// The theme is needed before the lists get their colours; only that one key
// is read ahead of the rest of the options.
void readThemeAhead() {
    SettingsStore store;
    std::uint32_t theme = 0;
    if (store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ) && store.read32(u"Theme", theme))
        appState().Theme = theme;
    store.close();
    store.freeEntries();
}

void loadTransportGlyphs() {
    MainWindow& m = mainWindow();
    HDC dc = GetDC(m.window.hwnd);
    loadStrip(run().transportGlyphs, TransportGlyphsResource, TransportGlyphWidth, dc);
    ReleaseDC(m.window.hwnd, dc);
    if (run().transportGlyphs.memoryDC) attachTransportGlyphs(&run().transportGlyphs);
}

void showAtStart() {
    const AppState& state = appState();
    const HWND hwnd = mainWindow().window.hwnd;
    if (state.isVisible) {
        ShowWindow(hwnd, state.isMaximized && !state.isSmall ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    } else {
        SendMessageW(hwnd, WM_SIZE, 0, 0);  // laid out while hidden
    }
}

// The desktop's entries for the player are refreshed while the options load.
void installShellEntries() {
    MainWindowHooks hooks = mainWindowHooks();
    hooks.writeShellEntries = refreshAssociations;
    setMainWindowHooks(hooks);
}

void commitPendingStatistics() {
    StatLog& log = statLog();
    if (!log.current) return;
    closeInterval(log);
    endTrack(log);
}

// The window tools of the hotkeys reach the main window, the settings dialog
// and the on-top state through the player.
void installWindowTools() {
    WindowToolHooks hooks;
    hooks.mainWindow = [] { return mainWindow().window.hwnd; };
    hooks.settingsWindow = [] {
        const ProcedureHooks& procedure = procedureHooks();
        return procedure.settingsWindow ? procedure.settingsWindow() : HWND{0};
    };
    hooks.applyOnTop = setTopmost;
    setWindowToolHooks(std::move(hooks));
}

// F9, the menu command and the settings button open and close the settings
// dialog; the dialog reaches the main window's on-top state through its hooks.
void installSettingsDialog() {
    ProcedureHooks& procedure = procedureHooks();
    procedure.openSettings = openSettingsDialog;
    procedure.settingsWindow = settingsWindowHandle;
    SettingsDialogHooks dialog = settingsDialogHooks();
    dialog.setTopmost = setTopmost;
    dialog.drawOsd = drawOsd;
    dialog.setOsdShown = setOsdShown;
    // The tray list holds the CPU icon first and the language icon second.
    auto trayListIcon = [](TrayIconChoice choice) { return trayIcon(choice == TrayIconChoice::Cpu ? 0 : 1); };
    dialog.updateTrayIcon = [trayListIcon](TrayIconChoice choice, bool force) {
        if (TrayIcon* icon = trayListIcon(choice)) icon->update(force);
    };
    dialog.removeTrayIcon = [trayListIcon](TrayIconChoice choice) {
        if (TrayIcon* icon = trayListIcon(choice)) icon->remove();
    };
    dialog.toggleFolderVerb = [](int verb) { toggleFolderVerb(verb); };
    dialog.setAssociations = setAssociations;
    dialog.fillDeviceLists = [](ListGrid* devices, ListGrid* capabilities) {
        if (devices && capabilities) fillDeviceLists(*devices, *capabilities);
    };
    setSettingsDialogHooks(std::move(dialog));
}

// The start's last steps: the hotkeys, launchers and layout switcher take
// their keys, and the settings as loaded are saved.
void finishStart() {
    registerHotkeys(mainWindow().window.hwnd);
    registerLaunchers(mainWindow().window.hwnd);
    installSwitcher();
    saveSettings(&playerOptions());
}

}  // namespace

int runPlayer(const CommandLine& commandLine, const std::u16string& title) {
    // Without an X server there is nothing to show: a player that went on
    // would run unseen and take every later start's hand-over. Asked before
    // anything starts: an output opened ahead runs a mixer thread that an
    // early return would leave behind at exit.
    if (!openWindowSystem()) {
        const std::string display = windowSystemName();
        if (display.empty()) {
            std::fputs("quelmor: cannot open a display: DISPLAY is not set\n", stderr);
        } else {
            std::fprintf(stderr, "quelmor: cannot open display \"%s\"\n", display.c_str());
        }
        return 1;
    }
    PlayerRun& state = run();
    state = PlayerRun{};
    state.noSound = commandLine.noSound;
    removeAbandonedSaves();
    // Asked for as designed; without the privilege to raise its priority the
    // player runs at the normal one.
    setpriority(PRIO_PROCESS, 0, -2);
    // The font configuration loads and the output opens while the window is
    // made.
    loadFontConfigurationAhead();
    if (!state.noSound) openOutputAhead();

    readThemeAhead();
    if (!createMainWindow(mainWindowProcedure, playerWindowEvents(), title.c_str())) return 0;
    // From here a second start finds this player; its request waits in the
    // queue until the loop runs.
    listenForInstances(title.c_str(), mainWindow().window.hwnd);
    loadTransportGlyphs();
    acceptDroppedFiles();
    installMainWindowHosts();
    installWaveformHooks();
    installShellEntries();
    installStreamWatch();
    // From here a signal or the loss of the display runs the ending.
    setSessionEndHandler(endPlayer);
    installCueTrackOpener();
    installCueScanHooks();
    setDefaultHotkeys();
    setDefaultSwitcher();
    installWindowTools();
    installSettingsDialog();
    installDesktopPresence(mainWindow().window.hwnd);
    refreshTrackInfo(audioEngine());
    refreshTimeDisplay(false, false);

    if (!state.noSound) startEngine(audioEngine());
    // The session may have ended while a box of the start was shown: what is
    // left of the start is not done, and the loop below ends at once.
    if (!state.ending) {
        installSystemVolume();
        loadStatistics(statLog());
        loadSettings(!commandLine.hasPath, commandLine.forceStart, &playerOptions());
        applyTrayIconSettings();
        state.filesLoaded = true;
    }
    if (!state.ending) {
        drawSeekBar(true);
        if (commandLine.hasPath) processHandOver(commandLine.record);
        for (const HandOverRecord& later : commandLine.laterAdds) processHandOver(later);
        showAtStart();
        // What the first picture does not need waits for it: the keys to grab
        // (a round trip to the server each) and the start's save (which
        // compares the list just read with its file, a while for a long list).
        if (IsWindowVisible(mainWindow().window.hwnd)) {
            state.finishAfterFirstPaint = true;
        } else {
            finishStart();
        }
        startMediaPlayerRemote();
    }

    MSG message;
    while (GetMessageW(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (state.finishAfterFirstPaint && message.message == WM_PAINT && message.hwnd == mainWindow().window.hwnd) {
            state.finishAfterFirstPaint = false;
            finishStart();
        }
    }
    stopListeningForInstances();
    resumeStoppedProcesses();
    closeSettingsDialog();
    systemMixerClose();
    releaseMouseLock();
    stopMediaPlayerRemote();
    removeMainWindowHosts();
    removeDesktopPresence();
    attachTransportGlyphs(nullptr);
    releaseStrip(state.transportGlyphs);
    return 0;
}

void endPlayer() {
    PlayerRun& state = run();
    if (state.ending) return;
    state.ending = true;
    // However the player ends, no program stays stopped by it.
    resumeStoppedProcesses();
    // A folder add still running stops at its next check; the play list is
    // saved once its rows are whole.
    listBusy() = false;
    waitForAddSelection();
    // A start that never finished has nothing grabbed; its save is this one.
    state.finishAfterFirstPaint = false;
    if (state.filesLoaded) {
        saveSettings(&playerOptions());
        commitPendingStatistics();
    }
    // A stream still connecting gives up; its thread has ended after this.
    removeStreamWatch();
    stopPlayback(false, true);
    refreshTimeDisplay(false, true);
    updatePlayButton();
    if (state.filesLoaded) saveStatistics(statLog());
    endWaveform();
    stopEngine();
    unregisterHotkeys(mainWindow().window.hwnd);
    unregisterLaunchers(mainWindow().window.hwnd);
    removeSwitcher();
    stopListeningForInstances();
    stopMediaPlayerRemote();
    PostQuitMessage(0);
}

void saveSessionFiles() {
    if (!run().filesLoaded) return;
    saveSettings(&playerOptions());
    saveStatistics(statLog());
}
