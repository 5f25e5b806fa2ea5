#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace test {
namespace {

pid_t serverPid = 0;
pid_t windowManagerPid = 0;

void stopWindowManager() {
    if (windowManagerPid > 0) {
        ::kill(windowManagerPid, SIGTERM);
        ::waitpid(windowManagerPid, nullptr, 0);
        windowManagerPid = 0;
    }
}

void stopServer() {
    if (serverPid > 0) {
        ::kill(serverPid, SIGTERM);
        ::waitpid(serverPid, nullptr, 0);
        serverPid = 0;
    }
}

bool startServer() {
    std::string display;
    serverPid = startXServer(display);
    if (serverPid <= 0) return false;
    ::setenv("DISPLAY", display.c_str(), 1);
    std::atexit(stopServer);
    return true;
}

// The window manager names itself on the root window before its event loop
// runs, and a window mapped in that gap can stay unmanaged and unmapped for
// good. It is ready once it has framed a window of ours; a map request it
// dropped is sent again. The probe's connection stays open: closed, its
// window ids would go to the next client, and events the manager still sends
// for the probe would land on that client's first window.
bool windowManagerFramesWindows() {
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    bool framed = false;
    for (int i = 0; i < 200 && !framed; ++i) {
        if (i % 10 == 0) XMapWindow(display, probe);
        XSync(display, False);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count)) {
            if (children) XFree(children);
            XWindowAttributes attributes{};
            framed = parent != root && XGetWindowAttributes(display, probe, &attributes) &&
                     attributes.map_state == IsViewable;
        }
        if (!framed) ::usleep(50000);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

}  // namespace

// Xvfb picks a free display itself and writes its number to the descriptor
// once it accepts connections (-displayfd), so there is no race on numbers.
pid_t startXServer(std::string& display) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(channel[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        const std::string fd = std::to_string(channel[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);
    std::string number;
    pollfd wait{channel[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 15000) > 0 && ::read(channel[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(channel[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    display = ":" + number;
    return pid;
}

bool ensureDisplay() {
    static const bool started = startServer();
    return started;
}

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
        windowManagerPid = pid;
        std::atexit(stopWindowManager);
        for (int i = 0; i < 100; ++i) {
            if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") == 0)
                return windowManagerFramesWindows();
            ::usleep(50000);
        }
        return false;
    }();
    return started;
}

}  // namespace test
