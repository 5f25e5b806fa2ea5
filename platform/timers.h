// Window timers, driven by the GUI thread's message loop.
//
// A timer fires every `elapse` milliseconds (at least 10) as WM_TIMER with its
// id in wParam, or by calling its procedure. Its deadlines advance by whole
// periods, so an idle loop keeps the pace; a loop that fell behind by more than
// a period skips the missed ticks instead of delivering a burst. At most one
// WM_TIMER per timer is pending at a time, as on Windows.
#pragma once

#include <functional>

#include "platform/window_messages.h"

// Replaces a timer with the same window and id. Returns the id (non-zero), or
// 0 for an unknown window. With hwnd 0 a fresh id is chosen and returned.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Lets a timer rest: before the loop goes to sleep it asks `canRest`, and
// while that says its tick would change nothing until some input, message or
// watched descriptor arrives, the loop does not wake up for it. The first
// wake-up for anything else delivers the tick at once, and the timer keeps
// its pace from there. Kept when SetTimer replaces the timer; an empty
// function removes it. The check only looks: it sets and kills no timers.
// False when no such timer runs.
BOOL SetTimerRestCheck(HWND hwnd, UINT_PTR id, std::function<bool()> canRest);

// The same with a time: `restFor` says for how many milliseconds from now the
// timer's ticks would change nothing (0: keep the pace; INFINITE: until some
// input, message or watched descriptor arrives). A wake-up for anything else
// still delivers the tick at once.
BOOL SetTimerRestPeriod(HWND hwnd, UINT_PTR id, std::function<DWORD()> restFor);

// Milliseconds since an arbitrary start (monotonic), wrapping at 2^32.
DWORD GetTickCount();
