#include "platform/hotkeys.h"

#include <X11/XKBlib.h>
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

// The server's key map, read once and again after every change of it: the
// keys carrying the registered symbols move with a new layout or keyboard.
struct KeyMap {
    bool known = false;
    int first = 0;
    int perKey = 0;
    std::vector<KeySym> symbols;  // perKey symbols for each keycode from first
};
KeyMap keyMap;
// XKB reports a new keyboard to its own clients only through its events.
Display* keymapWatched = nullptr;
int xkbEventBase = -1;

void watchKeymap(Display* display) {
    if (keymapWatched == display) return;
    keymapWatched = display;
    xkbEventBase = -1;
    int opcode = 0, eventBase = 0, errorBase = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return;
    // Only these two bits are touched, so other selections stay.
    const unsigned changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    if (XkbSelectEvents(display, XkbUseCoreKbd, changes, changes)) xkbEventBase = eventBase;
}

KeyCode keycodeOf(Display* display, KeySym keysym) {
    if (!keysym) return 0;
    if (!keyMap.known) {
        int first = 0, last = 0;
        XDisplayKeycodes(display, &first, &last);
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
        keyMap = KeyMap{true, first, perKey, {}};
        if (map) {
            keyMap.symbols.assign(map, map + static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(perKey));
            XFree(map);
        }
    }
    if (keyMap.perKey <= 0) return 0;
    const std::size_t keys = keyMap.symbols.size() / static_cast<std::size_t>(keyMap.perKey);
    // The first column first, as the server's own lookup does: the key
    // that gives the symbol without a shift wins.
    for (int column = 0; column < keyMap.perKey; ++column) {
        for (std::size_t key = 0; key < keys; ++key) {
            if (keyMap.symbols[key * static_cast<std::size_t>(keyMap.perKey) + static_cast<std::size_t>(column)] == keysym)
                return static_cast<KeyCode>(keyMap.first + static_cast<int>(key));
        }
    }
    return 0;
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

// True when every combination was granted; otherwise nothing stays grabbed.
bool grabAll(Display* display, const Registration& r) {
    x11::ErrorTrap trap;
    for (unsigned locks : lockCombinations(r.numLock)) {
        XGrabKey(display, r.keycode, r.grabbed | locks, x11::rootWindow(), False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (!trap.failed()) return true;
    // Another program holds at least one of the combinations; the ones
    // granted are given back so nothing is left half registered.
    x11::ErrorTrap release;
    ungrabAll(display, r);
    (void)release.failed();
    return false;
}

// After a new key map the registrations follow their symbols to the keys
// that now carry them. One whose symbol left the keyboard, or whose new key
// another program holds, stays registered without a grab until a later map
// gives it a key again.
void regrabAll(Display* display) {
    keyMap.known = false;
    numLockKnown = false;
    const unsigned numLock = numLockMask(display);
    for (Registration& r : registrations) {
        const KeyCode keycode = keycodeOf(display, keysymFromVirtualKey(r.virtualKey));
        if (keycode == r.keycode && numLock == r.numLock) continue;
        if (r.keycode) ungrabAll(display, r);
        r.keycode = keycode;
        r.numLock = numLock;
        if (r.keycode && !grabAll(display, r)) r.keycode = 0;
    }
    XFlush(display);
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
    watchKeymap(display);
    r.keycode = keycodeOf(display, keysym);
    r.grabbed = xModifiers(modifiers);
    if (!r.keycode) return FALSE;
    // The server lets a client grab a combination it already holds, so a
    // second registration of the same keys is refused here.
    for (const Registration& other : registrations) {
        if (other.keycode == r.keycode && other.grabbed == r.grabbed) return FALSE;
    }
    r.numLock = numLockMask(display);
    if (!grabAll(display, r)) return FALSE;
    registrations.push_back(r);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    Display* display = x11::connected() ? x11::display() : nullptr;
    bool found = false;
    std::erase_if(registrations, [&](const Registration& r) {
        if (r.hwnd != hwnd || r.id != id) return false;
        if (display && r.keycode) ungrabAll(display, r);
        found = true;
        return true;
    });
    if (found && display) XFlush(display);
    return found ? TRUE : FALSE;
}

namespace hotkeys {

bool handleEvent(const XEvent& event) {
    Display* display = x11::display();
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&event.xmapping));
        if (display && event.xmapping.request != MappingPointer) regrabAll(display);
        return true;
    }
    if (xkbEventBase >= 0 && event.type == xkbEventBase && display == keymapWatched) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) regrabAll(display);
        return false;  // the layout switcher follows the same events
    }
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    const XKeyEvent& key = event.xkey;
    if (key.window != x11::rootWindow()) return false;
    if (event.type == KeyRelease) {
        // The release of a grabbed key belongs to the press that was taken.
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const Registration& r) { return r.keycode && r.keycode == key.keycode; });
    }
    for (const Registration& r : registrations) {
        const unsigned held = key.state & ModifierBits & ~(LockMask | r.numLock);
        if (!r.keycode || r.keycode != key.keycode || r.grabbed != held) continue;
        PostMessageW(r.hwnd, WM_HOTKEY, static_cast<WPARAM>(r.id), MAKELPARAM(r.modifiers, r.virtualKey));
        return true;
    }
    return false;
}

}  // namespace hotkeys
