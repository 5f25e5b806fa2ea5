#include "platform/keyboard_layout.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/input_internal.h"
#include "platform/virtual_keys.h"
#include "platform/x11_connection.h"

namespace {

struct SwitcherGrab {
    KeyCode keycode = 0;
    SwitcherKeyProcedure procedure = nullptr;
    unsigned lockMask = 0;       // the lock modifier the key toggles, if any
    unsigned lockedAtPress = 0;  // its state when the key went down
};

SwitcherGrab grab;
// Windows that own a named mark.
std::vector<Window> marks;

Display* liveDisplay() {
    return x11::connected() ? x11::display() : nullptr;
}

struct KeyboardDeleter {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, XkbAllComponentsMask, True); }
};

int groupCount(Display* display) {
    std::unique_ptr<XkbDescRec, KeyboardDeleter> desc(XkbAllocKeyboard());
    if (!desc || XkbGetControls(display, XkbAllControlsMask, desc.get()) != Success || !desc->ctrls) return 1;
    return desc->ctrls->num_groups;
}

// The layout names as the keyboard was configured ("us,ru"), in group order.
std::string layoutNames(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, x11::rootWindow(), x11::atom("_XKB_RULES_NAMES"), 0, 1024, False,
                           XA_STRING, &type, &format, &items, &after, &data) != Success) {
        return {};
    }
    std::string names;
    if (data && format == 8) {
        // rules, model, layout, variant, options, each ended by a zero byte
        std::string_view all(reinterpret_cast<const char*>(data), items);
        for (int field = 0; field < 2 && !all.empty(); ++field) {
            const std::size_t end = all.find('\0');
            all = end == std::string_view::npos ? std::string_view{} : all.substr(end + 1);
        }
        names = std::string(all.substr(0, all.find('\0')));
    }
    if (data) XFree(data);
    return names;
}

WORD languageOf(std::string_view layout) {
    if (layout == "ru") return 1049;
    if (layout == "us" || layout == "gb") return 1033;
    if (layout == "jp") return 1041;
    return 0;
}

// The modifier the key is mapped to, when that modifier is a lock.
unsigned lockModifierOf(Display* display, KeyCode keycode) {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == keycode) mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    // Shift and Control are held, not locked; every other modifier a key
    // may toggle (Caps Lock on Lock, Num Lock on one of Mod1..Mod5) is kept.
    return mask & ~static_cast<unsigned>(ShiftMask | ControlMask);
}

// The language of the active group, kept until XKB reports a change of
// group or keyboard, so the tray's per-tick question costs no round trip.
struct LanguageCache {
    Display* display = nullptr;
    int eventBase = -1;
    bool valid = false;
    WORD language = 0;
    // A new keymap may be followed by its layout names a moment later
    // (setxkbmap writes them last): until then every question reads both.
    std::uint64_t unsettledUntil = 0;
};

std::uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}
LanguageCache languageCache;

void watchLayoutChanges(Display* display) {
    if (languageCache.display == display) return;
    languageCache = LanguageCache{display};
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return;
    if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask))
        return;
    const unsigned keymapChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, keymapChanges, keymapChanges);
    languageCache.eventBase = eventBase;
}

WORD readLanguage(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 0;
    const std::string names = layoutNames(display);
    std::string_view rest = names;
    for (int group = 0; group < state.group; ++group) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return 0;
        rest = rest.substr(comma + 1);
    }
    return languageOf(rest.substr(0, rest.find(',')));
}

}  // namespace

WORD foregroundKeyboardLanguage() {
    Display* display = liveDisplay();
    if (!display) return 0;
    watchLayoutChanges(display);
    if (languageCache.eventBase < 0 || nowMs() < languageCache.unsettledUntil) return readLanguage(display);
    if (!languageCache.valid) {
        languageCache.language = readLanguage(display);
        languageCache.valid = true;
    }
    return languageCache.language;
}

bool selectNextKeyboardLayout() {
    Display* display = liveDisplay();
    if (!display) return false;
    const int groups = groupCount(display);
    XkbStateRec state{};
    if (groups < 2 || XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>((state.locked_group + 1) % groups));
    XFlush(display);
    return true;
}

bool grabSwitcherKey(UINT virtualKey, SwitcherKeyProcedure procedure) {
    Display* display = liveDisplay();
    if (!display || !procedure) return false;
    releaseSwitcherKey();
    const std::uint32_t keysym = keysymFromVirtualKey(virtualKey);
    const KeyCode keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (!keycode) return false;
    x11::ErrorTrap trap;
    XGrabKey(display, keycode, AnyModifier, x11::rootWindow(), False, GrabModeAsync, GrabModeAsync);
    if (trap.failed()) {
        x11::ErrorTrap release;
        XUngrabKey(display, keycode, AnyModifier, x11::rootWindow());
        (void)release.failed();
        return false;
    }
    grab.keycode = keycode;
    grab.procedure = procedure;
    grab.lockMask = lockModifierOf(display, keycode);
    return true;
}

void releaseSwitcherKey() {
    if (!grab.keycode) return;
    if (Display* display = liveDisplay()) {
        XUngrabKey(display, grab.keycode, AnyModifier, x11::rootWindow());
        XFlush(display);
    }
    grab = SwitcherGrab{};
}

NamedMark createNamedMark(const char16_t* name, bool& alreadyExists) {
    alreadyExists = false;
    Display* display = liveDisplay();
    if (!display || !name) return 0;
    const Atom selection = x11::atom(utf16ToUtf8(name).c_str());
    // Looking for an owner and taking the selection is one step for the
    // server, so two players starting together cannot both win.
    XGrabServer(display);
    Window mark = None;
    if (XGetSelectionOwner(display, selection) != None) {
        alreadyExists = true;
    } else {
        XSetWindowAttributes attributes{};
        mark = XCreateWindow(display, x11::rootWindow(), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                             &attributes);
        XSetSelectionOwner(display, selection, mark, CurrentTime);
        if (XGetSelectionOwner(display, selection) != mark) {
            XDestroyWindow(display, mark);
            mark = None;
        }
    }
    XUngrabServer(display);
    XFlush(display);
    if (mark) marks.push_back(mark);
    return static_cast<NamedMark>(mark);
}

void closeNamedMark(NamedMark mark) {
    Display* display = liveDisplay();
    std::erase(marks, static_cast<Window>(mark));
    if (!display || !mark) return;
    XDestroyWindow(display, static_cast<Window>(mark));
    XFlush(display);
}

namespace layoutSwitch {

bool handleEvent(const XEvent& event) {
    if (languageCache.eventBase >= 0 && event.type == languageCache.eventBase &&
        event.xany.display == languageCache.display) {
        languageCache.valid = false;
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type != XkbStateNotify) languageCache.unsettledUntil = nowMs() + 1000;
        return true;
    }
    if (event.type == SelectionClear) {
        return std::find(marks.begin(), marks.end(), event.xselectionclear.window) != marks.end();
    }
    if (event.type == SelectionRequest) {
        // The mark carries no data: every request for it is refused.
        const XSelectionRequestEvent& request = event.xselectionrequest;
        if (std::find(marks.begin(), marks.end(), request.owner) == marks.end()) return false;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.display = request.display;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        answer.xselection.property = None;
        answer.xselection.time = request.time;
        XSendEvent(request.display, request.requestor, False, NoEventMask, &answer);
        return true;
    }
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    const XKeyEvent& key = event.xkey;
    if (!grab.keycode || key.keycode != grab.keycode || key.window != x11::rootWindow()) return false;
    Display* display = liveDisplay();
    const bool press = event.type == KeyPress;
    // The event's state is the one from before the press; the server has
    // already toggled the lock by the time the event is read.
    if (press) grab.lockedAtPress = key.state & grab.lockMask;
    const bool system = (key.state & Mod1Mask) && !(key.state & ControlMask);
    const UINT message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
    const SwitcherKeyProcedure procedure = grab.procedure;
    const unsigned lockMask = grab.lockMask;
    const unsigned lockedAtPress = grab.lockedAtPress;
    if (procedure) procedure(message);
    // The server toggled the lock before the key reached us; put it back.
    if (lockMask && display) {
        XkbLockModifiers(display, XkbUseCoreKbd, lockMask, lockedAtPress);
        XFlush(display);
    }
    return true;
}

}  // namespace layoutSwitch
