// The list's mouse and tick: scroll bar capture, column resizing and header
// clicks, focus moving, right-button selection painting, double clicks,
// wheel scrolling and font zoom, and the auto-repeat of held keys and arrows.
#include <algorithm>
#include <string>

#include "gui/list_grid.h"
#include "platform/cursors.h"

namespace {

// A key counts as held when the reader returns a negative value, the high bit GetKeyState sets for
// a key that is down.
bool held(int key) {
    return listKeyState(key) < 0;
}

// The system's horizontal resize cursor, loaded by setCursorId and compared with cursorId to tell
// whether the resize cursor is already on.
constexpr int IdcSizeWE = 32644;
// Half-width of the grab zone around a column edge: [edge - 5, edge + 4].
constexpr int EdgeGrabLeft = 5;
constexpr int EdgeGrabRight = 4;
// The pixel height resetFont returns to on Ctrl plus a double click or middle press.
constexpr int DefaultFontHeight = 13;
// Caps both the requested height applyFontHeight keeps stepping past and the number of fonts it
// creates while stepping.
constexpr int LargestSteppedFont = 270;
// From this many rows a zoom measures only the visible page of the key column, and the rest is
// measured as it scrolls into view.
constexpr int ManyRows = 1000;

// The messages that start a scroll bar capture in onMouse; a double click counts as a press.
bool isPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
}

}  // namespace

// Does nothing when the id is unchanged, so repeated moves over one edge do not reload the cursor.
void ListGrid::setCursorId(int id) {
    if (cursorId == id) return;
    cursorId = id;
    // The window sets a widget's cursor on the next move; the resize cursor
    // shows at once. Back to the arrow, the window's own pass decides.
    if (id != IDC_ARROW_ID) SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<unsigned>(id))));
}

// The header is the top strip: the list takes the point but would not take it headerHeight - 1
// pixels higher. A list with header height 0 has no zone.
bool ListGrid::inHeaderZone(int px, int py) {
    return headerHeight != 0 && hitTest(px, py) && !hitTest(px, py - (headerHeight - 1));
}

// Window x becomes content x as px - x + columnShift() in every mouse routine here.
int ListGrid::columnShift() const {
    // In fill mode the columns stay put and only the key column's text moves.
    return fillMode ? 0 : hScroll->position;
}

// The first column with a header cell has nothing with a header to its left:
// its edge would only resize the column itself from its own left side.
int ListGrid::firstHeaderColumn() const {
    for (int c = 0; c < columnCount; ++c) {
        if (columnVisible(c) && columns[c].ownHeader) return c;
    }
    // -1 when no visible column has a header cell; resizeCursor then tests every column from 0.
    return -1;
}

// Hovering shows the resize cursor within the grab zone of a header column's left edge. Example:
// an edge at 120 grabs content x 115 to 124. savedCursor keeps the cursor to go back to and is not
// overwritten while the resize cursor is already shown.
void ListGrid::resizeCursor(int px) {
    const int relative = px - x + columnShift();
    const int first = firstHeaderColumn();
    for (int c = first + 1; c < columnCount; ++c) {
        if (!columnVisible(c) || !columns[c].ownHeader) continue;
        const int edge = columnLeftEdge(c);
        if (relative >= edge - EdgeGrabLeft && relative <= edge + EdgeGrabRight) {
            if (cursorId != IdcSizeWE) savedCursor = cursorId;
            setCursorId(IdcSizeWE);
            return;
        }
    }
    setCursorId(savedCursor);
}

// A left press near a header column's left edge resizes the header column before it, and the first
// one's edge never grabs, since previous starts equal to it. A press well inside a column cycles
// its width mode. Returns false for neither, so onMouse returns 0.
bool ListGrid::mouseOnHeader(int px) {
    const int relative = px + columnShift() - x;
    int previous = -1;
    for (int c = 0; c < columnCount; ++c) {
        if (!columnVisible(c) || !columns[c].ownHeader) continue;
        if (previous < 0) previous = c;
        const int edge = columnLeftEdge(c);
        const ListColumn& column = columns[c];
        // For a column of width 0 only the half of the zone at or left of its edge grabs.
        if (c != previous && relative >= edge - EdgeGrabLeft && relative <= edge + EdgeGrabRight &&
            (relative <= edge || column.width != 0)) {
            resizingColumn = previous;
            columns[previous].widthMode = WidthFixed;
            pressed = true;
            if (cursorId != IdcSizeWE) savedCursor = cursorId;
            setCursorId(IdcSizeWE);
            // Keeps the pointer's distance to the edge, so the edge does not jump when the drag
            // starts.
            resizeGrabOffset = edge - relative;
            return true;
        }
        bool followed = false;
        for (int next = c + 1; next < columnCount && !followed; ++next) followed = columnVisible(next);
        // Example: edge 120 and width 80 cycle on content x 126 to 194; for the last visible
        // column everything right of 125 cycles.
        if (relative > edge + EdgeGrabLeft && (relative < edge + column.width - EdgeGrabLeft || !followed)) {
            // Fit, fixed, fill, and round again.
            static constexpr int nextMode[] = {WidthFixed, WidthFit, WidthFill};
            columns[c].widthMode = nextMode[std::clamp(column.widthMode, 0, 2)];
            redraw();
            return true;
        }
        previous = c;
    }
    return false;
}

// The horizontal bar gets the message first and the vertical one only when it declines; the
// vertical bar's own result is ignored. The result is 1 when a position moved or the message is a
// press, otherwise the horizontal bar's answer.
LRESULT ListGrid::mouseOnScrollBars(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 1;
    const int oldH = hScroll->position;
    const int oldV = vScroll->position;
    // A double click on a bar is a second press.
    const UINT forwarded = message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message;
    const LRESULT taken = hScroll->visible ? hScroll->onMouse(forwarded, wParam, lParam) : 0;
    if (!taken && vScroll->visible) {
        vScroll->onMouse(forwarded, wParam, lParam);
        // The vertical position is a row index: the focus follows it, and setFocusRow clamps it.
        setFocusRow(vScroll->position);
    }
    if (hScroll->position != oldH || vScroll->position != oldV) {
        redraw();
    } else if (!isPress(message)) {
        result = taken;
    }
    // A release of either button ends the capture that onMouse set on the press.
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) scrollCaptured = false;
    return result;
}

// Needs at least one row, which onMouse ensures; the clamps below would otherwise get an upper
// bound under 0. Example: y 100, header 17, row height 16 and py 140 give (124 - 102) / 16 = 1,
// the second visible row.
int ListGrid::rowUnderPointer(int py) {
    const int step = rowHeight();
    const int page = fullRows(true);
    const int shifted = py + 1 - headerHeight;
    int offset = (shifted - y - 2) / step;
    // Division truncates toward zero, so a pointer just above the rows would give 0; this makes it
    // -1.
    if (shifted < y) --offset;
    if (topRow + offset < 1) {
        topRow = 0;
        offset = 0;
    }
    if (offset < 0) {
        // Dragging above the rows scrolls up.
        topRow += offset;
        offset = 0;
    }
    offset = std::min(offset, rowCount - 1 - topRow);
    // When the chosen row would pass the bottom of the row area, topRow moves so that row is the
    // last full one.
    if ((offset + 1) * step + 2 > height - visibleHBarHeight() - headerHeight) {
        // Dragging below the rows scrolls down.
        topRow = topRow + offset - page + 1;
        offset = page - 1;
    }
    topRow = std::clamp(topRow, 0, rowCount - 1);
    return std::min(topRow + offset, rowCount - 1);
}

// x includes the horizontal shift, but y counts from the top of the visible rows, not from row 0.
// Clicks below the last row, on a column edge or outside every column report nothing.
void ListGrid::clickCell(int px, int py) {
    if (!callback) return;
    const int contentX = px + columnShift() - x;
    const int contentY = py + 1 - headerHeight - y;
    if (contentY / rowHeight() >= rowCount - topRow) return;
    for (int c = 0; c < columnCount; ++c) {
        if (!columnVisible(c)) continue;
        const int edge = columnLeftEdge(c);
        if (edge < contentX && contentX < edge + columns[c].width) {
            callBack(WM_LISTCELLCLICK, static_cast<WPARAM>(c),
                     MAKELPARAM(static_cast<unsigned>(contentX), static_cast<unsigned>(contentY)));
            return;
        }
    }
}

LRESULT ListGrid::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    const bool inside = hitTest(px, py);

    // A press on a visible bar captures the mouse. Every message then goes to the bars until a
    // button is released, even outside the list.
    if (isPress(message) &&
        ((vScroll->visible && vScroll->hitTest(px, py)) || (hScroll->visible && hScroll->hitTest(px, py)))) {
        scrollCaptured = true;
    }
    if (scrollCaptured) return mouseOnScrollBars(message, wParam, lParam);
    // An empty list takes no other mouse input.
    if (rowCount == 0) return 0;

    const bool header = inHeaderZone(px, py);
    const WPARAM buttons = wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (message == WM_MOUSEMOVE && buttons == 0 && header) {
        resizeCursor(px);
    } else if (resizingColumn < 0) {
        setCursorId(savedCursor);
    }

    if (message == WM_LBUTTONDOWN && header) return mouseOnHeader(px) ? 1 : 0;

    // The resized width is the pointer's content x plus the grab offset, minus the column's left
    // edge, never below 0. Example: left edge 50, offset 2 and pointer at 150 give 102.
    if (resizingColumn >= 0 && message == WM_MOUSEMOVE && pressed) {
        const int resized = px - x + columnShift() + resizeGrabOffset - columnLeftEdge(resizingColumn);
        columns[resizingColumn].width = std::max(0, resized);
        redraw();
        return 1;
    }

    LRESULT result = 0;
    const bool press = (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && inside && !header;
    const bool leftDrag = message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) && pressed;
    // Only with the right button alone held; any modifier flag in wParam stops the paint drag.
    const bool rightDragMove = message == WM_MOUSEMOVE && wParam == MK_RBUTTON && rightDrag;
    if (press || leftDrag || rightDragMove) {
        const int oldTop = topRow;
        const int row = rowUnderPointer(py);
        // A right press acts even on the focus row, so it can toggle that row's selection.
        if (row != focusRow || message == WM_RBUTTONDOWN) {
            // Runs before setFocusRow, while focusRow is still the row the drag came from; every
            // row to the new one gets the value of the first right press.
            if (rightDragMove) paintSelection(focusRow, row, dragValue);
            if (message == WM_RBUTTONDOWN) {
                dragValue = !rows[row].selected;
                rows[row].selected = dragValue ? 1 : 0;
            }
            setFocusRow(row);
            vScroll->setPosition(focusRow);
            result = 1;
            redraw();
        } else if (topRow != oldTop) {
            redraw();
        }
    }

    switch (message) {
        case WM_LBUTTONDOWN:
            if (!press) break;
            clickCell(px, py);
            pressed = true;
            result = 1;
            break;
        case WM_RBUTTONDOWN:
            if (!press) break;
            rightDrag = true;
            result = 1;
            break;
        case WM_MOUSEMOVE:
            if (leftDrag) result = 1;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // Every release ends presses, paint drags and column resizing, wherever it happens; it
            // counts as handled only inside.
            if (inside) result = 1;
            pressed = false;
            rightDrag = false;
            resizingColumn = -1;
            setCursorId(savedCursor);
            break;
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
            // Only in the row area and while the list has the focus.
            if (!inside || header || focusState != FocusHas) break;
            result = 1;
            if (held(VK_CONTROL)) {
                resetFont();
            } else if (onKey(WM_KEYDOWN, VK_RETURN, 0) && callback) {
                // A double click acts as Enter.
                callBack(WM_KEYDOWN, VK_RETURN, 0);
            }
            break;
        case WM_RBUTTONDBLCLK:
            // Passed to the key handler as the numeric keypad's multiply key.
            if (inside && !header) onKey(WM_KEYDOWN, VK_MULTIPLY, 0);
            break;
        case WM_MOUSEWHEEL:
            wheel(wParam);
            result = 1;
            break;
        default:
            break;
    }
    return result;
}

void ListGrid::wheel(WPARAM wParam) {
    // Deltas smaller than one notch give 0 and are dropped, not summed.
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    if (notches == 0) return;
    if (held(VK_CONTROL) || (LOWORD(wParam) & MK_CONTROL)) {
        zoomFont(notches);
        return;
    }
    const bool down = notches < 0;
    // Each notch may move the view one row and always moves the focus one row through the key
    // handler. Example: page 10, topRow 0, focus 3: down keeps the view and focus goes to 4.
    for (int i = 0; i < std::abs(notches); ++i) {
        const int page = fullRows(true);
        if (rowCount > page) {
            // Near the ends the view waits until the focus has crossed the
            // middle of the page.
            if (down && !(topRow == 0 && focusRow + 1 <= page / 2)) ++topRow;
            if (!down && !(topRow == rowCount - page && focusRow - topRow - 1 >= page / 2)) --topRow;
            topRow = std::clamp(topRow, 0, rowCount - page);
        }
        onKey(WM_KEYDOWN, down ? VK_DOWN : VK_UP, 0);
    }
}

void ListGrid::applyFontHeight(int requested, int direction) {
    // The gap between row height and font height is kept across the change.
    const int spacing = rowHeight() - measuredFontHeight();
    const std::u16string face(font.faceName.view());
    int measured = 0;
    // Some heights do not exist in a face: step on in the same direction.
    for (int attempt = 0; attempt < LargestSteppedFont; ++attempt) {
        createFont(font, face.c_str(), requested, 0, DEFAULT_CHARSET);
        measured = measuredFontHeight();
        // Stops when the face gives the asked height, at 270 pixels or above, or when the height
        // cannot go lower than 2; measured is then whatever the last font gave. Example: gap 3,
        // asked 14, face gives 15: step to 15, match, rows 18 high.
        if (measured == requested || requested >= LargestSteppedFont) break;
        const int stepped = std::max(requested + direction, 2);
        if (stepped == requested) break;
        requested = stepped;
    }
    font.height = measured + spacing;
}

void ListGrid::fontChanged(int firstRow, int rowLimit) {
    // The name/extension split and the overflow mark read the cached widths:
    // rows the re-measuring skips are measured when they come into view.
    for (int r = 0; r < rowCount; ++r) rows[r].staleWidths = 1;
    remeasureColumn(keyColumn, firstRow, rowLimit);
}

void ListGrid::zoomFont(int notches) {
    // Never asks for less than 1 pixel; the sign of the notches sets the stepping direction.
    applyFontHeight(std::max(measuredFontHeight() + notches, 1), notches < 0 ? -1 : 1);
    if (rowCount >= ManyRows) {
        fontChanged(topRow, topRow + fullRows(true));
    } else {
        fontChanged(0, rowCount);
    }
    redraw();
}

void ListGrid::resetFont() {
    applyFontHeight(DefaultFontHeight, 1);
    fontChanged(0, rowCount);
    redraw();
}

// With altScroll, each held arrow moves the horizontal bar up to two steps per tick, within 0 to
// range - 1. The vertical bar's tick moves the focus to its position, which steers held scroll
// arrows.
bool ListGrid::onTick() {
    if (altScroll) {
        for (int step = 0; step < 2; ++step) {
            int position = hScroll->position;
            if (held(VK_LEFT)) position = std::max(position - 1, 0);
            if (held(VK_RIGHT)) position = std::min(position + 1, hScroll->range - 1);
            if (position == hScroll->position) continue;
            hScroll->position = position;
            redraw();
        }
    }
    // When the search box's tick returns true, it is given the list's focus state.
    if (searchMode && searchBox->onTick()) searchBox->focusState = focusState;
    bool changed = false;
    if (vScroll->visible && vScroll->onTick()) {
        changed = true;
        if (vScroll->position != focusRow) setFocusRow(vScroll->position);
    }
    if (hScroll->visible && hScroll->onTick()) changed = true;
    if (changed) redraw();
    return true;
}
