/*
 * Keeps the GUI thread's timers in one list and lets the message loop drive them. SetTimer adds a
 * timer or replaces the one with the same window and id, and KillTimer and killAllFor remove them.
 * The loop calls takeDue to turn the earliest due timer into a WM_TIMER message and advance its
 * deadline. It calls millisecondsUntilNext to learn how long it may sleep, which honours each
 * timer's optional rest function.
 */
#include "platform/timers.h"

#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/message_loop_internal.h"

namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC procedure;
    std::uint64_t due;  // milliseconds, monotonic
    std::function<DWORD()> restFor;
};

// GUI thread only: timers are set and delivered by the thread that runs the loop.
std::vector<Timer> activeTimers;
// Thread timer ids are pre-incremented from here, so the first one handed out is 0x8000.
UINT_PTR nextThreadTimerId = 0x7FFF;

// SetTimer raises shorter periods to this; an elapse of 0 becomes 10 ms.
constexpr UINT minimumPeriod = 10;

std::uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds on the monotonic clock; for example, 2 s and 5,000,000 ns give 2005.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

DWORD GetTickCount() {
    // Keeps only the low 32 bits of the millisecond count, so it wraps.
    return static_cast<DWORD>(nowMs());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (hwnd && !loop::isKnownWindow(hwnd)) return 0;
    if (!hwnd) {
        // Thread timers get an id of their own unless they name one that runs.
        const bool exists = std::any_of(activeTimers.begin(), activeTimers.end(),
                                        [id](const Timer& t) { return t.hwnd == 0 && t.id == id; });
        // Passing the id of a running thread timer replaces that timer; any other id is dropped
        // for a fresh one.
        if (!exists) id = ++nextThreadTimerId;
    }
    const UINT period = std::max(elapse, minimumPeriod);
    for (Timer& timer : activeTimers) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer.period = period;
            timer.procedure = procedure;
            // Replacing a timer restarts its deadline from now and leaves its rest function in
            // place.
            timer.due = nowMs() + period;
            return id;
        }
    }
    activeTimers.push_back({hwnd, id, period, procedure, nowMs() + period, {}});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    const auto before = activeTimers.size();
    std::erase_if(activeTimers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // TRUE only when some timer with that window and id was removed.
    return activeTimers.size() != before ? TRUE : FALSE;
}

BOOL SetTimerRestCheck(HWND hwnd, UINT_PTR id, std::function<bool()> canRest) {
    if (!canRest) return SetTimerRestPeriod(hwnd, id, {});
    // A check that answers true rests the timer indefinitely (INFINITE); false keeps its pace (0).
    return SetTimerRestPeriod(hwnd, id, [check = std::move(canRest)]() -> DWORD { return check() ? INFINITE : 0; });
}

BOOL SetTimerRestPeriod(HWND hwnd, UINT_PTR id, std::function<DWORD()> restFor) {
    for (Timer& timer : activeTimers) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer.restFor = std::move(restFor);
            return TRUE;
        }
    }
    return FALSE;
}

namespace timers {

// Picks the due timer with the earliest deadline. With overdueOnly, a timer counts only once it is
// a full period late: due 1000 with period 100 qualifies at 1100. Without remove, the deadline is
// left as it is. The procedure travels in lParam.
bool takeDue(MSG* message, bool remove, bool overdueOnly, HWND filter) {
    const std::uint64_t now = nowMs();
    Timer* earliest = nullptr;
    for (Timer& timer : activeTimers) {
        if (filter && timer.hwnd != filter) continue;
        const std::uint64_t threshold = overdueOnly ? timer.due + timer.period : timer.due;
        if (now < threshold) continue;
        if (!earliest || timer.due < earliest->due) earliest = &timer;
    }
    if (!earliest) return false;
    *message = MSG{};
    message->hwnd = earliest->hwnd;
    message->message = WM_TIMER;
    message->wParam = earliest->id;
    message->lParam = reinterpret_cast<LPARAM>(earliest->procedure);
    message->time = static_cast<DWORD>(now);
    if (remove) {
        // Keep the cadence; after a stall, start again from now rather than
        // delivering the missed ticks in a burst.
        earliest->due += earliest->period;
        // For example, with due 1000 and period 100, a tick taken at 1050 sets due to 1100. A tick
        // taken at 1350 moves 1100 on to 1450.
        if (earliest->due <= now) earliest->due = now + earliest->period;
    }
    return true;
}

int millisecondsUntilNext() {
    bool any = false;
    std::uint64_t soonest = 0;
    const std::uint64_t now = nowMs();
    for (const Timer& timer : activeTimers) {
        // A resting timer is pushed to now plus its rest, so due 500, now 400 and rest 300 yield a
        // wait of 300 ms.
        const DWORD rest = timer.restFor ? timer.restFor() : 0;
        if (rest == INFINITE) continue;
        const std::uint64_t due = std::max(timer.due, now + rest);
        if (!any || due < soonest) soonest = due;
        any = true;
    }
    // -1 means no timer needs the loop woken.
    if (!any) return -1;
    return soonest <= now ? 0 : static_cast<int>(soonest - now);
}

void killAllFor(HWND hwnd) {
    std::erase_if(activeTimers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace timers
