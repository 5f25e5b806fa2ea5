// The list's keyboard: search routing, navigation with Shift painting the
// selection, the keypad selection keys and copying to the clipboard.
#include <algorithm>
#include <string>

#include "core/clipboard.h"
#include "core/text_buffer.h"
#include "gui/list_grid.h"
#include "platform/failure_log.h"

namespace {

bool held(int key) {
    return listKeyState(key) < 0;
}

bool isLetterOrDigit(WPARAM key) {
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

}  // namespace

bool ListGrid::onKey(UINT message, WPARAM wParam, LPARAM lParam) {
    startSearch(message, wParam, lParam);
    leaveSearch(message, wParam);
    // Ctrl+Enter in search mode hops to the next hit, or to the previous one with Shift.
    // leaveSearch lets Ctrl+Enter through, so the search stays open while hopping.
    if (searchMode && message == WM_KEYDOWN && wParam == VK_RETURN && held(VK_CONTROL)) {
        hopToHit(held(VK_SHIFT));
        return true;
    }
    if (searchMode) {
        bool routed = true;
        // Characters and key-downs go to the search box unchanged. Alt with a letter or digit
        // arrives as WM_SYSKEYDOWN and is passed on as a character, so text typed with Alt held
        // also searches.
        if (message == WM_CHAR || message == WM_KEYDOWN) {
            searchBox->onKey(message, wParam, lParam);
        } else if (message == WM_SYSKEYDOWN && isLetterOrDigit(wParam)) {
            searchBox->onKey(WM_CHAR, wParam, lParam);
        } else {
            routed = false;
        }
        // The rows are matched again after every routed message, including key-downs such as
        // Delete or Home that may or may not change the text.
        if (routed) runSearch();
    }
    // Alt with Left or Right sets altScroll, and releasing Alt clears it. The paging cases in
    // navigationKey also clear it when Alt is not held.
    if (message == WM_KEYUP && wParam == VK_MENU) altScroll = false;
    if (message == WM_SYSKEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)) altScroll = true;
    // Only key-downs reach navigationKey, and never with an empty list, because navigationKey
    // reads rows[focusRow] directly. In search mode a key-down goes to the search box first and
    // then still navigates.
    if (rowCount == 0 || message != WM_KEYDOWN) return true;
    navigationKey(wParam);
    return true;
}

// Takes the ends in either order and clamps them to the rows, so callers may pass ranges past
// either end. For example, from 7 and to -3 with 5 rows are swapped to -3 and 7, then clamped to
// 0..4. With no rows, to becomes -1 and nothing is painted.
void ListGrid::paintSelection(int from, int to, bool value) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, rowCount - 1);
    for (int r = from; r <= to; ++r) rows[r].selected = value ? 1 : 0;
}

// A case that breaks redraws the list; a case that returns leaves the drawing as it is. Moves made
// with Shift held paint the rows they pass with dragValue.
void ListGrid::navigationKey(WPARAM key) {
    const bool shift = held(VK_SHIFT);
    const bool ctrl = held(VK_CONTROL);
    const int page = fullRows(true);
    switch (key) {
        case VK_SHIFT:
            // Pressing Shift fixes once whether the moves that follow select or deselect. The
            // value is the inverse of the focused row, so a drag that starts on a selected row
            // clears rows.
            dragValue = !rows[focusRow].selected;
            return;
        case VK_UP:
        case VK_DOWN: {
            // Only the row being left is painted here. The row that is reached gets painted by the
            // next Shift move.
            if (shift) rows[focusRow].selected = dragValue ? 1 : 0;
            const int target = focusRow + (key == VK_UP ? -1 : 1);
            if (ctrl) {
                setFocusRowCentred(target);
            } else {
                setFocusRow(target);
            }
            break;
        }
        case VK_PRIOR:
        case VK_LEFT: {
            if (!held(VK_MENU)) altScroll = false;
            if (ctrl) return;
            // A page up moves one row less than a full page, so the old focus row stays in view.
            // With page 10 and focus 25, the target is 16.
            const int target = focusRow - page + 1;
            if (shift) paintSelection(std::max(target, 0), focusRow, dragValue);
            // When the target is at or above the top row, the view scrolls by the same distance as
            // the focus. For example, top 20, focus 25 and target 16 give top max(0, 20-25+16) =
            // 11, so the focus keeps its place on screen.
            if (target <= topRow && (target <= focusRow || topRow != target)) {
                topRow = std::max(0, topRow - focusRow + target);
            }
            setFocusRow(target);
            break;
        }
        case VK_NEXT:
        case VK_RIGHT:
            if (!held(VK_MENU)) altScroll = false;
            if (ctrl) return;
            if (shift) {
                paintSelection(focusRow, std::min(rowCount - 1, focusRow + page - 1), dragValue);
            } else if (rowCount > page) {
                topRow += page - 1;
                if (rowCount - topRow < page) topRow = rowCount - page;
            }
            setFocusRow(focusRow + page - 1);
            break;
        case VK_HOME:
            if (shift) paintSelection(0, focusRow, dragValue);
            setFocusRow(0);
            break;
        case VK_END:
            if (shift) paintSelection(focusRow, rowCount - 1, dragValue);
            setFocusRow(rowCount - 1);
            break;
        case VK_INSERT:
            // Ctrl+Insert copies just as Ctrl+C does, and returns without a redraw.
            if (ctrl) {
                logIfFailed(copyToClipboard(), "copyToClipboard");
                return;
            }
            // Insert toggles the focused row and moves down one row, so repeated presses work down
            // the list.
            rows[focusRow].selected = rows[focusRow].selected ? 0 : 1;
            setFocusRow(focusRow + 1);
            break;
        case 'C':
            if (!ctrl) return;
            logIfFailed(copyToClipboard(), "copyToClipboard");
            return;
        // The keypad keys *, + and - invert every row, select all rows and clear all rows. Their
        // characters never open a search.
        case VK_MULTIPLY:
            for (int r = 0; r < rowCount; ++r) rows[r].selected = rows[r].selected ? 0 : 1;
            break;
        case VK_ADD:
            paintSelection(0, rowCount - 1, true);
            break;
        case VK_SUBTRACT:
            paintSelection(0, rowCount - 1, false);
            break;
        default:
            return;
    }
    redraw();
}

// Joins the key-column text of the selected rows in row order, with CRLF between them. With
// nothing selected, it copies only the focused row's text. Returns false for an empty list;
// otherwise it returns what putClipboardText reports.
bool ListGrid::copyToClipboard() {
    if (rowCount == 0) return false;
    std::u16string joined;
    bool anySelected = false;
    for (int r = 0; r < rowCount; ++r) {
        if (!rows[r].selected) continue;
        // A selected row with null text still gets its separator, so the number of lines always
        // equals the number of selected rows.
        if (anySelected) joined += u"\r\n";
        anySelected = true;
        const char16_t* text = cellText(keyColumn, r);
        if (text) joined += text;
    }
    // When the focused row's text is null as well, an empty text still goes to the clipboard.
    if (!anySelected) {
        const char16_t* text = cellText(keyColumn, focusRow);
        if (text) joined = text;
    }
    TextBuffer text;
    text.assign(std::u16string_view(joined));
    return putClipboardText(text);
}
