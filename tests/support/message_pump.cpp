/*
 * Runs the calling thread's message loop, asking a condition after each dispatched message and
 * between short waits; pumpFor uses a condition that never holds, so it always runs its full time.
 */
#include "tests/support/message_pump.h"

#include <algorithm>

#include "platform/message_queue.h"
#include "platform/timers.h"

namespace test {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const DWORD start = GetTickCount();
    MSG message;
    for (;;) {
        while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
            // The quit is posted again so an outer loop still sees it, and the loop returns done's
            // answer at that moment.
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (done()) return true;
        }
        if (done()) return true;
        const int spent = static_cast<int>(GetTickCount() - start);
        if (spent >= timeoutMs) return false;
        // Conditions outside the queue (another process, a thread) are
        // checked again at least every 10 ms.
        waitMessageFor(std::min(10, timeoutMs - spent));
    }
}

void pumpFor(int milliseconds) {
    pumpUntil([] { return false; }, milliseconds);
}

}  // namespace test
