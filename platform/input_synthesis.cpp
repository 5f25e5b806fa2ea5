#include "platform/input_synthesis.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/virtual_keys.h"
#include "platform/x11_connection.h"

bool inputSynthesisAvailable() {
    Display* display = x11::display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR) {
    Display* display = x11::display();
    if (!display) return;
    const std::uint32_t keysym = keysymFromVirtualKey(virtualKey);
    const KeyCode keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (!keycode) return;
    XTestFakeKeyEvent(display, keycode, (flags & KEYEVENTF_KEYUP) ? False : True, CurrentTime);
    XFlush(display);
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
    Display* display = x11::display();
    if (!display) return;
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            XTestFakeMotionEvent(display, x11::screenNumber(), static_cast<int>(dx), static_cast<int>(dy), CurrentTime);
        } else {
            XTestFakeRelativeMotionEvent(display, static_cast<int>(dx), static_cast<int>(dy), CurrentTime);
        }
    }
    const struct {
        DWORD flag;
        unsigned button;
        bool press;
    } buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, 1, true},    {MOUSEEVENTF_LEFTUP, 1, false},  {MOUSEEVENTF_RIGHTDOWN, 3, true},
        {MOUSEEVENTF_RIGHTUP, 3, false},    {MOUSEEVENTF_MIDDLEDOWN, 2, true}, {MOUSEEVENTF_MIDDLEUP, 2, false},
    };
    for (const auto& b : buttons) {
        if (flags & b.flag) XTestFakeButtonEvent(display, b.button, b.press ? True : False, CurrentTime);
    }
    if (flags & MOUSEEVENTF_WHEEL) {
        const int notches = static_cast<int>(data) / WHEEL_DELTA;
        const unsigned button = notches > 0 ? 4 : 5;
        for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
            XTestFakeButtonEvent(display, button, True, CurrentTime);
            XTestFakeButtonEvent(display, button, False, CurrentTime);
        }
    }
    XFlush(display);
}
