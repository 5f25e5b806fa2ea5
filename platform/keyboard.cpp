// Key events to WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP with
// virtual-key codes, typed text through the input method, and the key state.
#include "platform/keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/code_page.h"
#include "platform/input_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/x11_connection.h"

namespace {

// Bit layout of each state byte: keyDown maps to GetKeyState's 0x8000 and keyToggled to its bit 0.
constexpr BYTE keyDown = 0x80;
constexpr BYTE keyToggled = 0x01;

// GUI thread only. keyStates follow the events as they are translated;
// messageStates are those of the message being handled.
std::array<BYTE, 256> keyStates{};
// The snapshot GetKeyState reads. It changes only through refreshState and takeStates, so it can
// lag keyStates while earlier messages are still being handled.
std::array<BYTE, 256> messageStates{};
// One input method shared by every window's input context. inputMethodTried makes a failed open
// final, so it is not retried on later key events.
XIM inputMethod = nullptr;
bool inputMethodTried = false;

// Codes past the table are ignored. Only the down bit changes, so the toggled bit of a lock key
// survives press and release.
void setDown(UINT code, bool down) {
    if (code >= keyStates.size()) return;
    if (down) keyStates[code] |= keyDown;
    else keyStates[code] &= static_cast<BYTE>(~keyDown);
}

// Either side of a modifier sets the shared code, as on Windows.
void noteKey(UINT code, std::uint32_t keysym, bool down) {
    // The side-specific code is set from the keysym, then the shared code is rebuilt from both
    // sides. Releasing left Shift while right Shift is still held therefore leaves VK_SHIFT down.
    setDown(code, down);
    switch (keysym) {
    case XK_Shift_L: setDown(VK_LSHIFT, down); break;
    case XK_Shift_R: setDown(VK_RSHIFT, down); break;
    case XK_Control_L: setDown(VK_LCONTROL, down); break;
    case XK_Control_R: setDown(VK_RCONTROL, down); break;
    case XK_Alt_L: case XK_Meta_L: setDown(VK_LMENU, down); break;
    // ISO_Level3_Shift (AltGr) is counted as the right Alt.
    case XK_Alt_R: case XK_ISO_Level3_Shift: setDown(VK_RMENU, down); break;
    default: break;
    }
    if (code == VK_SHIFT) setDown(VK_SHIFT, (keyStates[VK_LSHIFT] | keyStates[VK_RSHIFT]) & keyDown);
    if (code == VK_CONTROL) setDown(VK_CONTROL, (keyStates[VK_LCONTROL] | keyStates[VK_RCONTROL]) & keyDown);
    if (code == VK_MENU) setDown(VK_MENU, (keyStates[VK_LMENU] | keyStates[VK_RMENU]) & keyDown);
    // A lock key flips its toggled bit on the press only, never on the release.
    if (down && (code == VK_CAPITAL || code == VK_NUMLOCK || code == VK_SCROLL)) keyStates[code] ^= keyToggled;
}

void openInputMethod() {
    if (inputMethodTried) return;
    inputMethodTried = true;
    Display* display = x11::display();
    // The empty modifier string uses the input method the environment names. If none opens,
    // "@im=none" falls back to Xlib's built-in one.
    if (XSetLocaleModifiers("")) inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!inputMethod && XSetLocaleModifiers("@im=none")) inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
}

// The keysym of the key in the first group without modifiers: the US letter
// of a key whatever layout is active, which is what the virtual-key code names.
std::uint32_t baseKeysym(XKeyEvent& event) {
    Display* display = x11::display();
    // Group 0 at level 0, with the event's modifiers ignored, so Shift or another layout does not
    // change which code a key gets.
    KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.keycode), 0, 0);
    // With Num Lock on, the keypad gives digits (the second level).
    if (keysym >= XK_KP_Space && keysym <= XK_KP_Equal && (event.state & Mod2Mask)) {
        const KeySym shifted = XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.keycode), 0, 1);
        if ((shifted >= XK_KP_0 && shifted <= XK_KP_9) || shifted == XK_KP_Decimal) keysym = shifted;
    }
    // Falls back to the core lookup when XKB gives no keysym for the keycode.
    if (keysym == NoSymbol) keysym = XLookupKeysym(&event, 0);
    return static_cast<std::uint32_t>(keysym);
}

// With an input context the text is the input method's committed UTF-8, converted to UTF-16.
// Without one, each byte from XLookupString becomes one UTF-16 unit, and one byte is kept free in
// the buffer.
std::u16string typedText(XKeyEvent& event, const WindowRecord& window) {
    char buffer[64] = {};
    KeySym keysym = NoSymbol;
    int length = 0;
    std::u16string text;
    if (window.inputContext) {
        text = utf8ToUtf16(keyboard::committedText([&](char* target, int size, Status* status) {
            return Xutf8LookupString(window.inputContext, &event, target, size, &keysym, status);
        }));
    } else {
        length = XLookupString(&event, buffer, sizeof buffer - 1, &keysym, nullptr);
        for (int i = 0; i < length; ++i) text.push_back(static_cast<unsigned char>(buffer[i]));
    }
    // Delete produces no character on Windows.
    std::erase(text, u'\x7f');
    return text;
}

}  // namespace

namespace keyboard {

// The first call gets 64 bytes. On XBufferOverflow the returned length is the size needed, so a
// 100-byte commit retries with 101 bytes and the second call's 100 bytes are kept. Any status
// without characters, or a length of zero or less, gives an empty string.
std::string committedText(const TextLookup& lookup) {
    std::string text(64, '\0');
    Status status = 0;
    int length = lookup(text.data(), static_cast<int>(text.size()), &status);
    // The input method keeps a longer text for a second call with room for it.
    if (status == XBufferOverflow && length > 0) {
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = lookup(text.data(), static_cast<int>(text.size()), &status);
    }
    if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return {};
    // The min keeps the resize from growing the string past what the lookup could have filled.
    text.resize(std::min(static_cast<std::size_t>(length), text.size()));
    return text;
}

void detectAutoRepeat() {
    static bool asked = false;
    // asked is set only once a display exists, so a call made before the connection is tried again
    // later.
    if (asked || !x11::display()) return;
    asked = true;
    // Autorepeat then sends presses only, so a held key is a run of presses
    // with the previous-state bit, as on Windows.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11::display(), True, &supported);
}

XIC inputContextOf(WindowRecord& window) {
    // Each window tries once, so a failed context stays null and the key goes through
    // XLookupString. With XIMPreeditNothing and XIMStatusNothing, the window draws no preedit or
    // status area.
    if (window.inputContextTried || !x11::display()) return window.inputContext;
    window.inputContextTried = true;
    openInputMethod();
    if (inputMethod) {
        window.inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                        XNClientWindow, window.xid, XNFocusWindow, window.xid, nullptr);
    }
    return window.inputContext;
}

// Order matters. noteModifiers applies the event's state, which is from before this key, and then
// noteKey applies the key itself. Events for windows this code does not know are dropped.
void translate(XKeyEvent& event) {
    WindowRecord* window = windows::findX(event.window);
    if (!window) return;
    const bool press = event.type == KeyPress;
    const std::uint32_t keysym = baseKeysym(event);
    const VirtualKeyInfo info = keyInfoFromKeysym(keysym);
    const UINT code = info.code;
    noteModifiers(event.state);

    // Read before noteKey updates the table, so a repeated press of a key already down keeps the
    // previous-state bit. A code of 0 leaves the table untouched but is still queued, with wParam
    // 0.
    const bool wasDown = code && (keyStates[code] & keyDown);
    if (code) noteKey(code, keysym, press);

    // The Alt key's own press has no Mod1Mask in its state yet, so the code is checked too.
    const bool alt = (event.state & Mod1Mask) || code == VK_MENU;
    const bool control = (event.state & ControlMask) || code == VK_CONTROL;
    // Alt combinations (without Ctrl, which makes them AltGr) and F10 are
    // system keys.
    const bool system = (alt && !control) || code == VK_F10;
    UINT message = press ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = press ? WM_SYSKEYDOWN : WM_SYSKEYUP;

    // The lParam layout of key messages: repeat count 1 in bits 0-15, scan code from bit 16,
    // extended key at 24, Alt context at 29, previous state at 30, and release at 31. An
    // auto-repeated 'A' press gives 1 | scan<<16 | 1<<30.
    DWORD bits = 1;
    bits |= static_cast<DWORD>(info.scanCode) << 16;
    if (info.extended) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (!press || wasDown) bits |= 1u << 30;
    if (!press) bits |= 1u << 31;

    MSG msg;
    msg.hwnd = window->xid;
    msg.message = message;
    msg.wParam = code;
    msg.lParam = static_cast<LPARAM>(bits);
    // Only presses carry typed text; releases queue an empty string.
    loop::queueInput(msg, press ? typedText(event, *window) : std::u16string());
}

void refreshState() {
    Display* display = x11::display();
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // The 32-byte keymap holds one bit per keycode, so keycode 50 is byte 6, bit 2. Codes without
    // a keysym or keycode keep their previous down bit.
    for (UINT code = 1; code < keyStates.size(); ++code) {
        const std::uint32_t keysym = keysymFromVirtualKey(code);
        if (!keysym) continue;
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        if (keycode) setDown(code, (keys[keycode / 8] >> (keycode % 8)) & 1);
    }
    XkbStateRec state{};
    // Only Caps Lock and Num Lock are resynced from the locked modifiers; the Scroll Lock toggle
    // is kept as tracked.
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
        auto toggle = [](UINT code, bool on) {
            keyStates[code] = static_cast<BYTE>((keyStates[code] & ~keyToggled) | (on ? keyToggled : 0));
        };
        toggle(VK_CAPITAL, state.locked_mods & LockMask);
        toggle(VK_NUMLOCK, state.locked_mods & Mod2Mask);
    }
    // Copied so GetKeyState agrees with the live table right after a resync.
    messageStates = keyStates;
}

const KeyStates& liveStates() {
    return keyStates;
}

const KeyStates& handledStates() {
    return messageStates;
}

// Replaces the snapshot GetKeyState reports, without touching the live table.
void takeStates(const KeyStates& states) {
    messageStates = states;
}

// Sets the shared modifier codes and the mouse buttons from an X state mask, where Button2 is the
// middle button and Button3 the right.
void noteModifiers(unsigned int state) {
    setDown(VK_SHIFT, state & ShiftMask);
    setDown(VK_CONTROL, state & ControlMask);
    setDown(VK_MENU, state & Mod1Mask);
    setDown(VK_LBUTTON, state & Button1Mask);
    setDown(VK_MBUTTON, state & Button2Mask);
    setDown(VK_RBUTTON, state & Button3Mask);
}

}  // namespace keyboard

// Codes 0 and past 255 give 0. A down key sets 0x8000, which reads negative as a short, so Caps
// Lock down and on gives 0x8001.
short GetKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= static_cast<int>(messageStates.size())) return 0;
    const BYTE state = messageStates[static_cast<std::size_t>(virtualKey)];
    return static_cast<short>(((state & keyDown) ? 0x8000 : 0) | (state & keyToggled));
}

// Asks the server on every call and never reports the toggled bit. Mouse buttons come from the
// pointer's mask and keys from the keymap bitmap, and the shared modifiers count as down when
// either side is.
short GetAsyncKeyState(int virtualKey) {
    Display* display = x11::connected() ? x11::display() : nullptr;
    if (!display || virtualKey <= 0 || virtualKey > 255) return 0;
    const auto code = static_cast<UINT>(virtualKey);
    if (code == VK_LBUTTON || code == VK_RBUTTON || code == VK_MBUTTON) {
        Window root = 0;
        Window child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, x11::rootWindow(), &root, &child, &rx, &ry, &wx, &wy, &mask);
        const unsigned button = code == VK_LBUTTON ? Button1Mask : code == VK_RBUTTON ? Button3Mask : Button2Mask;
        return static_cast<short>((mask & button) ? 0x8000 : 0);
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    auto isDown = [&](UINT c) {
        const std::uint32_t keysym = keysymFromVirtualKey(c);
        const KeyCode keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
        return keycode && ((keys[keycode / 8] >> (keycode % 8)) & 1);
    };
    bool down = isDown(code);
    if (code == VK_SHIFT) down = isDown(VK_LSHIFT) || isDown(VK_RSHIFT);
    if (code == VK_CONTROL) down = isDown(VK_LCONTROL) || isDown(VK_RCONTROL);
    if (code == VK_MENU) down = isDown(VK_LMENU) || isDown(VK_RMENU);
    return static_cast<short>(down ? 0x8000 : 0);
}

// Reads the snapshot, not the server, so it answers as of the message being handled.
bool keyHeld(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}
