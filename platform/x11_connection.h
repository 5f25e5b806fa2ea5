// The process's one connection to the X server (inside platform/ only).
//
// The connection is opened on first use by the thread that becomes the GUI
// thread; every Xlib call goes through that thread. Without a display
// (DISPLAY unset or unreachable, or the connection lost) display() is null
// and the window system's entry points fail softly.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11 {

Display* display();
bool onGuiThread();
// True once the connection is open, without trying to open it, and until it
// is lost.
bool connected();
// The server went away (see session_end.h). Xlib fails on any further
// request, so display() answers null from then on and every path that talks
// to the server checks it (or connected()) first.
bool lost();

int screenNumber();
Window rootWindow();
Visual* visual();
int depth();
int screenWidth();
int screenHeight();
// True when the server's visual stores pixels as 32-bit 0x00RRGGBB words, so
// image surfaces can be put without conversion.
bool directPixelLayout();

Atom atom(const char* name);

// A running window manager that honours the extended hints.
bool hasWindowManager();
// Whether the root window's _NET_SUPPORTED list holds the atom.
bool windowManagerSupports(const char* name);

// XShm, when the server offers it and shares memory with us (checked once).
bool shmAvailable();
int shmCompletionEvent();

// Collects X errors raised between construction and failed(), instead of the
// default handler that ends the process.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to process the requests so far.
    bool failed();
    int errorCode() const { return code_; }

private:
    unsigned long firstSerial_;
    int code_ = 0;
};

// Names a window as every reader expects it: WM_NAME and WM_ICON_NAME as
// Latin-1 STRING when the text fits, else as UTF8_STRING (a STRING holding
// UTF-8 bytes reads as mojibake), and _NET_WM_NAME in UTF-8.
void setWindowName(Window window, const std::string& utf8);

// Reads a 32-bit property list of the window (CARD32, ATOM or WINDOW items).
bool readCardinals(Window window, Atom property, Atom type, long* values, int count);

}  // namespace x11
