/*
 * Starts openbox once per process on the display from ensureDisplay, with its output sent to
 * /dev/null and PR_SET_PDEATHSIG set so it dies with the test process. The static initializer
 * caches the outcome, failures included, and registers an exit handler that sends SIGTERM and
 * reaps the child.
 */
#include "tests/support/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/xvfb.h"

namespace test {

namespace {

pid_t windowManager = 0;

void stopWindowManager() {
    if (windowManager > 0) {
        ::kill(windowManager, SIGTERM);
        ::waitpid(windowManager, nullptr, 0);
        windowManager = 0;
    }
}

}  // namespace

bool ensureWindowManager() {
    static const bool started = [] {
        if (!ensureDisplay()) return false;
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
            }
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        windowManager = pid;
        std::atexit(stopWindowManager);
        // Polls xprop for the root window's _NET_SUPPORTING_WM_CHECK up to 100 times, 50 ms apart,
        // so it waits about 5 s before giving up.
        for (int i = 0; i < 100; ++i) {
            if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") == 0)
                return true;
            ::usleep(50000);
        }
        return false;
    }();
    return started;
}

}  // namespace test
