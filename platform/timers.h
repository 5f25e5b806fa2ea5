// Window timers, driven by the GUI thread's message loop.
//
// A timer fires every `elapse` milliseconds (at least 10) as WM_TIMER with its
// id in wParam, or by calling its procedure. Its deadlines advance by whole
// periods, so an idle loop keeps the pace; a loop that fell behind by more than
// a period skips the missed ticks instead of delivering a burst. At most one
// WM_TIMER per timer is pending at a time, as on Windows.
#pragma once

#include "platform/window_messages.h"

// Replaces a timer with the same window and id. Returns the id (non-zero), or
// 0 for an unknown window. With hwnd 0 a fresh id is chosen and returned.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds since an arbitrary start (monotonic), wrapping at 2^32.
DWORD GetTickCount();
