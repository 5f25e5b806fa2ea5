#include "platform/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/window_record.h"

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// GUI thread only, except the descriptors, which the signal handler writes.
void (*sessionHandler)() = nullptr;
bool handlerRan = false;
bool handlerRunning = false;
bool watching = false;
int signalPipe[2] = {-1, -1};
// Set by the signal handler (lock-free, so safe there); long work on the GUI
// thread looks at it to stop early so the loop can run the handler.
std::atomic<bool> signalNoted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: one byte into the pipe; the loop does the rest.
extern "C" void noteSignal(int) {
    const int saved = errno;
    signalNoted.store(true);
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Whichever ending comes first runs the handler; every later one finds it done.
void runHandlerOnce() {
    if (handlerRan) return;
    handlerRan = true;
    if (!sessionHandler) return;
    handlerRunning = true;
    sessionHandler();
    handlerRunning = false;
}

void drainSignals() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    runHandlerOnce();
}

bool openPipe() {
    if (signalPipe[0] >= 0) return true;
    // Non-blocking both ways: a full pipe already wakes the loop, so a
    // dropped byte loses nothing, and the handler must never block.
    return ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void setSignalAction(void (*action)(int)) {
    struct sigaction what {};
    what.sa_handler = action;
    sigemptyset(&what.sa_mask);
    what.sa_flags = action == SIG_DFL ? 0 : SA_RESTART;
    for (int signal : endingSignals) ::sigaction(signal, &what, nullptr);
}

}  // namespace

void setSessionEndHandler(void (*handler)()) {
    sessionHandler = handler;
    if (!handler) {
        if (watching) setSignalAction(SIG_DFL);
        return;
    }
    if (!openPipe()) return;
    if (!watching) {
        addLoopDescriptor(signalPipe[0], drainSignals);
        watching = true;
    }
    setSignalAction(noteSignal);
}

bool sessionEndNoted() {
    return signalNoted.load();
}

namespace session {

void endForLostDisplay() {
    // Found from inside the handler (it asked the server for something): let
    // it finish; the process ends when it returns.
    if (handlerRunning) return;
    windows::forgetServer();
    runHandlerOnce();
    std::fflush(nullptr);
    // No exit handlers: static objects of the window system would talk to the
    // server that is gone.
    std::_Exit(0);
}

}  // namespace session
