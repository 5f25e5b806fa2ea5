// The main window's keys, its pop-up menu and the menu commands, the volume
// steps of the keys and the wheel, and the tray icon notification.
#include <algorithm>
#include <cstdio>

#include "app/main_procedure_internal.h"
#include "audio/audio_engine.h"
#include "audio/engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "media/play_list.h"
#include "media/play_order.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/mouse.h"
#include "platform/popup_menu.h"
#include "platform/process_launch.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "tools/hotkeys.h"
#include "ui/main_window.h"

namespace {

// How many device entries the last showPopupMenu put at the top of the player menu. runMenuCommand
// reads ids 1 to this count as device numbers, and showPopupMenu deletes this many positions
// before it refills them. While it is 0, no id counts as a device.
int deviceEntries = 0;
// The panel split saved by Ctrl+4 for Ctrl+3.
int savedSplit = 0;

// The first pop-up of the main menu, built once and kept: the device entries
// go in at its top each time it is shown.
HMENU playerMenu() {
    // The static lambda runs once. The bar holds the pop-up, and GetSubMenu hands back that
    // pop-up, so every showing reuses the same menu and its check marks must be set again each
    // time.
    static HMENU menu = [] {
        HMENU popup = CreatePopupMenu();
        // The leading separator stays at the top so that devices inserted at positions 0 to n-1
        // sit above the commands.
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup, MF_STRING, CommandShuffle, u"随机播放\tF10");
        AppendMenuW(popup, MF_STRING, CommandLoop, u"单曲循环\tF11");
        AppendMenuW(popup, MF_STRING, CommandLoopPlayList, u"循环播放列表");
        AppendMenuW(popup, MF_STRING, CommandShutdownAfterList, u"列表播放结束后关机");
        AppendMenuW(popup, MF_STRING, CommandRestartPlayList, u"重启播放列表\tF12");
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup, MF_STRING, CommandAudioInformation, u"显示当前音频信息");
        AppendMenuW(popup, MF_STRING, CommandSettings, u"设置\tF9");
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup, MF_STRING, CommandExit, u"退出");
        HMENU bar = CreateMenu();
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu");
        return bar;
    }();
    return GetSubMenu(menu, 0);
}

// The audio library's output devices from 1 on; device 0 (no sound) is not
// offered.
int fillDeviceMenu(HMENU menu) {
    const DWORD current = BASS_GetDevice();
    int count = 0;
    BASS_DEVICEINFO info{};
    // Listing stops at the first number the library rejects. Each item's id is its device number,
    // placed at position n-1, so devices 1, 2 and 3 land at positions 0, 1 and 2 and their
    // WM_COMMAND ids reach the device branch of runMenuCommand.
    for (DWORD n = 1; BASS_GetDeviceInfo(n, &info); ++n) {
        UINT flags = MF_BYPOSITION;
        if (n == current) flags |= MF_CHECKED;
        if (!(info.flags & BASS_DEVICE_ENABLED)) flags |= MF_GRAYED;
        // A disabled device is still listed but grayed. A device with no name gets empty text.
        InsertMenuA(menu, n - 1, flags, n, info.name ? info.name : "");
        ++count;
    }
    return count;
}

// A null button is ignored. The toggle state is set even before the window is ready, but it is
// redrawn only once the window is ready.
void toggleButton(Button* button, bool on) {
    if (!button) return;
    button->toggleState = on ? ToggleOn : ToggleOff;
    if (mainWindow().ready) button->redraw();
}

void showAudioInformation() {
    MessageBoxW(mainWindow().window.hwnd, audioInformationText().c_str(), u"信息", MB_ICONINFORMATION);
}

// Opens or closes the settings dialog. An open dialog reported by the hook gets WM_CLOSE;
// otherwise the open hook runs. With neither hook, nothing happens.
void toggleSettingsDialog() {
    ProcedureHooks& hooks = procedureHooks();
    const HWND dialog = hooks.settingsWindow ? hooks.settingsWindow() : 0;
    if (dialog) {
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    } else if (hooks.openSettings) {
        hooks.openSettings();
    }
}

// Ctrl+3: both panels again, at the split they had before Ctrl+4.
void showBothPanels() {
    MainWindow& m = mainWindow();
    // LCR 0 already shows both panels.
    if (appState().LCR == 0) return;
    applyPanelChoice(0);
    m.split = savedSplit;
    if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_SIZE, 0, 0);
}

// Ctrl+4: only the panel with the focus. LCR 2 shows the left column and 1
// the right one, so the choice depends on which side that panel is on.
void showFocusedPanel() {
    MainWindow& m = mainWindow();
    const AppState& state = appState();
    // Only works from the two-panel view, so savedSplit holds the split of that view.
    if (state.LCR != 0) return;
    savedSplit = m.split;
    const int focus = m.window.focusIndex;
    const bool filesFocused = focus == WidgetFileList || focus == WidgetLocation;
    int lcr;
    if (filesFocused) {
        // For example, with the file list focused and the panels not swapped, LCR is 2; when
        // swapped, it is 1.
        lcr = state.isSwapPanels ? 1 : 2;
    } else {
        lcr = state.isSwapPanels ? 2 : 1;
    }
    applyPanelChoice(lcr);
}

// Ctrl+U: the panels change sides; a single shown panel moves with its
// column and takes the focus.
void swapPanels() {
    MainWindow& m = mainWindow();
    AppState& state = appState();
    // For example, LCR 2 unswapped shows the files. After the swap, LCR becomes 1 and filesShown
    // is (false != true), which is true, so the files stay shown and the file list takes the
    // focus.
    state.isSwapPanels = !state.isSwapPanels;
    if (state.LCR == 1 || state.LCR == 2) {
        state.LCR = state.LCR == 1 ? 2 : 1;
        const bool filesShown = (state.LCR == 2) != state.isSwapPanels;
        setFocus(filesShown ? WidgetFileList : WidgetPlayList, m.window, true);
    }
    const HWND hwnd = m.window.hwnd;
    if (!hwnd) return;
    SendMessageW(hwnd, WM_SIZE, SizeWithoutRelayout, 5);
    SendMessageW(hwnd, WM_SIZE, SizeWithoutRelayout, 5);
    SendMessageW(hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    // The window is repainted and presented only after the size messages have laid it out again.
    redrawAll(m.window);
    present(m.window);
}

// Space plays or pauses only when one of these four widgets has the focus.
bool listFocused() {
    const int focus = mainWindow().window.focusIndex;
    return focus == WidgetFileList || focus == WidgetPlayList || focus == WidgetTrackInfo ||
           focus == WidgetStatus;
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------

bool mainWindowKey(WPARAM key) {
    MainWindow& m = mainWindow();
    AppState& state = appState();
    // Before the window is ready, no key is taken, so the default processing sees every key.
    if (!m.ready) return false;
    const bool control = keyHeld(VK_CONTROL);
    const bool shift = keyHeld(VK_SHIFT);
    switch (key) {
        case VK_ESCAPE:
            // Escape is used only while a list scan is running.
            if (!listBusy().load()) return false;
            // The scan notices at its next check and stops; its rows stay.
            listBusy().store(false);
            return true;
        case VK_SPACE:
            // While either list is in search mode, Space is left to the search text.
            if (m.fileList->searchMode || m.playListGrid->searchMode || !listFocused()) return false;
            SendMessageW(m.window.hwnd, WM_HOTKEY, HotkeyPlayPause, 0);
            return true;
        case VK_LEFT:
        case VK_RIGHT:
            // Hotkeys 10 and 11 seek back 5 and 20 percent, and 12 and 13 seek forward. For
            // example, Ctrl+Shift+Right gives 12 + 1 = 13, forward 20 percent. Without Ctrl, the
            // arrows act only in small mode.
            if (!state.isSmall && !control) return false;
            hotkeyAction((key == VK_LEFT ? 10 : 12) + (shift ? 1 : 0));
            return true;
        case VK_UP:
        case VK_DOWN:
            if (!state.isSmall && !control) return false;
            // Shift makes four steps. For example, Shift+Up gives +4 and Down gives -1.
            stepVolume((key == VK_UP ? 1 : -1) * (shift ? 4 : 1));
            return true;
        case '3':
            if (!control) return false;
            showBothPanels();
            return true;
        case '4':
            if (!control) return false;
            showFocusedPanel();
            return true;
        case 'U':
            if (!control) return false;
            swapPanels();
            return true;
        case VK_F9:
            // F9 and F11 take the same path as the menu. F10 comes as WM_SYSKEYDOWN and is handled
            // by the window procedure.
            runMenuCommand(CommandSettings);
            return true;
        case VK_F11:
            runMenuCommand(CommandLoop);
            return true;
        default:
            return false;
    }
}

void stepVolume(int count) {
    MainWindow& m = mainWindow();
    Slider* slider = m.volume;
    // A wheel turn smaller than WHEEL_DELTA divides to a count of 0 and does nothing.
    if (!slider || count == 0) return;
    // The maximum is kept at least 1, and the value is clamped into 0 to maximum before stepping.
    // For example, a value of -5 with a maximum of 100 steps from 0.
    const auto maximum = static_cast<std::uint32_t>(std::max(slider->maximum, 1));
    const auto value = static_cast<std::uint32_t>(std::clamp(slider->value, 0, slider->maximum));
    const std::uint32_t stepped = volumeStep(count, value, maximum);
    slider->setValue(static_cast<int>(stepped));
    // The events object sends the value either to a system line or to the player, depending on
    // pVolumeControls.
    mainWindowEvents().applyVolume(stepped);
    setVolumeSliderColour();
    if (m.ready) slider->redraw();
}

// ---- Commands -----------------------------------------------------------------------

int deviceEntryCount() {
    return deviceEntries;
}

void runMenuCommand(WORD id) {
    MainWindow& m = mainWindow();
    AppState& state = appState();
    // fillDeviceMenu uses device numbers as item ids, so these ids pick a device. A hook can take
    // over the switch; otherwise the engine restarts on that device.
    if (id >= 1 && id <= deviceEntries) {
        ProcedureHooks& hooks = procedureHooks();
        if (hooks.useDevice) {
            hooks.useDevice(id);
        } else {
            restartEngine(audioEngine(), id);
        }
        return;
    }
    switch (id) {
        case CommandExit:
            // WM_CLOSE reaches the procedure, which ends the player.
            if (m.window.hwnd) SendMessageW(m.window.hwnd, WM_CLOSE, 0, 0);
            break;
        case CommandShuffle:
            state.isShuffle = !state.isShuffle;
            toggleButton(m.shuffle, state.isShuffle);
            break;
        case CommandLoop:
            state.isLoop = !state.isLoop;
            // Loop is also passed to the playback channel, while shuffle only flips its flag and
            // its button.
            setLoop(state.isLoop);
            toggleButton(m.loop, state.isLoop);
            break;
        case CommandSettings:
            toggleSettingsDialog();
            break;
        case CommandRestartPlayList:
            resetOrder(true);
            break;
        case CommandAudioInformation:
            showAudioInformation();
            break;
        case CommandLoopPlayList:
            state.isLoopPlayList = !state.isLoopPlayList;
            break;
        case CommandShutdownAfterList:
            // shutdownAfterList gives a reference that is flipped in place.
            shutdownAfterList() = !shutdownAfterList();
            break;
        default:
            break;
    }
}

std::u16string audioInformationText() {
    const MainWindow& m = mainWindow();
    const AppState& state = appState();
    // Without a seek bar, the text reads 0/0 ms. A full line looks like 15000/240000 ms, well
    // within 64 bytes.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%i/%i ms", m.seekBar ? m.seekBar->value : 0,
                  m.seekBar ? m.seekBar->maximum : 0);
    std::u16string text = u"Track: ";
    text += state.lastPlayedFile.view();
    text += u"\nFile: ";
    text += state.pathReal.view();
    text += u"\n----------\nPos/Length: ";
    // The formatted text is plain ASCII, so each char widens directly to char16_t.
    for (const char* c = numbers; *c; ++c) text += static_cast<char16_t>(*c);
    return text;
}

void showPopupMenu() {
    MainWindow& m = mainWindow();
    const AppState& state = appState();
    POINT cursor{};
    GetCursorPos(&cursor);
    HMENU menu = playerMenu();
    if (!menu) return;
    // Deleting position 0 again and again removes the previous devices and leaves the separator on
    // top. This must happen before deviceEntries is overwritten with the new count.
    for (int i = 0; i < deviceEntries; ++i) DeleteMenu(menu, 0, MF_BYPOSITION);
    ProcedureHooks& hooks = procedureHooks();
    deviceEntries = hooks.fillDeviceMenu ? hooks.fillDeviceMenu(menu) : fillDeviceMenu(menu);
    CheckMenuItem(menu, CommandShuffle, state.isShuffle ? MF_CHECKED : 0);
    CheckMenuItem(menu, CommandLoop, state.isLoop ? MF_CHECKED : 0);
    CheckMenuItem(menu, CommandLoopPlayList, state.isLoopPlayList ? MF_CHECKED : 0);
    CheckMenuItem(menu, CommandShutdownAfterList, shutdownAfterList() ? MF_CHECKED : 0);
    // The press that opens the menu captured the pointer for the window; the
    // menu takes it over until it closes.
    ReleaseCapture();
    // No flags are passed, so a chosen item arrives as WM_COMMAND at the main window and goes to
    // runMenuCommand.
    TrackPopupMenu(menu, 0, cursor.x, cursor.y, 0, m.window.hwnd, nullptr);
}

// ---- Tray ---------------------------------------------------------------------------

void trayNotification(LPARAM mouseMessage) {
    // lParam carries the mouse message the tray icon received.
    switch (static_cast<UINT>(mouseMessage)) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A left press or double click hides the window when it is visible and shows it
            // otherwise.
            if (appState().isVisible) {
                hideMainWindow(true);
            } else {
                showMainWindow(true);
            }
            break;
        case WM_RBUTTONDOWN: {
            ProcedureHooks& hooks = procedureHooks();
            // Without the hook, a right press starts a terminal running top.
            if (hooks.startProcessMonitor) {
                hooks.startProcessMonitor();
            } else {
                startProgram({u"x-terminal-emulator", u"-e", u"top"});
            }
            break;
        }
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            // A middle press acts like hotkeys 3 and 4: play or pause, then the button is updated.
            mainWindowEvents().playPressed(false);
            updatePlayButton();
            break;
        default:
            break;
    }
}
