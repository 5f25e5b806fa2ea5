// Requests from other programs (the session bus, second starts) that reach
// the window while a message box waits for its answer are held, and carried
// out in arrival order from the main loop once the last box has closed. None
// of them runs inside a box's loop, where it could open a box of its own.
// GUI thread only.
#pragma once

#include <functional>

#include "platform/window_messages.h"

// Posted to the main window when held requests may run.
constexpr UINT WM_HELDREQUESTS = WM_APP + 0x121;

// True when a box is open: the request is held (or dropped when too many
// wait already). False: nothing is open, the caller carries it out now.
[[nodiscard]] bool holdWhileBoxOpen(std::function<void()> request);
// WM_HELDREQUESTS: runs what is held while no box is open.
void runHeldRequests();
