/*
 * Runs hotkeys 31 to 39 against whatever window is in the foreground. The hooks and the
 * pointer-lock state live in function-local statics. setWindowToolHooks swaps the hooks.
 * mouseLockState reads the lock, and releaseMouseLock undoes it at exit. An empty hook reads as
 * "no window" or does nothing.
 */
#include "tools/window_tools.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/app_state.h"
#include "platform/device_context.h"
#include "platform/message_box.h"
#include "platform/mouse.h"
#include "platform/other_windows.h"
#include "platform/pointer_lock.h"
#include "platform/process_tools.h"
#include "platform/window_system.h"

namespace {

WindowToolHooks& hooks() {
    static WindowToolHooks instance;
    return instance;
}

MouseLockState& lockState() {
    static MouseLockState instance;
    return instance;
}

// An empty hook gives 0. A real foreground window never equals 0, so no window counts as the
// player's own.
HWND mainWindowHandle() {
    return hooks().mainWindow ? hooks().mainWindow() : 0;
}

HWND settingsWindowHandle() {
    return hooks().settingsWindow ? hooks().settingsWindow() : 0;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Does nothing when the pointer position cannot be read.
void reenableWindowUnderPointer() {
    POINT pointer;
    if (!GetCursorPos(&pointer)) return;
    EnableWindow(WindowFromPoint(pointer), TRUE);
}

// The text is plain ASCII, so it is widened byte by byte. Focus goes back to the window
// afterwards, because the message box took it.
void showHandles() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) return;
    // Only the player's own windows have device contexts; another
    // program's window shows 0.
    const HDC dc = GetDC(foreground);
    char text[64];
    std::snprintf(text, sizeof text, "hWnd: %08X;\nhDC: %X;", static_cast<unsigned>(foreground),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dc)));
    if (dc) ReleaseDC(foreground, dc);
    const std::u16string message(text, text + std::char_traits<char>::length(text));
    MessageBoxW(0, message.c_str(), u"信息", MB_SYSTEMMODAL | MB_ICONINFORMATION);
    SetForegroundWindow(foreground);
}

// For the main window, only the isOnTop setting is flipped and applyOnTop is asked to apply it,
// which keeps the setting and the window in step. Other windows have their topmost state toggled
// directly.
void toggleTopmost() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) return;
    const HWND main = mainWindowHandle();
    if (main && foreground == main) {
        AppState& state = appState();
        state.isOnTop = !state.isOnTop;
        if (hooks().applyOnTop) hooks().applyOnTop(state.isOnTop);
        SetForegroundWindow(main);
        return;
    }
    setWindowTopmost(foreground, !isWindowTopmost(foreground));
}

// Each press flips locked. Locking saves the current confinement, then confines the pointer to the
// foreground window's client area.
void togglePointerLock() {
    MouseLockState& s = lockState();
    s.locked = !s.locked;
    if (s.locked) {
        RECT client;
        const HWND foreground = GetForegroundWindow();
        // A lock that could not be applied is not held, so the next press
        // locks instead of restoring a confinement that was never made.
        if (!GetClipCursor(&s.saved) || !foreground || !windowClientRectOnScreen(foreground, &client) ||
            !ClipCursor(&client)) {
            s.locked = false;
            return;
        }
        // The confinement is cut to the screen: remember what holds.
        GetClipCursor(&s.applied);
        return;
    }
    RECT current;
    if (!GetClipCursor(&current)) return;
    // The recursion goes one level only. locked is already false here, so the inner call takes the
    // locking branch, and its saved rectangle becomes the current confinement.
    if (!sameRect(current, s.applied)) {
        // The confinement was lifted elsewhere (or the screen changed): the
        // press locks again, to the present foreground window.
        togglePointerLock();
        return;
    }
    // The confinement from before the lock comes back.
    ClipCursor(&s.saved);
}

// The main window and the settings dialog are never suspended, so the player cannot freeze itself.
void toggleSuspended() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) return;
    if (foreground == mainWindowHandle() || foreground == settingsWindowHandle()) return;
    toggleWindowProcessSuspended(foreground);
}

}  // namespace

// Moving out of the static leaves it empty only briefly; it is assigned on the next line.
WindowToolHooks setWindowToolHooks(WindowToolHooks next) {
    WindowToolHooks previous = std::move(hooks());
    hooks() = std::move(next);
    return previous;
}

const MouseLockState& mouseLockState() {
    return lockState();
}

// Does nothing when no lock is held, so the confinement is not overwritten at exit.
void releaseMouseLock() {
    MouseLockState& s = lockState();
    if (!s.locked) return;
    s.locked = false;
    ClipCursor(&s.saved);
}

void runWindowTool(int id) {
    switch (id) {
        // Ids 31, 32 and 33 all end the foreground task in the same way.
        case 31:
        case 32:
        case 33:
            // Forced, not part of a shutdown.
            EndTask(GetForegroundWindow(), FALSE, TRUE);
            break;
        case 34:
            closeWindow(GetForegroundWindow());
            break;
        case 35:
            reenableWindowUnderPointer();
            break;
        case 36:
            showHandles();
            break;
        case 37:
            toggleTopmost();
            break;
        case 38:
            togglePointerLock();
            break;
        case 39:
            toggleSuspended();
            break;
        default:
            break;
    }
}
