// Keyboard, mouse and frame handling behind the X event translation
// (inside platform/).
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <functional>
#include <string>

#include "platform/window_record.h"

namespace keyboard {

// The text an input method commits for one key event, of any length. lookup
// is Xutf8LookupString bound to the event: it writes at most size bytes, sets
// the status, and returns the bytes written, or those needed when the status
// is XBufferOverflow. Empty when nothing was committed.
using TextLookup = std::function<int(char* buffer, int size, Status* status)>;
std::string committedText(const TextLookup& lookup);

// Autorepeat as on Windows (presses only, with the previous-state bit); asked
// once before the first window takes keys.
void detectAutoRepeat();
// The window's input-method context, opened on first use (null when no input
// method opens).
XIC inputContextOf(WindowRecord& window);
void translate(XKeyEvent& event);
// Refreshes the modifier and lock states when the window gains focus.
void refreshState();
// Notes the modifiers of a pointer event (GetKeyState reads them too).
void noteModifiers(unsigned int state);

// GetKeyState answers as of the message being handled: every queued input
// message carries the key states of its moment, which become current when the
// message is taken from the queue.
using KeyStates = std::array<BYTE, 256>;
const KeyStates& liveStates();
const KeyStates& handledStates();
void takeStates(const KeyStates& states);

}  // namespace keyboard

namespace mouse {

void translate(XEvent& event);
void windowDestroyed(HWND hwnd);
// The mouse-message flags for a pointer state.
WPARAM keyFlags(unsigned int state);

}  // namespace mouse

namespace frame {

// Moves or resizes the window from a hit code: through the window manager when
// one runs, else by the platform itself while the button is held.
void beginMoveResize(WindowRecord& window, LRESULT hitCode, int screenX, int screenY, unsigned button);
// Feeds pointer events to a move or resize the platform runs; true when used.
bool handlePointer(XEvent& event);
// The window manager took over a drag; its end shows at the next pointer event.
void pointerSeen();
LRESULT hitTest(const WindowRecord& window, int screenX, int screenY);

}  // namespace frame

namespace cursors {

// Cursor shapes for the frame's hit codes, shown while the pointer is over it.
void showForHitCode(Window xid, LRESULT hitCode);
void pointerOver(Window xid);

}  // namespace cursors

namespace activation {

// Starts following the window manager's active window (once per connection).
void watch();
// A change of _NET_ACTIVE_WINDOW on the root window (true when the event was one).
bool handleEvent(const XEvent& event);

}  // namespace activation

namespace hotkeys {

// Presses of registered hotkeys on the root window become WM_HOTKEY (true
// when the event was one of them); a new keyboard mapping moves the grabs to
// the keys that now carry the registered symbols.
bool handleEvent(const XEvent& event);

}  // namespace hotkeys

namespace layoutSwitch {

// The layout switcher's key and requests for its named mark (true when the
// event was one of them).
bool handleEvent(const XEvent& event);

}  // namespace layoutSwitch

namespace clipboard {

// Selection traffic for the clipboard (true when the event was one).
bool handleEvent(XEvent& event);

}  // namespace clipboard

namespace systemTray {

// The tray icons' windows, the tray manager's arrival and departure (true
// when the event was one of them).
bool handleEvent(const XEvent& event);

}  // namespace systemTray

namespace dragDrop {

// XDND messages to our windows and the selection traffic of a drop (true
// when the event was one of them).
bool handleEvent(XEvent& event);
void windowDestroyed(HWND hwnd);

}  // namespace dragDrop
