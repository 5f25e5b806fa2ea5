// The player's own hotkey numbers: what WM_HOTKEY does for the transport,
// seeking, the player volume, showing the window, closing and the launcher
// entries. The transport buttons and Space send the same numbers.
#include <algorithm>
#include <cstdint>

#include "app/main_procedure_internal.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "media/play_order.h"
#include "platform/message_queue.h"
#include "tools/hotkeys.h"
#include "tools/launchers.h"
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
        playerHotkeyAction(id);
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

void playerHotkeyAction(WPARAM id) {
    MainWindow& m = mainWindow();
    if (id >= LauncherFirstId) {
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
        case 30:
            if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_DESTROY, 0, 0);
            break;
        case 40:
            mainWindowEvents().playPressed(true);
            updatePlayButton();
            break;
        default:
            break;
    }
}
