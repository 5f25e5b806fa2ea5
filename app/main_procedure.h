// The main window's procedure: the order in which the toolkit and the main
// window see each message, and what every message the player answers does —
// system commands, keys, the pop-up menu and its commands, the mouse on the
// window background (rows dragged between the panels), the tray
// notification and the 10 ms tick. Also showing, hiding and pinning the
// window and its caption title.
//
// Everything here runs on the GUI thread. Parts of the player that are not
// built into this procedure (tray icons, the start-button date, the
// on-screen display, the stream watcher, the settings dialog, dropped files,
// the system-wide hotkey actions) plug in through the hooks below, so that
// they arrive without changing the dispatch.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

class MainWindowEvents;

// Pop-up menu commands (WM_COMMAND, low word of wParam).
constexpr WORD CommandExit = 40014;
constexpr WORD CommandShuffle = 40035;
constexpr WORD CommandLoop = 40036;
constexpr WORD CommandSettings = 40037;
constexpr WORD CommandRestartPlayList = 40038;
constexpr WORD CommandAudioInformation = 40039;
constexpr WORD CommandLoopPlayList = 40040;
constexpr WORD CommandShutdownAfterList = 40041;
// The play/pause hotkey number, also sent by Space.
constexpr WPARAM HotkeyPlayPause = 4;

// The window procedure given to createMainWindow. Messages for any other
// window go to DefWindowProcW.
LRESULT mainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window that was in the foreground when the main window was last
// activated (the hotkey actions on "the active window" act on it).
HWND rememberedForegroundWindow();

// Hiding keeps every widget from painting (their paint flags are set aside)
// and clears isVisible; with hide the window also leaves the screen. Showing
// puts the flags back, sets isVisible, repaints everything and, with
// activate, shows the window in the foreground; the waveform scan starts.
void showMainWindow(bool activate);
void hideMainWindow(bool hide);
// Always on top without a task bar button, or a normal window with one.
void setTopmost(bool on);

// The engine load label's text: 0.1234 → "0.12%", 12.345 → "12.3%".
std::u16string engineLoadText(float loadPercent);

// Tick stages owned by other parts of the player, run in this order around
// the play-order tick: trayIcons, startDate (only with isStartDate), the
// play-order tick, osd, stream, then the engine load label. An empty stage
// is skipped. The tray icons and the on-screen display say when their stage
// would change nothing until some message arrives, so that an idle tick can
// rest; a stage set without its rest check keeps the tick awake.
struct TickHooks {
    std::function<void()> trayIcons;
    std::function<void()> startDate;
    std::function<void()> osd;
    std::function<void()> stream;
    std::function<bool()> trayIconsAtRest;
    std::function<bool()> osdAtRest;
};
// Replaces the stages; the previous ones are returned.
TickHooks setTickHooks(TickHooks hooks);

// What the procedure asks of other parts of the player. Each empty member
// has the default given with it.
struct ProcedureHooks {
    // WM_CLOSE and WM_DESTROY: the player's ending (default: endPlayer).
    std::function<void()> endPlayer;
    // The settings dialog's window, 0 while it is closed (default: 0).
    std::function<HWND()> settingsWindow;
    // Opens the settings dialog (default: nothing).
    std::function<void()> openSettings;
    // WM_DROPFILES with its drop handle (default: nothing).
    std::function<void(WPARAM)> dropFiles;
    // WM_HOTKEY and the keys that act as hotkeys (default: runHotkeyAction).
    std::function<void(WPARAM)> hotkeyAction;
    // Inserts the output devices at the top of the pop-up menu and returns
    // how many (default: the audio library's devices 1, 2, ...).
    std::function<int(HMENU)> fillDeviceMenu;
    // Switches output to device n (default: restartEngine).
    std::function<void(int)> useDevice;
    // Starts the system's process monitor (default: a terminal running top).
    std::function<bool()> startProcessMonitor;
};
ProcedureHooks setProcedureHooks(ProcedureHooks hooks);

// The action of a hotkey number (WM_HOTKEY's wParam): 0 to 13 (previous,
// play/pause, stop, next, seeking), 24 and 25 (player volume), 26 (show or
// hide), 27 (bar or window mode), 30 (close), 40 (the current track again)
// and the launcher entries from 0xFFFF on; 14 to 23 the system volume, 28
// and 29 the on-screen display, 31 to 39 the window tools; 41 (desktop
// composition) has nothing to act on here.
void runHotkeyAction(WPARAM id);

// Volume steps of the keys and the wheel: count steps up (negative: down),
// each finer near silence; the slider shows the result and the volume
// target of pVolumeControls takes it.
void stepVolume(int count);

// Runs a pop-up menu command as WM_COMMAND does: device entries 1 … n first.
void runMenuCommand(WORD id);
// The number of device entries the pop-up menu holds.
int deviceEntryCount();
// Shows the pop-up menu at the cursor (a right press on the background).
void showPopupMenu();
// The audio information box's text.
std::u16string audioInformationText();

// The main window events of the running player: the settings button runs
// the settings command, Enter in the location box opens what was typed.
MainWindowEvents* playerWindowEvents();
// The waveform scan as the engine's track changes ask for it; and its end
// (a running scan stopped, the overview freed) before the engine stops.
void installWaveformHooks();
void endWaveform();
// Looks the system volume up and lets the volume slider follow changes that
// other programs make to it.
void installSystemVolume();
