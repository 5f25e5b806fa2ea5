#include "platform/x11_connection.h"

#include "platform/message_loop_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace x11 {
namespace {

struct Connection {
    Display* display = nullptr;
    bool tried = false;
    std::thread::id guiThread;
    int shmState = -1;  // -1 unknown, 0 no, 1 yes
    int shmEventBase = 0;
    std::unordered_map<std::string, Atom> atoms;
};

Connection& connection() {
    static Connection instance;
    return instance;
}

std::mutex openLock;
std::atomic<bool> isOpen{false};
std::atomic<bool> isLost{false};

// Errors are recorded, never fatal: windows of other programs vanish while we
// look at them, and a lost race must not end the player.
unsigned long lastErrorSerial = 0;
int lastErrorCode = 0;

int recordError(Display*, XErrorEvent* event) {
    lastErrorSerial = event->serial;
    lastErrorCode = event->error_code;
    return 0;
}

// The server went away. From here on no X request may be made: Xlib has
// dropped its buffers and would fail on the next one.
int connectionLost(Display*) {
    isLost.store(true, std::memory_order_release);
    return 0;
}

// Called by Xlib after connectionLost, instead of its exit(1). Ends the
// session (saving the player's files) and the process with 0. Returns only
// when the loss was found from inside the session-end handler itself; Xlib then
// answers the pending call with an error and the handler goes on.
void connectionLostExit(Display*, void*) {
    isLost.store(true, std::memory_order_release);
    session::endForLostDisplay();
}

}  // namespace

Display* display() {
    Connection& c = connection();
    if (isLost.load(std::memory_order_acquire)) return nullptr;
    if (isOpen.load(std::memory_order_acquire)) return c.display;
    std::lock_guard lock(openLock);
    if (c.tried) return c.display;
    c.tried = true;
    XInitThreads();
    c.display = XOpenDisplay(nullptr);
    if (c.display) {
        c.guiThread = std::this_thread::get_id();
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(connectionLost);
        XSetIOErrorExitHandler(c.display, connectionLostExit, nullptr);
    }
    isOpen.store(c.display != nullptr, std::memory_order_release);
    return c.display;
}

bool connected() {
    return isOpen.load(std::memory_order_acquire) && !isLost.load(std::memory_order_acquire);
}

bool lost() {
    return isLost.load(std::memory_order_acquire);
}

bool onGuiThread() {
    return connected() && connection().guiThread == std::this_thread::get_id();
}

// Without a server (never opened, or gone) these answer neutral values, so
// that the ending after a lost display runs through the drawing code safely.
int screenNumber() {
    return display() ? DefaultScreen(display()) : 0;
}

Window rootWindow() {
    return display() ? RootWindow(display(), screenNumber()) : None;
}

Visual* visual() {
    return display() ? DefaultVisual(display(), screenNumber()) : nullptr;
}

int depth() {
    return display() ? DefaultDepth(display(), screenNumber()) : 0;
}

int screenWidth() {
    return display() ? DisplayWidth(display(), screenNumber()) : 0;
}

int screenHeight() {
    return display() ? DisplayHeight(display(), screenNumber()) : 0;
}

bool directPixelLayout() {
    Visual* v = visual();
    if (!v) return false;
    return (depth() == 24 || depth() == 32) && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
           v->blue_mask == 0xFF && ImageByteOrder(display()) == LSBFirst;
}

Atom atom(const char* name) {
    Connection& c = connection();
    auto found = c.atoms.find(name);
    if (found != c.atoms.end()) return found->second;
    if (lost()) return None;
    Atom value = XInternAtom(display(), name, False);
    c.atoms.emplace(name, value);
    return value;
}

bool readCardinals(Window window, Atom property, Atom type, long* values, int count) {
    if (lost()) return false;
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, property, 0, count, False, type, &actualType, &format, &items,
                           &after, &data) != Success) {
        return false;
    }
    bool ok = data && format == 32 && items >= static_cast<unsigned long>(count);
    if (ok) {
        auto* longs = reinterpret_cast<long*>(data);
        for (int i = 0; i < count; ++i) values[i] = longs[i];
    }
    if (data) XFree(data);
    return ok;
}

bool hasWindowManager() {
    if (!display() || lost()) return false;
    long check = 0;
    if (!readCardinals(rootWindow(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &check, 1) || check == 0) {
        return false;
    }
    // The check window must exist and point to itself; a stale property from a
    // window manager that has gone does not count.
    ErrorTrap trap;
    long self = 0;
    bool ok = readCardinals(static_cast<Window>(check), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &self, 1);
    return !trap.failed() && ok && self == check;
}

bool windowManagerSupports(const char* name) {
    if (!hasWindowManager()) return false;
    Atom wanted = atom(name);
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), rootWindow(), atom("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &actualType,
                           &format, &items, &after, &data) != Success) {
        return false;
    }
    bool found = false;
    if (data && format == 32) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < items && !found; ++i) found = atoms[i] == wanted;
    }
    if (data) XFree(data);
    return found;
}

bool shmAvailable() {
    Connection& c = connection();
    if (c.shmState >= 0) return c.shmState == 1;
    if (lost()) return false;
    c.shmState = 0;
    if (!display() || !XShmQueryExtension(display()) || std::getenv("QUELMOR_NO_SHM")) return false;
    // The extension may be offered by a server on another machine; only a
    // successful attach proves that the memory is shared.
    XShmSegmentInfo info{};
    info.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (info.shmid < 0) return false;
    info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (info.shmaddr == reinterpret_cast<char*>(-1)) return false;
    info.readOnly = False;
    ErrorTrap trap;
    bool attached = XShmAttach(display(), &info);
    bool ok = attached && !trap.failed();
    if (attached) XShmDetach(display(), &info);
    XSync(display(), False);
    shmdt(info.shmaddr);
    if (ok) {
        c.shmState = 1;
        c.shmEventBase = XShmGetEventBase(display());
    }
    return ok;
}

int shmCompletionEvent() {
    return connection().shmEventBase + ShmCompletion;
}

ErrorTrap::ErrorTrap() : firstSerial_(display() ? NextRequest(display()) : 0) {}

ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::failed() {
    if (!display() || lost()) return true;
    XSync(display(), False);
    if (lastErrorSerial >= firstSerial_ && lastErrorCode != 0) {
        code_ = lastErrorCode;
        lastErrorCode = 0;
        return true;
    }
    return false;
}

void setWindowName(Window window, const std::string& utf8) {
    Display* connection = display();
    if (!connection || !window) return;
    // ICCCM's STRING is Latin-1: decode the UTF-8 and keep it only when
    // every character fits a byte.
    std::string latin1;
    bool fits = true;
    for (std::size_t i = 0; i < utf8.size() && fits;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            latin1 += static_cast<char>(lead);
            ++i;
        } else if ((lead & 0xE0) == 0xC0 && lead <= 0xC3 && i + 1 < utf8.size()) {
            latin1 += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            fits = false;
        }
    }
    const std::string& text = fits ? latin1 : utf8;
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    property.encoding = fits ? XA_STRING : atom("UTF8_STRING");
    property.format = 8;
    property.nitems = text.size();
    XSetWMName(connection, window, &property);
    XSetWMIconName(connection, window, &property);
    XChangeProperty(connection, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

}  // namespace x11
