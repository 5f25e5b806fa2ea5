// Hotkeys 31 to 39: tools that act on other programs through the foreground
// window. They end or close the foreground application, re-enable the window
// under the pointer, show the foreground window's handles, toggle its
// always-on-top state, confine the pointer to it, and suspend or resume its
// process. Everything runs on the GUI thread, from the hotkey dispatch.
//
// The player's own windows are never ended or suspended: those tools do
// nothing when the foreground window is one of ours (closing it and the
// on-top toggle still work, as on any window).
#pragma once

#include <functional>

#include "platform/win_types.h"

constexpr int WindowToolFirst = 31;
constexpr int WindowToolLast = 39;

// What the tools need from the player above them. Each empty member has the
// default given with it.
struct WindowToolHooks {
    // The player's main window (default: none).
    std::function<HWND()> mainWindow;
    // The settings dialog's window, 0 while it is closed (default: 0).
    std::function<HWND()> settingsWindow;
    // Shows the isOnTop setting on the main window (default: nothing).
    std::function<void(bool)> applyOnTop;
};
// Replaces the hooks; the previous ones are returned.
WindowToolHooks setWindowToolHooks(WindowToolHooks hooks);

// Runs tool id (31 to 39); other ids do nothing.
void runWindowTool(int id);

// The pointer lock of tool 38, process-wide.
struct MouseLockState {
    bool locked = false;
    RECT saved{};    // the confinement before locking
    RECT applied{};  // the rectangle the lock confined the pointer to
};
const MouseLockState& mouseLockState();
// Gives back the confinement from before the lock, when the lock holds; run
// at exit.
void releaseMouseLock();
