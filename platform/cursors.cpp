/*
 * Emulates Windows cursor handles on X11. Each id maps to one record holding an X font cursor that
 * is created when first needed and kept for the life of the process. SetCursor remembers the
 * program's cursor and shows it on the window last passed to pointerOver. showForHitCode puts
 * resize arrows over a frame edge and brings the program's cursor back elsewhere. Every change
 * goes through show, which skips the X call when that window already shows that cursor.
 */
#include "platform/cursors.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <map>

#include "platform/input_internal.h"
#include "platform/x11_connection.h"

// The shape starts as the arrow and is set by byId; the cursor stays 0 until xCursor first needs
// it.
struct CursorRecord {
    unsigned shape = XC_left_ptr;
    Cursor cursor = 0;
};

namespace {

// GUI thread only. Cursors live as long as the process, like system cursors.
std::map<unsigned, CursorRecord> cursorsById;
HCURSOR current = nullptr;
Window pointerWindow = 0;
Window shownOn = 0;
// Together with shownOn, this is the last cursor defined on a window, so a repeated request makes
// no X call.
Cursor shownCursor = 0;

unsigned fontShape(unsigned id) {
    switch (id) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    default: return XC_left_ptr;
    }
}

// Creates the X cursor on first use. With no display it returns 0 and tries again on the next
// call.
Cursor xCursor(CursorRecord& record) {
    if (!record.cursor && x11::display()) record.cursor = XCreateFontCursor(x11::display(), record.shape);
    return record.cursor;
}

void show(Window xid, Cursor cursor) {
    if (!xid || !x11::display() || (xid == shownOn && cursor == shownCursor)) return;
    x11::ErrorTrap trap;
    XDefineCursor(x11::display(), xid, cursor);
    shownOn = xid;
    shownCursor = cursor;
}

// try_emplace returns the existing record for an id seen before, so every load of one id gives the
// same handle. Map nodes never move, so the pointer stays valid.
HCURSOR byId(unsigned id) {
    auto [entry, added] = cursorsById.try_emplace(id);
    if (added) entry->second.shape = fontShape(id);
    return &entry->second;
}

}  // namespace

namespace cursors {

void showForHitCode(Window xid, LRESULT hitCode) {
    unsigned id = 0;
    switch (hitCode) {
    case HTLEFT: case HTRIGHT: id = 32644; break;
    case HTTOP: case HTBOTTOM: id = 32645; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: id = 32642; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = 32643; break;
    default: break;
    }
    // Other hit codes restore the program's cursor only when this window currently shows something
    // else, such as an arrow left from the frame.
    if (id) {
        show(xid, xCursor(*byId(id)));
    } else if (current && shownOn == xid && shownCursor != xCursor(*current)) {
        // Back from the frame: the program's own cursor again.
        show(xid, xCursor(*current));
    }
}

void pointerOver(Window xid) {
    pointerWindow = xid;
}

}  // namespace cursors

HCURSOR LoadCursorW(HINSTANCE module, const char16_t* id) {
    if (module || !IS_INTRESOURCE(id)) return nullptr;
    return byId(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id)));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = current;
    current = cursor;
    // The cursor is recorded even without a connection; show does nothing while no window has been
    // reported under the pointer.
    if (cursor && x11::connected()) show(pointerWindow, xCursor(*cursor));
    return previous;
}

HCURSOR GetCursor() {
    return current;
}
