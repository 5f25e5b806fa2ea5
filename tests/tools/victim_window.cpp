// A stand-in for another program: maps one top-level window and waits.
//
//   quelmor_victim_window [--pid N | --no-pid]
//
// The window carries _NET_WM_PID (this process, N, or none) and the host name,
// answers WM_DELETE_WINDOW by exiting with 0, and its id is printed on stdout
// once the window is asked to be mapped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    long pid = getpid();
    bool withPid = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-pid")) withPid = false;
        if (!std::strcmp(argv[i], "--pid") && i + 1 < argc) pid = std::atol(argv[++i]);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "victim: cannot open display %s\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 240, 160, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    if (withPid) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    XStoreName(display, window, "victim");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            XCloseDisplay(display);
            return 0;
        }
    }
}
