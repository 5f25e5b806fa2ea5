#include "platform/hotkeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/input_internal.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/x11_connection.h"

namespace {

struct Registration {
    HWND hwnd = 0;
    int id = 0;
    UINT modifiers = 0;  // MOD_* as registered
    UINT virtualKey = 0;
    KeyCode keycode = 0;
    unsigned grabbed = 0;  // X modifier mask without the lock keys
    unsigned numLock = 0;  // the modifier Num Lock was on when grabbed
};

std::vector<Registration> registrations;

constexpr unsigned ModifierBits =
    ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

// The grabs are repeated for Caps Lock and for whatever modifier Num Lock
// sits on (Mod2 on nearly every keyboard).
// The modifier map is read once, and again after the server announces a new
// mapping: a registration then costs one round trip, not two.
bool numLockKnown = false;
unsigned numLockCached = 0;

unsigned readNumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return Mod2Mask;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    // Num Lock on Shift, Control or Lock would make those keys useless to
    // hotkeys; treat it as absent then.
    return mask >= Mod1Mask ? mask : 0;
}

unsigned numLockMask(Display* display) {
    if (!numLockKnown) {
        numLockCached = readNumLockMask(display);
        numLockKnown = true;
    }
    return numLockCached;
}

unsigned xModifiers(UINT modifiers) {
    unsigned mask = 0;
    if (modifiers & MOD_ALT) mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL) mask |= ControlMask;
    if (modifiers & MOD_SHIFT) mask |= ShiftMask;
    if (modifiers & MOD_WIN) mask |= Mod4Mask;
    return mask;
}

std::array<unsigned, 4> lockCombinations(unsigned numLock) {
    return {0u, static_cast<unsigned>(LockMask), numLock, LockMask | numLock};
}

void ungrabAll(Display* display, const Registration& r) {
    for (unsigned locks : lockCombinations(r.numLock))
        XUngrabKey(display, r.keycode, r.grabbed | locks, x11::rootWindow());
}

}  // namespace

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
    Display* display = x11::connected() ? x11::display() : nullptr;
    if (!display || !hwnd) return FALSE;
    const std::uint32_t keysym = keysymFromVirtualKey(virtualKey);
    Registration r;
    r.hwnd = hwnd;
    r.id = id;
    r.modifiers = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    r.virtualKey = virtualKey;
    r.keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    r.grabbed = xModifiers(modifiers);
    if (!r.keycode) return FALSE;
    // The server lets a client grab a combination it already holds, so a
    // second registration of the same keys is refused here.
    for (const Registration& other : registrations) {
        if (other.keycode == r.keycode && other.grabbed == r.grabbed) return FALSE;
    }
    r.numLock = numLockMask(display);
    x11::ErrorTrap trap;
    for (unsigned locks : lockCombinations(r.numLock)) {
        XGrabKey(display, r.keycode, r.grabbed | locks, x11::rootWindow(), False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (trap.failed()) {
        // Another program holds at least one of the combinations; the ones
        // granted are given back so nothing is left half registered.
        x11::ErrorTrap release;
        ungrabAll(display, r);
        (void)release.failed();
        return FALSE;
    }
    registrations.push_back(r);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    Display* display = x11::connected() ? x11::display() : nullptr;
    bool found = false;
    std::erase_if(registrations, [&](const Registration& r) {
        if (r.hwnd != hwnd || r.id != id) return false;
        if (display) ungrabAll(display, r);
        found = true;
        return true;
    });
    if (found && display) XFlush(display);
    return found ? TRUE : FALSE;
}

namespace hotkeys {

bool handleEvent(const XEvent& event) {
    if (event.type == MappingNotify) numLockKnown = false;
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    const XKeyEvent& key = event.xkey;
    if (key.window != x11::rootWindow()) return false;
    if (event.type == KeyRelease) {
        // The release of a grabbed key belongs to the press that was taken.
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const Registration& r) { return r.keycode == key.keycode; });
    }
    for (const Registration& r : registrations) {
        const unsigned held = key.state & ModifierBits & ~(LockMask | r.numLock);
        if (r.keycode != key.keycode || r.grabbed != held) continue;
        PostMessageW(r.hwnd, WM_HOTKEY, static_cast<WPARAM>(r.id), MAKELPARAM(r.modifiers, r.virtualKey));
        return true;
    }
    return false;
}

}  // namespace hotkeys
