// XDND (version 5) on the receiving side: the window advertises XdndAware,
// answers every XdndPosition with an XdndStatus from its drop target, fetches
// the XdndSelection as text/uri-list on XdndDrop (in pieces when the list is
// large), answers XdndFinished and posts WM_DROPFILES.
#include "platform/drag_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/code_page.h"
#include "platform/input_internal.h"
#include "platform/message_loop_internal.h"
#include "platform/message_queue.h"
#include "platform/window_record.h"
#include "platform/window_system.h"
#include "platform/x11_connection.h"

namespace {

// The version announced in XdndAware; the version a source sends in XdndEnter is kept separately
// in the session.
constexpr long XdndVersion = 5;
// Longer lists than this (in 32-bit units of the property) are refused
// rather than read in part: about 64 MB of URIs.
constexpr long MaxListUnits = 16L * 1024 * 1024;

// What one WM_DROPFILES handle holds until DragFinish: the window, the decoded paths and the drop
// point in client coordinates.
struct DropRecord {
    HWND hwnd = 0;
    std::vector<std::u16string> paths;
    POINT point{};
    bool inClient = false;
};

// How one window takes part; refreshAware erases an entry that has neither field set.
struct Participant {
    bool acceptFiles = false;
    DropTarget* target = nullptr;
};

// A drag in progress over one of our windows (one at a time).
struct Session {
    // The source window named in XdndEnter; XdndPosition and XdndDrop from any other window are
    // ignored.
    Window source = 0;
    HWND hwnd = 0;
    long version = 0;
    // Set only for version 3 or later sources whose types include text/uri-list; without it every
    // status refuses.
    bool offersUris = false;
    bool accepted = false;  // the last status sent
    bool entered = false;   // the drop target's DragEnter was called
    POINT screen{};
    // After XdndDrop: the selection is being fetched.
    bool fetching = false;
    // The source answered with an INCR property, so the list arrives in pieces that are gathered
    // in received.
    bool incremental = false;
    std::string received;
};

// Windows with DragAcceptFiles or a registered target; handleEvent ignores everything while this
// is empty.
std::map<HWND, Participant> participants;
// The single session, reset by assigning a fresh Session whenever a drag ends, fails or is
// delivered.
Session drag;
// Records keyed by the handle passed in wParam; DragFinish erases one, and deliver erases those
// whose window the loop no longer knows.
std::map<HDROP, std::unique_ptr<DropRecord>> drops;
HDROP nextHandle = 1;

Atom atom(const char* name) {
    return x11::atom(name);
}

Atom dropProperty() {
    return atom("QUELMOR_XDND_DROP");
}

// Sets XdndAware to the version 5, or deletes it; unknown windows and a missing display are
// skipped, and X errors are caught by the trap and ignored.
void publishAware(HWND hwnd, bool aware) {
    Display* display = x11::display();
    if (!display || !windows::find(hwnd)) return;
    x11::ErrorTrap trap;
    if (aware) {
        long version = XdndVersion;
        XChangeProperty(display, static_cast<Window>(hwnd), atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(display, static_cast<Window>(hwnd), atom("XdndAware"));
    }
    trap.failed();
}

void refreshAware(HWND hwnd) {
    auto found = participants.find(hwnd);
    // Example: DragAcceptFiles(h, FALSE) on a window with no target leaves neither field set, so
    // the entry goes and XdndAware is removed.
    const bool aware = found != participants.end() && (found->second.acceptFiles || found->second.target);
    if (found != participants.end() && !aware) participants.erase(found);
    publishAware(hwnd, aware);
}

// Sends a 32-bit client message with five longs to the current source; nothing is sent before
// XdndEnter has set a source.
void sendToSource(Atom type, const long (&data)[5]) {
    Display* display = x11::display();
    if (!display || !drag.source) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = drag.source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    x11::ErrorTrap trap;
    XSendEvent(display, drag.source, False, NoEventMask, &event);
    trap.failed();  // a source that went away is not our problem
}

// Remembers the answer in drag.accepted, which onDrop checks; the first long is our window, the
// last the copy action when accepting and 0 otherwise.
void sendStatus(bool accept) {
    drag.accepted = accept;
    // Bit 1: positions are wanted everywhere, as the answer depends on the
    // list under the pointer.
    const long data[5] = {static_cast<long>(drag.hwnd), (accept ? 1L : 0L) | 2L, 0, 0,
                          accept ? static_cast<long>(atom("XdndActionCopy")) : 0L};
    sendToSource(atom("XdndStatus"), data);
}

void sendFinished(bool accepted) {
    const long data[5] = {static_cast<long>(drag.hwnd), accepted ? 1L : 0L,
                          accepted ? static_cast<long>(atom("XdndActionCopy")) : 0L, 0, 0};
    sendToSource(atom("XdndFinished"), data);
}

// Calls DragLeave only when DragEnter was called in this session and the window still has a
// target, so each DragEnter gets at most one DragLeave.
void leaveTarget() {
    auto found = participants.find(drag.hwnd);
    if (drag.entered && found != participants.end() && found->second.target)
        found->second.target->DragLeave();
    drag.entered = false;
}

void endSession() {
    leaveTarget();
    drag = Session{};
}

// Whether the source offers text/uri-list, either among the up to three types in the message
// itself or in its XdndTypeList property.
bool typeListHasUris(const XClientMessageEvent& message) {
    const Atom uris = atom("text/uri-list");
    if (message.data.l[1] & 1) {
        // More than three types: the source lists them in XdndTypeList.
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        x11::ErrorTrap trap;
        const int status =
            XGetWindowProperty(x11::display(), static_cast<Window>(message.data.l[0]), atom("XdndTypeList"),
                               0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data);
        trap.failed();
        bool found = false;
        if (status == Success && data && format == 32) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            found = std::find(atoms, atoms + count, uris) != atoms + count;
        }
        if (data) XFree(data);
        return found;
    }
    for (int i = 2; i < 5; ++i) {
        if (static_cast<Atom>(message.data.l[i]) == uris) return true;
    }
    return false;
}

void onEnter(HWND hwnd, const XClientMessageEvent& message) {
    endSession();
    drag.source = static_cast<Window>(message.data.l[0]);
    drag.hwnd = hwnd;
    // The protocol version is the top byte of the second long: 0x05000000 gives 5.
    drag.version = (message.data.l[1] >> 24) & 0xFF;
    drag.offersUris = drag.version >= 3 && typeListHasUris(message);
}

// A position from the session's source over the session's window always gets a status, a refusal
// included; nothing is answered once the list is being fetched.
void onPosition(HWND hwnd, const XClientMessageEvent& message) {
    if (hwnd != drag.hwnd || static_cast<Window>(message.data.l[0]) != drag.source || drag.fetching) return;
    // The root position is packed x high, y low: 0x00640032 gives x 100 and y 50.
    drag.screen.x = static_cast<LONG>((message.data.l[2] >> 16) & 0xFFFF);
    drag.screen.y = static_cast<LONG>(message.data.l[2] & 0xFFFF);
    bool accept = false;
    auto found = participants.find(hwnd);
    if (drag.offersUris && found != participants.end()) {
        const Participant& who = found->second;
        accept = who.acceptFiles;
        if (who.target) {
            if (!drag.entered) {
                drag.entered = true;
                who.target->DragEnter();
            }
            // A registered target alone never accepts: the drop also needs DragAcceptFiles, and
            // then the target's DragOver must return S_OK.
            accept = accept && who.target->DragOver(drag.screen) == S_OK;
        }
    }
    sendStatus(accept);
}

void deliver(const std::string& list) {
    auto record = std::make_unique<DropRecord>();
    record->hwnd = drag.hwnd;
    record->paths = pathsFromUriList(list);
    // A list with no local files, or a window destroyed during the fetch, is refused and the
    // record discarded without queuing any message.
    if (record->paths.empty() || !windows::find(drag.hwnd)) {
        sendFinished(false);
        return;
    }
    POINT client = drag.screen;
    ScreenToClient(drag.hwnd, &client);
    record->point = client;
    RECT area{};
    GetClientRect(drag.hwnd, &area);
    record->inClient =
        client.x >= area.left && client.y >= area.top && client.x < area.right && client.y < area.bottom;

    // Drops whose window went away before their message was handled.
    std::erase_if(drops, [](const auto& entry) { return !loop::isKnownWindow(entry.second->hwnd); });
    const HDROP handle = nextHandle++;
    drops.emplace(handle, std::move(record));
    // The dragging program holds the keyboard: the keys are read from the
    // server, so that Ctrl and Shift count as they are at the drop.
    keyboard::refreshState();
    MSG message{};
    message.hwnd = drag.hwnd;
    message.message = WM_DROPFILES;
    message.wParam = handle;
    loop::queueInput(message);
    // The source hears of the acceptance as soon as the message is queued, before the window
    // handles it.
    sendFinished(true);
}

void onDrop(HWND hwnd, const XClientMessageEvent& message) {
    if (hwnd != drag.hwnd || static_cast<Window>(message.data.l[0]) != drag.source || drag.fetching) return;
    // The target's part of the drag ends at the drop, before the list arrives.
    leaveTarget();
    // The answer to the last XdndPosition decides the drop; a refused drop is finished at once.
    if (!drag.accepted) {
        sendFinished(false);
        drag = Session{};
        return;
    }
    drag.fetching = true;
    const Time time = drag.version >= 1 ? static_cast<Time>(message.data.l[2]) : CurrentTime;
    x11::ErrorTrap trap;
    // Clearing the property first keeps a value left from an earlier drop from being read as this
    // one.
    XDeleteProperty(x11::display(), static_cast<Window>(hwnd), dropProperty());
    XConvertSelection(x11::display(), atom("XdndSelection"), atom("text/uri-list"), dropProperty(),
                      static_cast<Window>(hwnd), time);
    trap.failed();
}

// Reads and deletes the drop property. False when it cannot be read whole.
bool takeProperty(Atom& type, std::string& bytes) {
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    x11::ErrorTrap trap;
    const int status =
        XGetWindowProperty(x11::display(), static_cast<Window>(drag.hwnd), dropProperty(), 0, MaxListUnits,
                           True, AnyPropertyType, &type, &format, &items, &after, &data);
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    // A nonzero after means the list is longer than MaxListUnits; Xlib deletes the property only
    // when all of it was read, so the caller deletes it before refusing.
    if (trap.failed() || status != Success || after != 0) return false;
    bytes.clear();
    // Only 8-bit data is kept; any other format yields empty bytes, which deliver turns into a
    // refusal.
    if (data && format == 8) bytes.assign(reinterpret_cast<const char*>(data), items);
    return true;
}

void onSelection(const XSelectionEvent& selection) {
    // None means the source could not convert the selection to text/uri-list.
    if (selection.property == None) {
        sendFinished(false);
        drag = Session{};
        return;
    }
    Atom type = None;
    std::string bytes;
    if (!takeProperty(type, bytes)) {
        // Cut lists are never dropped in part.
        XDeleteProperty(x11::display(), static_cast<Window>(drag.hwnd), dropProperty());
        sendFinished(false);
        drag = Session{};
        return;
    }
    if (type == atom("INCR")) {
        // Deleting the property asked for the first piece.
        drag.incremental = true;
        drag.received.clear();
        return;
    }
    deliver(bytes);
    drag = Session{};
}

// Handles one INCR piece: each read deletes the property, which asks for the next, and a
// zero-length piece ends the transfer and delivers everything gathered.
void onPiece() {
    Atom type = None;
    std::string piece;
    if (!takeProperty(type, piece) ||
        drag.received.size() + piece.size() > 4 * static_cast<size_t>(MaxListUnits)) {
        sendFinished(false);
        drag = Session{};
        return;
    }
    if (!piece.empty()) {
        drag.received += piece;
        return;
    }
    deliver(drag.received);
    drag = Session{};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The file name of one URI, or empty when it is not a local file.
std::string fileNameOf(std::string_view uri) {
    if (!startsWithIgnoringCase(uri, "file:")) return {};
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return {};
        const std::string_view host = rest.substr(0, slash);
        // The host must be empty or exactly localhost, in any case.
        if (!host.empty() && !(host.size() == 9 && startsWithIgnoringCase(host, "localhost"))) return {};
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return {};
    std::string name;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            name.push_back(rest[i]);
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        // An escape without two hex digits after it, or %00, makes the whole URI unusable.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return {};
        name.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return name;
}

}  // namespace

namespace dragDrop {

// Returns true when the event belonged to a drag and was consumed. Client messages count only for
// participating windows; selection and property events are looked at only while a dropped list is
// being fetched.
bool handleEvent(XEvent& event) {
    if (participants.empty()) return false;
    if (event.type == ClientMessage) {
        const auto hwnd = static_cast<HWND>(event.xclient.window);
        if (!participants.count(hwnd)) return false;
        const Atom type = event.xclient.message_type;
        if (type == atom("XdndEnter")) {
            onEnter(hwnd, event.xclient);
        } else if (type == atom("XdndPosition")) {
            onPosition(hwnd, event.xclient);
        } else if (type == atom("XdndLeave")) {
            if (hwnd == drag.hwnd && !drag.fetching) endSession();
        } else if (type == atom("XdndDrop")) {
            onDrop(hwnd, event.xclient);
        } else {
            return false;
        }
        return true;
    }
    if (!drag.fetching) return false;
    if (event.type == SelectionNotify && event.xselection.requestor == static_cast<Window>(drag.hwnd) &&
        event.xselection.selection == atom("XdndSelection")) {
        // A second SelectionNotify during an INCR transfer is consumed without effect.
        if (!drag.incremental) onSelection(event.xselection);
        return true;
    }
    if (event.type == PropertyNotify && drag.incremental &&
        event.xproperty.window == static_cast<Window>(drag.hwnd) && event.xproperty.atom == dropProperty() &&
        event.xproperty.state == PropertyNewValue) {
        onPiece();
        return true;
    }
    return false;
}

// Forgets a session on the window without calling DragLeave or answering the source, and removes
// its participant entry; its undelivered drops are erased with the next delivery.
void windowDestroyed(HWND hwnd) {
    if (drag.hwnd == hwnd) drag = Session{};
    participants.erase(hwnd);
}

}  // namespace dragDrop

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!windows::find(hwnd)) return;
    // operator[] creates the entry, which refreshAware erases again when neither way of taking
    // part is left on.
    participants[hwnd].acceptFiles = accept != FALSE;
    refreshAware(hwnd);
}

HRESULT RegisterDragDrop(HWND hwnd, DropTarget* target) {
    if (!windows::find(hwnd) || !target) return E_FAIL;
    participants[hwnd].target = target;
    refreshAware(hwnd);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    auto found = participants.find(hwnd);
    if (found == participants.end() || !found->second.target) return E_FAIL;
    // A drag in progress over the window gets DragLeave before the target pointer is cleared.
    if (drag.hwnd == hwnd) leaveTarget();
    found->second.target = nullptr;
    refreshAware(hwnd);
    return S_OK;
}

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size) {
    auto found = drops.find(drop);
    if (found == drops.end()) return 0;
    const std::vector<std::u16string>& paths = found->second->paths;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
    if (index >= paths.size()) return 0;
    const std::u16string& path = paths[index];
    if (!buffer) return static_cast<UINT>(path.size());
    if (size == 0) return 0;
    // Example: for the path /tmp/ab (7 units) and size 4, the three units /tm and a terminator are
    // written and 3 is returned.
    const std::size_t units = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.data(), units, buffer);
    buffer[units] = u'\0';
    return static_cast<UINT>(units);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    auto found = drops.find(drop);
    if (found == drops.end() || !point) return FALSE;
    *point = found->second->point;
    // The point is written even when it lies outside the client area; only the return value tells.
    return found->second->inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
    drops.erase(drop);
}

std::vector<std::u16string> pathsFromUriList(std::string_view list) {
    std::vector<std::u16string> paths;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::string name = fileNameOf(line);
        if (!name.empty()) paths.push_back(pathToUtf16(name));
    }
    return paths;
}
