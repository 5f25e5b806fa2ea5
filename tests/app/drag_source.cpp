// Another program dragging files onto a window, for the drop tests: speaks
// the source side of XDND version 5 on its own connection.
//
//   quelmor_drag_source WINDOW LIST [--incr N] [--no-drop] X,Y [X,Y ...]
//
// WINDOW is the target's X window id (decimal), LIST the file holding the
// text/uri-list to offer. The drag enters the window, moves to every point
// (root coordinates) and prints the target's answer to each ("status 1" or
// "status 0"). After the last point it drops when the last answer accepted
// (and --no-drop is not given), serves the XdndSelection request (in pieces
// of N bytes with --incr) and prints "finished 1" or "finished 0"; otherwise
// it leaves and prints "left". Exit code 0, or 2 when the target stays silent.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;
Window self = 0;
Window target = 0;
std::string list;
std::size_t piece = 0;  // 0: the list in one property

Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void send(const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(self);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Incremental transfer of the list to the requestor's property.
struct Transfer {
    Window requestor = 0;
    Atom property = None;
    std::size_t sent = 0;
    bool active = false;
} transfer;

void answerRequest(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property;
    if (request.target != atom("text/uri-list")) {
        reply.property = None;
    } else if (piece == 0) {
        XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    } else {
        XSelectInput(display, request.requestor, PropertyChangeMask);
        long size = static_cast<long>(list.size());
        XChangeProperty(display, request.requestor, request.property, atom("INCR"), 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        transfer = {request.requestor, request.property, 0, true};
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

// The requestor took a piece: the next one, and an empty one at the end.
void nextPiece() {
    const std::size_t count = std::min(piece, list.size() - transfer.sent);
    XChangeProperty(display, transfer.requestor, transfer.property, atom("text/uri-list"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data() + transfer.sent),
                    static_cast<int>(count));
    transfer.sent += count;
    if (count == 0) transfer.active = false;
    XFlush(display);
}

// Waits for a client message of the type from the target, serving selection
// requests meanwhile. False after 5 s.
bool waitFor(const char* type, XClientMessageEvent& out) {
    const long deadline = nowMs() + 5000;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answerRequest(event.xselectionrequest);
            } else if (event.type == PropertyNotify && transfer.active &&
                       event.xproperty.window == transfer.requestor &&
                       event.xproperty.atom == transfer.property && event.xproperty.state == PropertyDelete) {
                nextPiece();
            } else if (event.type == ClientMessage && event.xclient.message_type == atom(type)) {
                out = event.xclient;
                return true;
            }
        }
        const long left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min(left, 50L)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 1;
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    target = static_cast<Window>(std::strtoul(argv[1], nullptr, 10));
    std::ifstream in(argv[2], std::ios::binary);
    list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bool drop = true;
    std::vector<std::pair<int, int>> points;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-drop") == 0) {
            drop = false;
        } else if (std::strcmp(argv[i], "--incr") == 0 && i + 1 < argc) {
            piece = std::strtoul(argv[++i], nullptr, 10);
        } else {
            int x = 0;
            int y = 0;
            if (std::sscanf(argv[i], "%d,%d", &x, &y) == 2) points.emplace_back(x, y);
        }
    }
    self = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom("XdndSelection"), self, CurrentTime);
    const long types[3] = {static_cast<long>(atom("text/uri-list")), static_cast<long>(atom("UTF8_STRING")),
                           0};
    send("XdndEnter", 5L << 24, types[0], types[1], types[2]);
    bool accepted = false;
    for (const auto& [x, y] : points) {
        send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
             static_cast<long>(atom("XdndActionCopy")));
        XClientMessageEvent status{};
        if (!waitFor("XdndStatus", status)) return 2;
        accepted = (status.data.l[1] & 1) != 0;
        std::printf("status %d\n", accepted ? 1 : 0);
        std::fflush(stdout);
    }
    if (drop && accepted) {
        send("XdndDrop", 0, CurrentTime, 0, 0);
        XClientMessageEvent finished{};
        if (!waitFor("XdndFinished", finished)) return 2;
        std::printf("finished %d\n", (finished.data.l[1] & 1) ? 1 : 0);
    } else {
        send("XdndLeave", 0, 0, 0, 0);
        std::printf("left\n");
    }
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
