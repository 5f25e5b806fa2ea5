// Type-to-search: starting and leaving a search, matching the rows against the
// search box, hopping between hits.
#include "core/text_case.h"
#include "gui/drawing.h"
#include "gui/list_grid.h"

namespace {

// A negative state from listKeyState is read as the key being held down.
bool held(int key) {
    return listKeyState(key) < 0;
}

// Characters that never open a search: control keys, space, and the keypad
// selection keys' characters.
bool typedCharacterStarts(WPARAM unit) {
    switch (unit) {
        case 13:
        case 8:
        case 27:
        case 32:
        case 16:
        case 18:
        case 28:
        case 10:
        // The characters *, + and - stay with the keypad selection keys in navigationKey. A
        // substring search opens through right Alt instead.
        case u'*':
        case u'+':
        case u'-':
            return false;
        default:
            return true;
    }
}

bool altKeyStarts(WPARAM key) {
    // Alt with a function key, an arrow, Enter, Backspace, Escape, Print or keypad + and - never
    // opens a search. This leaves Alt+Left and Alt+Right for altScroll in onKey.
    if (key >= VK_F1 && key <= VK_F24) return false;
    switch (key) {
        case VK_RETURN:
        case VK_BACK:
        case VK_ESCAPE:
        case VK_MENU:
        case VK_SHIFT:
        case VK_PRINT:
        case VK_ADD:
        case VK_SUBTRACT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            return false;
        default:
            return true;
    }
}

// Bit 24 of a key message's lParam flags an extended key. This tells right Alt apart from left Alt
// when Alt is released.
constexpr LPARAM ExtendedKeyBit = LPARAM{1} << 24;
// This is passed to adjustColour to derive the search box frame from its background colour.
constexpr std::uint16_t Darken50 = 65486;

}  // namespace

ListSearchPattern::ListSearchPattern(std::u16string_view searchText) {
    // A leading "*" asks for a substring search and is dropped from the pattern. The rest is
    // lowered once here, so match lowers only the cell text. "*" alone gives an empty pattern,
    // which matches every cell at length 0.
    substring_ = !searchText.empty() && searchText.front() == u'*';
    if (substring_) searchText.remove_prefix(1);
    lowered_.assign(searchText);
    for (char16_t& unit : lowered_) unit = lowerUnit(unit);
}

bool ListSearchPattern::match(const char16_t* cellText, int& start, int& length) const {
    const char16_t* text = cellText ? cellText : u"";
    const std::size_t n = lowered_.size();
    // Prefix mode compares the first n units and fails as soon as the cell text ends. A null cell
    // is read as empty text.
    if (!substring_ || n == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!text[i] || lowerUnit(text[i]) != lowered_[i]) return false;
        }
        start = 0;
        length = static_cast<int>(n);
        return true;
    }
    // Each start position is tried in turn. For example, "*port" against "Report" fails at 0 and
    // 1, then matches at 2, giving start 2 and length 4.
    for (std::size_t at = 0; text[at]; ++at) {
        std::size_t i = 0;
        while (i < n && text[at + i] && lowerUnit(text[at + i]) == lowered_[i]) ++i;
        if (i == n) {
            start = static_cast<int>(at);
            length = static_cast<int>(n);
            return true;
        }
        // The rest of the text is shorter than what is looked for.
        if (!text[at + i]) return false;
    }
    return false;
}

void ListGrid::placeSearchBox() {
    const int step = rowHeight();
    // The box sits 80 wide at the bottom right of the body, above the horizontal bar and left of
    // the vertical one. It is placed in window coordinates, since x and y are added.
    searchBox->setBounds(x + width - visibleVBarWidth() - 87, y + height - visibleHBarHeight() - step - 8, 80,
                         step + 2);
}

// Returns whether this message opens a search. When a search is already open, it returns that
// result without resetting the box. A fresh start empties the box, places it and shows it.
bool ListGrid::startSearch(UINT message, WPARAM wParam, LPARAM lParam) {
    bool starts = false;
    if (message == WM_CHAR) {
        // A character typed with Ctrl held never opens a search.
        starts = !held(VK_CONTROL) && typedCharacterStarts(wParam);
    } else if (message == WM_SYSKEYDOWN) {
        starts = altKeyStarts(wParam);
    } else if (message == WM_SYSKEYUP) {
        // Releasing Alt opens a search only for the extended, right-hand key.
        starts = wParam == VK_MENU && (lParam & ExtendedKeyBit) != 0;
    }
    if (!starts || searchMode) return starts;
    searchMode = true;
    EditBox& box = *searchBox;
    box.text.assign(u"");
    box.caret = 0;
    box.firstVisible = 0;
    box.selectionStart = 0;
    box.selectionEnd = 0;
    placeSearchBox();
    box.visible = true;
    // AltGr (or right Alt alone) opens a substring search: typing "*" itself
    // never opens one.
    if (held(VK_RMENU) || message == WM_SYSKEYUP) {
        box.text.assign(u"*");
        box.caret = 1;
        box.selectionStart = 1;
        box.selectionEnd = 1;
        box.redraw();
    }
    return true;
}

bool ListGrid::leaveSearch(UINT message, WPARAM wParam) {
    // Escape, Enter without Ctrl, the arrows, Home and End close the search and return true, even
    // when none was open. onKey still passes the key on, so an arrow closes the search and then
    // navigates.
    if (message != WM_KEYDOWN) return false;
    switch (wParam) {
        case VK_RETURN:
            if (held(VK_CONTROL)) return false;
            break;
        case VK_ESCAPE:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
            break;
        default:
            return false;
    }
    const bool wasShown = searchMode || searchBox->visible;
    searchBox->visible = false;
    searchMode = false;
    // The box sits inside the list: repainting the list wipes it.
    if (wasShown) redraw();
    return true;
}

void ListGrid::runSearch() {
    // Every row's searchHit is rewritten. When the key column is not text, no row is a hit.
    const ListSearchPattern pattern(searchBox->text.view());
    const bool keyIsText = isTextColumn(keyColumn);
    int firstHit = -1;
    int hitFromFocus = -1;
    for (int r = 0; r < rowCount; ++r) {
        int start = 0;
        int length = 0;
        const bool hit =
            keyIsText && rows[r].cells && pattern.match(rows[r].cells[keyColumn].text, start, length);
        rows[r].searchHit = hit ? 1 : 0;
        if (!hit) continue;
        if (firstHit < 0) firstHit = r;
        if (hitFromFocus < 0 && r >= focusRow) hitFromFocus = r;
    }
    EditBox& box = *searchBox;
    COLORREF back = SearchMissBack;
    if (firstHit >= 0) {
        // The first hit at or below the focus is preferred, otherwise the first hit overall. With
        // hits at 3 and 9, focus 5 goes to 9, and focus 10 wraps to 3.
        setFocusRowCentred(hitFromFocus >= 0 ? hitFromFocus : firstHit);
        // The box shows the focused row's colour on the focus colour after a hit, and the miss
        // colours when nothing matches.
        box.textColour = rows[focusRow].colour;
        back = focusTop;
    } else {
        box.textColour = SearchMissText;
    }
    box.backTop = back;
    box.backBottom = back;
    box.frameLight = adjustColour(back, Darken50);
    box.frameDark = box.frameLight;
    redraw();
}

void ListGrid::hopToHit(bool backwards) {
    // Each row is visited once in circular order, ending on the focus row itself. When no row is a
    // hit, nothing changes.
    for (int step = 1; step <= rowCount; ++step) {
        const int r =
            backwards ? ((focusRow - step) % rowCount + rowCount) % rowCount : (focusRow + step) % rowCount;
        if (rows[r].searchHit) {
            setFocusRowCentred(r);
            redraw();
            return;
        }
    }
}
