// The dispatch of the main window's messages: which ones skip the toolkit,
// the toolkit's first look, the window's own share, the handlers, and the
// toolkit's last word. Also the window-level operations: show, hide, the
// topmost switch and the caption title.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/hand_over.h"
#include "app/instance.h"
#include "app/main_procedure_internal.h"
#include "app/mpris.h"
#include "app/player.h"
#include "app/remote_hold.h"
#include "app/stream_watch.h"
#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "platform/other_windows.h"
#include "platform/virtual_key_codes.h"
#include "platform/window_system.h"
#include "ui/main_window.h"

namespace {

// Not among the platform's messages: the standby query never arrives on this
// system, but the procedure keeps its designed answer.
constexpr WPARAM SC_MAXIMIZE_CAPTION = 0xF032;  // maximize by double-clicking the caption
constexpr WPARAM SC_RESTORE_CAPTION = 0xF122;   // restore by double-clicking the caption

HWND foregroundWindow = 0;
ProcedureHooks hooks;
// The widgets' paint flags while the window is hidden.
std::vector<bool> savedPaintFlags;
bool paintFlagsSaved = false;

// Ctrl+Shift with the keypad's plus or minus, and Ctrl with an arrow, are the
// window's own and never reach the focused list.
bool bypassesToolkit(UINT message, WPARAM key) {
    if (message != WM_KEYDOWN || !keyHeld(VK_CONTROL)) return false;
    if (key == VK_ADD || key == VK_SUBTRACT) return keyHeld(VK_SHIFT);
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// After the default maximize or restore, the window is laid out for its new
// size and painted whole.
void relayoutAfterSizeCommand(HWND hwnd) {
    SendMessageW(hwnd, WM_SIZE, SizeWithoutRelayout, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// WM_SYSCOMMAND. False leaves the command to the default processing; done
// means the procedure returns result at once.
bool systemCommand(HWND hwnd, WPARAM command, LPARAM lParam, LRESULT& result, bool& done) {
    MainWindow& m = mainWindow();
    AppState& state = appState();
    switch (command) {
        case SC_MINIMIZE:
            // The window goes to the tray instead of the task bar.
            hideMainWindow(true);
            if (hooks.settingsWindow) {
                if (HWND dialog = hooks.settingsWindow())
                    SendMessageW(dialog, WM_SYSCOMMAND, command, lParam);
            }
            return true;
        case SC_RESTORE:
            if (!state.isVisible) {
                showMainWindow(true);
                return true;
            }
            [[fallthrough]];
        case SC_RESTORE_CAPTION:
            maximizeCommand(SC_RESTORE);
            result = DefWindowProcW(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
            relayoutAfterSizeCommand(hwnd);
            return true;
        case SC_MAXIMIZE:
        case SC_MAXIMIZE_CAPTION:
            if (state.isSmall) {
                if (m.caption) m.caption->pressed = false;
                maximizeCommand(SC_MAXIMIZE);  // leaves small mode
                result = 0;
                done = true;
                return true;
            }
            maximizeCommand(SC_MAXIMIZE);
            result = DefWindowProcW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, lParam);
            relayoutAfterSizeCommand(hwnd);
            return true;
        case SC_KEYMENU:
            return true;
        default:
            return false;
    }
}

// In small mode the bar is resized only sideways: the top and bottom pixel
// rows right of the caption hit the inside instead of the frame.
LPARAM smallModeHitPoint(HWND hwnd, LPARAM lParam) {
    MainWindow& m = mainWindow();
    RECT rect{};
    if (!appState().isSmall || !m.caption || !GetWindowRect(hwnd, &rect)) return lParam;
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    const int captionRight = rect.left + m.window.borderLeft + m.caption->x + m.caption->width;
    if (x < captionRight) return lParam;
    if (y == rect.top) ++y;
    if (y == rect.bottom - 1) --y;
    return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y));
}

// The handlers. False: not handled, the default processing answers.
bool handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& done) {
    AppState& state = appState();
    switch (message) {
        case WM_CREATE:
            resetRowDrag();
            return false;
        case WM_DESTROY:
        case WM_CLOSE:
            if (hooks.endPlayer) {
                hooks.endPlayer();
            } else {
                endPlayer();
            }
            result = 0;
            return true;
        case WM_PAINT:
            return true;  // the toolkit copied the back buffer
        case WM_ACTIVATE:
            // The window the desktop had active before the player, for bar
            // mode to give the foreground back to.
            if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE)
                foregroundWindow = activeWindowBefore(hwnd);
            return false;
        case WM_ERASEBKGND:
        case WM_NCPAINT:
            result = 1;
            return true;
        case WM_QUERYENDSESSION:
            saveSessionFiles();
            return false;
        case WM_COPYDATA:
            result = DefWindowProcW(hwnd, message, wParam, lParam);
            if (const HandOverRecord* record = handOverFromCopyData(lParam)) {
                const HandOverRecord request = *record;
                if (!holdWhileBoxOpen([request] { processHandOver(request); })) processHandOver(request);
                result = TRUE;
            }
            return true;
        case WM_NCLBUTTONDBLCLK:
            if (wParam != static_cast<WPARAM>(HTCAPTION)) return false;
            SendMessageW(hwnd, WM_SYSCOMMAND, !state.isSmall && state.isMaximized ? SC_RESTORE : SC_MAXIMIZE,
                         0);
            return true;
        case WM_NCMBUTTONDOWN:
            toggleSmallMode(ToggleWithoutClick);
            return true;
        case WM_NCMBUTTONDBLCLK:
            SendMessageW(hwnd, WM_NCMBUTTONDOWN, wParam, lParam);
            return true;
        case WM_SYSCOMMAND:
            return systemCommand(hwnd, wParam, lParam, result, done);
        case WM_KEYDOWN:
            return mainWindowKey(wParam);
        case WM_SYSKEYDOWN:
            if (wParam != VK_F10) return false;
            runMenuCommand(CommandShuffle);
            return true;
        case WM_COMMAND:
            runMenuCommand(LOWORD(wParam));
            return true;
        case WM_TIMER:
            if (wParam == ToolkitTimerId) mainWindowTick();
            return true;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_EXITSIZEMOVE:
            return backgroundMouse(message, wParam, lParam);
        case WM_MOUSEWHEEL:
            if (!state.isSmall) return false;
            stepVolume(static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
            return true;
        case WM_POWERBROADCAST:
            // The state is looked at; the default answer lets the system
            // sleep either way.
            if (state.isSupressStandby && wParam == PBT_APMQUERYSUSPEND) (void)playbackStatus();
            return false;
        case WM_DROPFILES:
            if (hooks.dropFiles) hooks.dropFiles(wParam);
            return true;
        case WM_HOTKEY:
            hotkeyAction(wParam);
            return true;
        case WM_APP:
            trayNotification(lParam);
            return true;
        case WM_MEDIAPLAYERREQUEST:
            mediaPlayerRequest(wParam, lParam);
            return true;
        case WM_STREAMREPORT:
            streamReportArrived();
            return true;
        case WM_HELDREQUESTS:
            runHeldRequests();
            return true;
        default:
            return false;
    }
}

}  // namespace

ProcedureHooks& procedureHooks() {
    return hooks;
}

ProcedureHooks setProcedureHooks(ProcedureHooks replacement) {
    ProcedureHooks previous = std::move(hooks);
    hooks = std::move(replacement);
    return previous;
}

HWND rememberedForegroundWindow() {
    return foregroundWindow;
}

LRESULT mainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow& m = mainWindow();
    if (!hwnd || hwnd != m.window.hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCHITTEST) lParam = smallModeHitPoint(hwnd, lParam);
    if (!bypassesToolkit(message, wParam)) handleMessage(m.window, &message, wParam, lParam);

    LRESULT result = 0;
    bool done = false;
    // The window's own share (layout, size limits, caption drag, the split
    // and seek bar drags) first; the handlers still see what it took, so a
    // release ends both kinds of drag.
    bool handled = mainWindowMessage(hwnd, message, wParam, lParam, result);
    LRESULT own = result;
    if (handle(hwnd, message, wParam, lParam, own, done)) {
        handled = true;
        result = own;
    }
    if (done) return result;
    if (!handled) result = DefWindowProcW(hwnd, message, wParam, lParam);
    return finishMessage(m.window, hwnd, message, wParam, lParam, result);
}

// ---- Showing and hiding ----------------------------------------------------------

void hideMainWindow(bool hide) {
    MainWindow& m = mainWindow();
    if (hide && m.window.hwnd) ShowWindow(m.window.hwnd, SW_HIDE);
    if (!paintFlagsSaved) {
        savedPaintFlags.assign(static_cast<std::size_t>(m.window.widgetCount), false);
        for (int i = 0; i < m.window.widgetCount; ++i) {
            savedPaintFlags[static_cast<std::size_t>(i)] = m.window.widgets[i]->visible;
            m.window.widgets[i]->visible = false;
        }
        paintFlagsSaved = true;
    }
    appState().isVisible = false;
}

void showMainWindow(bool activate) {
    MainWindow& m = mainWindow();
    if (paintFlagsSaved) {
        const int count = std::min(m.window.widgetCount, static_cast<int>(savedPaintFlags.size()));
        for (int i = 0; i < count; ++i)
            m.window.widgets[i]->visible = savedPaintFlags[static_cast<std::size_t>(i)];
        savedPaintFlags.clear();
        savedPaintFlags.shrink_to_fit();
        paintFlagsSaved = false;
    }
    appState().isVisible = true;
    if (!m.window.hwnd) return;
    redrawAll(m.window);
    present(m.window);
    if (activate) {
        ShowWindow(m.window.hwnd, SW_SHOW);
        SetForegroundWindow(m.window.hwnd);
    }
    if (m.ready) mainWindowEvents().startWaveformScan();
}

void setTopmost(bool on) {
    const HWND hwnd = mainWindow().window.hwnd;
    if (!hwnd) return;
    ShowWindow(hwnd, SW_HIDE);
    SetWindowLongW(hwnd, GWL_EXSTYLE, static_cast<LONG>(on ? MainWindowExStyle : WS_EX_APPWINDOW));
    SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNA);
}

