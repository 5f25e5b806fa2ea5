// Keyboard state as the window procedures see it.
#pragma once

#include "platform/virtual_keys.h"

// The state of a key as of the last key or mouse message taken from the
// queue: bit 15 (a negative SHORT) while down, bit 0 toggled (Caps Lock,
// Num Lock, Scroll Lock). VK_SHIFT, VK_CONTROL and VK_MENU follow either side.
short GetKeyState(int virtualKey);
// The state of the key at this moment, from the server.
short GetAsyncKeyState(int virtualKey);
// Whether a key is down as of the message being handled (GetKeyState's high bit).
bool keyHeld(int virtualKey);
