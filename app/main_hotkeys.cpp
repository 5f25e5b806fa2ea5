// What WM_HOTKEY does for each hotkey number: the transport, seeking, the
// player volume, showing the window, bar and window mode, closing and the
// launcher entries. The transport buttons and Space send the same numbers.
#include <algorithm>
#include <cstdint>

#include "app/main_procedure_internal.h"
#include "audio/playback_channel.h"
#include "audio/system_volume.h"
#include "core/app_state.h"
#include "desktop/osd.h"
#include "media/play_order.h"
#include "platform/message_queue.h"
#include "platform/other_windows.h"
#include "platform/window_system.h"
#include "tools/hotkeys.h"
#include "tools/launchers.h"
#include "tools/window_tools.h"
#include "ui/main_window.h"
#include "ui/play_list_grid.h"

namespace {

// Seeks by a share of the track: back stops at 0, forward at the last
// millisecond.
void seekByPercent(int percent) {
    MainWindow& m = mainWindow();
    if (!m.seekBar) return;
    const std::int64_t position = positionMs();
    const auto length = static_cast<std::uint32_t>(std::max(m.seekBar->maximum, 0));
    const std::int64_t offset =
        static_cast<std::int64_t>(length * static_cast<std::uint32_t>(std::abs(percent)) / 100u);
    std::int64_t target = percent < 0 ? position - offset : position + offset;
    if (target <= 0) target = 0;
    if (percent > 0 && target > static_cast<std::int64_t>(length) - 1)
        target = std::max<std::int64_t>(length - 1, 0);
    seekTo(static_cast<std::int32_t>(target));
    if (m.moveSeekBar(static_cast<std::int32_t>(target))) m.repaintSeekBar();
}

void stepPlayerVolume(int direction) {
    AppState& state = appState();
    setVolume(volumeStep(direction, state.PlayerVolume, 65535));
    volumeTick();
}

// The system volume keys: a step of the master (14 to 17) or wave line (21,
// 22), the balance (18, 19), the mute switches (20, 23). A line whose volume
// cannot be read is left alone.
void systemVolumeAction(WPARAM id) {
    if (id == 18 || id == 19) {
        shiftBalance(id == 18);
    } else if (id == 20 || id == 23) {
        toggleSystemMute(id == 23);
    } else {
        const bool wave = id == 21 || id == 22;
        const std::int32_t current = getSystemVolume(wave);
        if (current < 0) return;
        const int direction = (id == 14 || id == 15 || id == 21) ? 1 : -1;
        setSystemVolume(wave, volumeStep(direction, static_cast<std::uint32_t>(current), 65535));
    }
    if (appState().pVolumeControls != 2) volumeTick();
}

// Bar mode and window mode change places. Entering bar mode gives the
// foreground back to the window that had it before the player, so the bar
// does not take the keyboard from the program being used.
void switchBarMode() {
    MainWindow& m = mainWindow();
    const HWND hwnd = m.window.hwnd;
    if (!hwnd) return;
    if (!appState().isVisible) showMainWindow(false);
    toggleSmallMode(ToggleWithoutClick);
    const HWND previous = rememberedForegroundWindow();
    if (appState().isSmall && previous && previous != hwnd && windowExists(previous)) {
        SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        SetForegroundWindow(previous);
    } else {
        SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        SetForegroundWindow(hwnd);
    }
}

// Previous or next asked for while a folder add writes the PlayList's rows.
WPARAM deferredHotkey = 0;

}  // namespace

void hotkeyAction(WPARAM id) {
    // Previous and next pick a PlayList row (the end of a track asks for
    // next); while a folder add writes the rows they wait for its end.
    if ((id == HotkeyPrevious || id == HotkeyNext) && playListResting()) {
        deferredHotkey = id;
        return;
    }
    ProcedureHooks& hooks = procedureHooks();
    if (hooks.hotkeyAction) {
        hooks.hotkeyAction(id);
    } else {
        runHotkeyAction(id);
    }
}

bool deferredHotkeyWaiting() {
    return deferredHotkey != 0;
}

void runDeferredHotkey() {
    if (!deferredHotkey || playListResting()) return;
    const WPARAM id = deferredHotkey;
    deferredHotkey = 0;
    hotkeyAction(id);
}

void runHotkeyAction(WPARAM id) {
    MainWindow& m = mainWindow();
    if (id >= LauncherFirstId) {
        // A program that cannot be started is silently not started.
        const LauncherEntry* entry = launchers().at(static_cast<std::int32_t>(id - LauncherFirstId));
        if (entry) runCommand(entry->commandLine.c_str());
        return;
    }
    switch (id) {
        case 0:
        case 1:
        case 2:
            playPrevious(id == 2);
            break;
        case 3:
        case 4:
            mainWindowEvents().playPressed(false);
            updatePlayButton();
            break;
        case 5:
        case 6:
            mainWindowEvents().stopPressed();
            refreshTimeDisplay(false, true);
            updatePlayButton();
            break;
        case 7:
        case 8:
        case 9:
            playNext(id == 9);
            break;
        case 10:
        case 11:
            seekByPercent(id == 10 ? -5 : -20);
            break;
        case 12:
        case 13:
            seekByPercent(id == 12 ? 5 : 20);
            break;
        case 24:
        case 25:
            stepPlayerVolume(id == 24 ? 1 : -1);
            break;
        case 26:
            if (appState().isVisible) {
                hideMainWindow(true);
            } else {
                showMainWindow(true);
            }
            break;
        case 27:
            switchBarMode();
            break;
        case 30:
            if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_DESTROY, 0, 0);
            break;
        case 40:
            mainWindowEvents().playPressed(true);
            updatePlayButton();
            break;
        // The system volume: master up and down, wave up and down, balance,
        // mute.
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            systemVolumeAction(id);
            break;
        case 28:
        case 29:
            cycleOsdMode();
            break;
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
            runWindowTool(static_cast<int>(id));
            break;
        case 41:
            // The desktop composition switch does not exist on this system.
            break;
        default:
            break;
    }
}
