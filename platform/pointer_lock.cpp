#include "platform/pointer_lock.h"

#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <array>

#include "platform/x11_connection.h"

namespace {

struct Barriers {
    std::array<PointerBarrier, 4> ids{};
    bool active = false;
    RECT rect{};
};

Barriers& barriers() {
    static Barriers instance;
    return instance;
}

RECT screenRect() {
    return RECT{0, 0, x11::screenWidth(), x11::screenHeight()};
}

// Pointer barriers came with version 5 of the extension.
bool barriersAvailable() {
    static int state = -1;
    if (state < 0) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        state = XFixesQueryExtension(x11::display(), &eventBase, &errorBase) &&
                        XFixesQueryVersion(x11::display(), &major, &minor) && major >= 5
                    ? 1
                    : 0;
    }
    return state == 1;
}

void removeBarriers() {
    Barriers& b = barriers();
    if (!b.active) return;
    b.active = false;
    if (!x11::display()) return;
    // A barrier that failed to be made is not there to destroy.
    x11::ErrorTrap trap;
    for (PointerBarrier id : b.ids) XFixesDestroyPointerBarrier(x11::display(), id);
    trap.failed();
}

}  // namespace

BOOL ClipCursor(const RECT* rect) {
    Display* display = x11::display();
    if (!display) {
        barriers().active = false;
        return FALSE;
    }
    const RECT screen = screenRect();
    if (!rect) {
        removeBarriers();
        return TRUE;
    }
    const RECT r{std::max(rect->left, screen.left), std::max(rect->top, screen.top),
                 std::min(rect->right, screen.right), std::min(rect->bottom, screen.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return FALSE;
    if (r.left == screen.left && r.top == screen.top && r.right == screen.right &&
        r.bottom == screen.bottom) {
        removeBarriers();
        return TRUE;
    }
    if (!barriersAvailable()) return FALSE;
    removeBarriers();

    // The pointer must be inside before the edges close; a warp is not
    // stopped by barriers.
    Window root = 0;
    Window child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, x11::rootWindow(), &root, &child, &x, &y, &windowX, &windowY, &mask)) {
        const int insideX = std::clamp(x, static_cast<int>(r.left), static_cast<int>(r.right) - 1);
        const int insideY = std::clamp(y, static_cast<int>(r.top), static_cast<int>(r.bottom) - 1);
        if (insideX != x || insideY != y)
            XWarpPointer(display, None, x11::rootWindow(), 0, 0, 0, 0, insideX, insideY);
    }

    // Each barrier lets the pointer through only towards the inside. A
    // barrier stops a move that would cross its line at the line itself on
    // the near side: the left and top lines lie on the first inside pixel,
    // the right and bottom lines just past the last one.
    //
    // The lines reach one pixel past the corners: the server does not count
    // a crossing at a barrier's starting point, and a move stopped by one
    // edge slides along it and crosses the next edge exactly at its start
    // (at the top right and the top left corner).
    const Window rootWindow = x11::rootWindow();
    x11::ErrorTrap trap;
    Barriers& b = barriers();
    b.ids[0] = XFixesCreatePointerBarrier(display, rootWindow, r.left, r.top - 1, r.left, r.bottom + 1,
                                          BarrierPositiveX, 0, nullptr);
    b.ids[1] = XFixesCreatePointerBarrier(display, rootWindow, r.right, r.top - 1, r.right, r.bottom + 1,
                                          BarrierNegativeX, 0, nullptr);
    b.ids[2] = XFixesCreatePointerBarrier(display, rootWindow, r.left - 1, r.top, r.right + 1, r.top,
                                          BarrierPositiveY, 0, nullptr);
    b.ids[3] = XFixesCreatePointerBarrier(display, rootWindow, r.left - 1, r.bottom, r.right + 1, r.bottom,
                                          BarrierNegativeY, 0, nullptr);
    b.active = true;
    if (trap.failed()) {
        removeBarriers();
        return FALSE;
    }
    b.rect = r;
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect || !x11::display()) return FALSE;
    *rect = barriers().active ? barriers().rect : screenRect();
    return TRUE;
}
