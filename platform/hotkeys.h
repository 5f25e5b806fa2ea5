// System-wide hotkeys for a window, on X11.
//
// A hotkey is a passive grab of its key on the root window, made once for
// every combination of Caps Lock and Num Lock so that the lock keys never
// stand in its way. MOD_ALT is Mod1, MOD_CONTROL Control, MOD_SHIFT Shift and
// MOD_WIN Mod4. A press of a registered combination is taken away from the
// focused program and posted to the window as WM_HOTKEY with the identifier
// in wParam and the modifiers | key << 16 in lParam. Media keys register
// through their virtual keys like any other key.
//
// GUI thread only. Without a display every call fails softly.
#pragma once

#include "platform/window_messages.h"

// False when the key has no place on this keyboard, when this process
// already holds the combination, or when another program holds it (the
// server refuses the grab); a refused registration leaves no grab behind.
// Modifier bits other than the four MOD_* flags are ignored.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
// Releases every registration of the identifier for the window; false when
// there was none.
BOOL UnregisterHotKey(HWND hwnd, int id);
