/*
 * Puts text on the X CLIPBOARD selection and reads it back through one hidden InputOnly window
 * that is created on first use. Writing stores the text as UTF-8 and claims ownership. Other
 * clients' SelectionRequest events then reach answerRequest, either through clipboard::handleEvent
 * or while a read is waiting. Reading asks the owner to convert into a property on the helper
 * window, waits up to a second for SelectionNotify, then takes the property, following INCR
 * transfers piece by piece. All state is plain globals used from the GUI thread.
 */
#include "platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <vector>

#include "platform/code_page.h"
#include "platform/input_internal.h"
#include "platform/timers.h"
#include "platform/x11_connection.h"

namespace {

// Budget in milliseconds for one waitFor call; each INCR piece starts a fresh wait of its own.
constexpr int answerTimeoutMs = 1000;

// GUI thread only.
Window helperWindow = 0;
std::string ownedText;  // UTF-8, valid while we own the selection
bool owning = false;

// Creates the helper window lazily and returns 0 without a display; PropertyChangeMask is what
// delivers the PropertyNotify events INCR reading waits for.
Window helper() {
    if (!helperWindow && x11::display()) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        helperWindow = XCreateWindow(x11::display(), x11::rootWindow(), -10, -10, 1, 1, 0, 0, InputOnly,
                                     CopyFromParent, CWEventMask, &attributes);
    }
    return helperWindow;
}

// Units up to U+00FF keep their value as one byte, which is Latin-1 for STRING requests; anything
// higher becomes '?'.
std::string latin1(const std::string& utf8) {
    std::string out;
    for (char16_t c : utf8ToUtf16(utf8)) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

// Writes the text into the requestor's property and always sends SelectionNotify; a reply property
// of None tells the requestor the conversion was refused, which happens when not owning, for
// another selection, or for an unlisted target.
void answerRequest(const XSelectionRequestEvent& request) {
    Display* display = x11::display();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients leave the property out and mean the target's name.
    reply.property = request.property != None ? request.property : request.target;

    const Atom utf8 = x11::atom("UTF8_STRING");
    const Atom targets = x11::atom("TARGETS");
    const Atom plain = x11::atom("text/plain;charset=utf-8");
    x11::ErrorTrap trap;
    if (!owning || request.selection != x11::atom("CLIPBOARD")) {
        reply.property = None;
    } else if (request.target == targets) {
        // TARGETS lists every target this function answers with data, TARGETS itself included.
        Atom offered[] = {targets, utf8, plain, x11::atom("TEXT"), XA_STRING};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 5);
    } else if (request.target == utf8 || request.target == plain || request.target == x11::atom("TEXT")) {
        XChangeProperty(display, request.requestor, reply.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(ownedText.data()), static_cast<int>(ownedText.size()));
    } else if (request.target == XA_STRING) {
        const std::string bytes = latin1(ownedText);
        XChangeProperty(display, request.requestor, reply.property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    } else {
        reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    trap.failed();  // a requestor that went away is not our problem
}

// Waits for an event of the type on the helper window, leaving others queued.
bool waitFor(int type, XEvent& event) {
    Display* display = x11::display();
    const DWORD start = GetTickCount();
    for (;;) {
        if (XCheckTypedWindowEvent(display, helper(), type, &event)) return true;
        // Our own requests may arrive meanwhile (another client asking us).
        XEvent request;
        while (XCheckTypedEvent(display, SelectionRequest, &request)) answerRequest(request.xselectionrequest);
        const int spent = static_cast<int>(GetTickCount() - start);
        if (spent >= answerTimeoutMs) return false;
        // Flush so pending requests and replies reach the server before sleeping.
        XFlush(display);
        // Sleep until the connection has data or the time left runs out; XEventsQueued then reads
        // that data into Xlib's queue so the checks above can find it.
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, answerTimeoutMs - spent);
        XEventsQueued(display, QueuedAfterReading);
    }
}

// Reads and deletes the property in one call, and deleting is what tells an INCR sender to send
// its next piece. Only 8-bit data is kept; false only when the read itself fails.
bool takeProperty(Atom property, Atom& type, std::string& bytes) {
    Display* display = x11::display();
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, helper(), property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success) {
        return false;
    }
    if (data && format == 8) bytes.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return true;
}

// Large texts come in pieces (INCR): each new value of the property is the
// next piece, an empty one ends it.
bool readIncrementally(Atom property, std::string& bytes) {
    for (;;) {
        XEvent event;
        do {
            if (!waitFor(PropertyNotify, event)) return false;
        } while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
        Atom type = None;
        std::string piece;
        if (!takeProperty(property, type, piece)) return false;
        if (piece.empty()) return true;
        bytes += piece;
    }
}

bool convert(Atom target, std::string& bytes, Atom& type) {
    Display* display = x11::display();
    const Atom property = x11::atom("QUELMOR_CLIPBOARD");
    XConvertSelection(display, x11::atom("CLIPBOARD"), target, property, helper(), CurrentTime);
    XEvent event;
    if (!waitFor(SelectionNotify, event) || event.xselection.property == None) return false;
    if (!takeProperty(property, type, bytes)) return false;
    // An INCR answer carries no text itself; takeProperty's deletion has already started the
    // transfer, so the pieces follow as new property values.
    if (type == x11::atom("INCR")) {
        bytes.clear();
        return readIncrementally(property, bytes);
    }
    return true;
}

}  // namespace

namespace clipboard {

// Returns true for events that belong to the helper window, so the caller need not handle them
// further; SelectionClear means another client took the clipboard, so the stored text is dropped.
bool handleEvent(XEvent& event) {
    if (!helperWindow) return false;
    if (event.type == SelectionRequest && event.xselectionrequest.owner == helperWindow) {
        answerRequest(event.xselectionrequest);
        return true;
    }
    if (event.type == SelectionClear && event.xselectionclear.window == helperWindow) {
        owning = false;
        ownedText.clear();
        return true;
    }
    return event.xany.window == helperWindow;
}

}  // namespace clipboard

bool writeClipboardText(std::u16string_view text) {
    Display* display = x11::display();
    if (!display || !x11::onGuiThread()) return false;
    ownedText = utf16ToUtf8(text);
    XSetSelectionOwner(display, x11::atom("CLIPBOARD"), helper(), CurrentTime);
    // XSetSelectionOwner reports no result, so ownership is confirmed by asking the server.
    owning = XGetSelectionOwner(display, x11::atom("CLIPBOARD")) == helper();
    if (!owning) ownedText.clear();
    return owning;
}

bool readClipboardText(std::u16string& text) {
    Display* display = x11::display();
    if (!display || !x11::onGuiThread()) return false;
    const Window owner = XGetSelectionOwner(display, x11::atom("CLIPBOARD"));
    if (owner == None) return false;
    // Reading our own selection skips the round trip through the server.
    if (owner == helper() && owning) {
        text = utf8ToUtf16(ownedText);
        return true;
    }
    std::string bytes;
    Atom type = None;
    // UTF8_STRING is tried first; STRING is asked for only after that fails, costing a second wait
    // of up to a second.
    if (convert(x11::atom("UTF8_STRING"), bytes, type)) {
        text = utf8ToUtf16(bytes);
        return true;
    }
    if (convert(XA_STRING, bytes, type)) {
        text.clear();
        // STRING is read as Latin-1, each byte becoming the unit of the same value.
        for (unsigned char c : bytes) text.push_back(c);
        return true;
    }
    return false;
}
