// Shared between the files of the main window procedure; not for other
// callers.
#pragma once

#include "app/main_procedure.h"

// The registered hooks (members may be empty).
ProcedureHooks& procedureHooks();

// WM_KEYDOWN after the toolkit; true when the key was one of the window's.
bool mainWindowKey(WPARAM key);
// The tray icon notification (lParam of WM_APP: the mouse message).
void trayNotification(LPARAM mouseMessage);
// The mouse on the window background: left press, move, release (also
// WM_EXITSIZEMOVE) and the right press. True when the message was taken.
bool backgroundMouse(UINT message, WPARAM wParam, LPARAM lParam);
// Forgets a drag in progress (window creation).
void resetRowDrag();
// The 10 ms tick.
void mainWindowTick();
// The hotkey action for a number, through the hook.
void hotkeyAction(WPARAM id);
// Runs a previous or next that waited for a folder add to end.
void runDeferredHotkey();
// Whether a previous or next waits for a folder add to end.
bool deferredHotkeyWaiting();
