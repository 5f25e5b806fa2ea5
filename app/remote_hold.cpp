#include "app/remote_hold.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <utility>

#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "ui/main_window.h"

namespace {

// A client calling in a loop while the box is up cannot grow this without end.
constexpr std::size_t MostHeld = 64;

std::deque<std::function<void()>> held;
// Read by the closed-box handler, which any thread that showed a box runs.
std::atomic<bool> anyHeld{false};

void boxesClosed() {
    if (!anyHeld.load()) return;
    if (const HWND hwnd = mainWindow().window.hwnd) PostMessageW(hwnd, WM_HELDREQUESTS, 0, 0);
}

}  // namespace

bool holdWhileBoxOpen(std::function<void()> request) {
    if (!messageBoxOpen()) return false;
    static const bool installed = [] {
        setMessageBoxesClosedHandler(boxesClosed);
        return true;
    }();
    (void)installed;
    if (held.size() < MostHeld) held.push_back(std::move(request));
    anyHeld = true;
    return true;
}

void runHeldRequests() {
    // A request may open a box; the rest wait for its end.
    while (!held.empty() && !messageBoxOpen()) {
        const std::function<void()> request = std::move(held.front());
        held.pop_front();
        anyHeld = !held.empty();
        request();
    }
}
