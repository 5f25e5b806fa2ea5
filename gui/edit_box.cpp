/*
 * Implements a single-line text box. Its state is the text plus four unit indices: the caret,
 * firstVisible (the first unit drawn), and the selection's anchor and end. Mouse and key handlers
 * edit the text and indices, then measure with the box's font selected through MeasureScope,
 * because extent and the caret and scroll helpers read widths from whatever font the memory DC
 * holds. paint selects the font itself and clamps the indices again, since the text can be
 * replaced from outside. Character steps go through previousCharacter and nextCharacter, so a
 * surrogate pair is stepped over as one character.
 */
#include "gui/edit_box.h"

#include <algorithm>
#include <string>

#include "core/clipboard.h"
#include "gui/drawing.h"
#include "platform/keyboard.h"

namespace {

// Selects the box's font (and origin) for measuring outside paint.
class MeasureScope {
public:
    // Pairs beginWidgetDrawing with endWidgetDrawing, so the font and origin are restored when the
    // measuring block ends, even on an early return.
    MeasureScope(Surface& surface, const FontSpec& font, int x, int y) : surface_(surface) {
        beginWidgetDrawing(surface_, font, x, y);
    }
    ~MeasureScope() { endWidgetDrawing(surface_); }
    // Copying is disabled because each copy's destructor would end the drawing again.
    MeasureScope(const MeasureScope&) = delete;
    MeasureScope& operator=(const MeasureScope&) = delete;

private:
    Surface& surface_;
};

// Ctrl+Backspace delivered as WM_CHAR carries this code.
constexpr char16_t CtrlBackspace = 127;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

EditBox::EditBox(const char16_t* initialText, int left, int top, int w, int h, WidgetCallback handler) {
    kind = KindEditBox;
    callback = handler;
    focusState = FocusCan;
    tabStop = false;
    notify = false;
    cursorId = IBeamCursorId;
    minWidth = 4;
    minHeight = 8;
    visible = true;
    text.assign(initialText ? initialText : u"");
    setBounds(left, top, w, h);
}

EditBox::~EditBox() = default;

void EditBox::destroy(int freeFlag) {
    text.release();
    Widget::destroy(freeFlag);
}

// Both indices are clamped to the text, and an empty or reversed range measures 0 without touching
// the DC; extent(3, 1) is 0.
int EditBox::extent(int from, int to) {
    const int length = text.length();
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (to <= from) return 0;
    return textWidth(surface, text.c_str() + from, to - from);
}

void EditBox::orderSelection() {
    if (selectionStart > selectionEnd) std::swap(selectionStart, selectionEnd);
}

void EditBox::showCaretNow() {
    blinkCounter = 0;
    caretShown = true;
}

// Skips the spaces just before from, then the word before them, and lands on that word's first
// unit. In "ab  cd", from 6 gives 4 and from 4 gives 0.
int EditBox::previousWordBoundary(int from) const {
    const char16_t* units = text.c_str();
    int i = from;
    while (i > 0 && units[i - 1] == u' ') --i;
    while (i > 0 && units[i - 1] != u' ') --i;
    return i;
}

// Mirrors previousWordBoundary: passes the rest of the current word, then the spaces after it. In
// "ab  cd", from 0 gives 4.
int EditBox::nextWordBoundary(int from) const {
    const char16_t* units = text.c_str();
    const int length = text.length();
    int i = from;
    while (i < length && units[i] != u' ') ++i;
    while (i < length && units[i] == u' ') ++i;
    return i;
}

// True when index falls between a high and a low surrogate, that is, inside one character; 0 and
// the end never do.
bool EditBox::splitsPair(int index) const {
    const char16_t* units = text.c_str();
    return index > 0 && index < text.length() && isHighSurrogate(units[index - 1]) &&
           isLowSurrogate(units[index]);
}

// Steps back one unit, and one more if that lands inside a pair; a from of 1 or less gives 0. With
// a pair at units 2-3, from 4 gives 2.
int EditBox::previousCharacter(int from) const {
    const int i = std::clamp(from, 0, text.length()) - 1;
    if (i <= 0) return 0;
    return splitsPair(i) ? i - 1 : i;
}

// Steps forward one unit, and over the low surrogate if that lands inside a pair; the result never
// passes the length. With a pair at units 2-3, from 2 gives 4.
int EditBox::nextCharacter(int from) const {
    const int length = text.length();
    const int i = std::clamp(from, 0, length) + 1;
    if (i >= length) return length;
    return splitsPair(i) ? i + 1 : i;
}

void EditBox::eraseRange(int from, int to) {
    const int length = text.length();
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (to <= from) return;
    // The edit is made on a std::u16string copy that is assigned back whole. The caret ends at the
    // start of the removed range.
    std::u16string edited(text.view());
    edited.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    text.assign(edited);
    caret = from;
}

// A selection is erased first, so typing replaces it. The caret then moves past the inserted
// units, so caret 2 plus a 3-unit paste ends at 5. The selection indices are left alone here;
// onKey sets them afterwards.
void EditBox::replaceSelection(std::u16string_view inserted) {
    if (hasSelection()) {
        orderSelection();
        eraseRange(selectionStart, selectionEnd);
    }
    caret = std::clamp(caret, 0, text.length());
    std::u16string edited(text.view());
    edited.insert(static_cast<std::size_t>(caret), inserted);
    text.assign(edited);
    caret += static_cast<int>(inserted.size());
}

void EditBox::caretFromPoint(int relativeX) {
    const int length = text.length();
    firstVisible = std::clamp(firstVisible, 0, length);
    caret = length;
    if (splitsPair(firstVisible)) --firstVisible;
    caret = length;
    // Past the last boundary the step is i + 1, which ends the loop once the end itself has been
    // tested.
    for (int i = firstVisible; i <= length; i = i < length ? nextCharacter(i) : i + 1) {
        const int right = textMargin + extent(firstVisible, i);
        if (right <= relativeX) continue;
        caret = i;
        if (i > 0) {
            // The character ending at this boundary: its left half belongs to
            // the boundary before it.
            const int before = previousCharacter(i);
            const int characterWidth = textWidth(surface, text.c_str() + before, i - before);
            // Say the boundary is at right 45 after a 10-pixel character: x 39 picks the earlier
            // boundary and x 40 keeps this one.
            if (relativeX < right - characterWidth / 2) caret = before;
        }
        break;
    }
    if (caret < firstVisible) firstVisible = previousCharacter(caret);
    // When the text up to the caret no longer fits, the view advances one character at a time
    // until it fits with 2 pixels to spare.
    if (extent(firstVisible, caret) > width - 2 * textMargin) {
        while (firstVisible < caret && extent(firstVisible, caret) > width - 2 * textMargin - 2)
            firstVisible = nextCharacter(firstVisible);
    }
}

LRESULT EditBox::onMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int px = GET_X_LPARAM(lParam);
    const int py = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE: {
            // A press counts only inside the box. A move counts only while the left button is held
            // and the press began here, which is how a drag extends the selection.
            if (message == WM_LBUTTONDOWN ? !hitTest(px, py) : (!(wParam & MK_LBUTTON) || !pressed)) return 0;
            {
                MeasureScope measuring(surface, font, x, y);
                // Subtracting x makes the window-relative point box-relative, matching extent's
                // origin.
                caretFromPoint(px - x);
            }
            selectionEnd = caret;
            // Only the press sets the anchor; moves change only the end.
            if (message == WM_LBUTTONDOWN) selectionStart = caret;
            showCaretNow();
            redraw();
            pressed = true;
            return 1;
        }
        case WM_LBUTTONUP: {
            // The release is reported as handled only when it ends inside the box after a press
            // here; the selection is ordered either way.
            LRESULT result = hitTest(px, py) && pressed ? 1 : 0;
            orderSelection();
            pressed = false;
            return result;
        }
        // A double-click selects all of the text without moving the caret.
        case WM_LBUTTONDBLCLK:
            if (!hitTest(px, py)) return 0;
            selectionStart = 0;
            selectionEnd = text.length();
            redraw();
            return 1;
        default:
            return 0;
    }
}

// firstVisible is kept at most two units before the end, never past the caret, and moved off the
// middle of a pair. Only when the text up to the caret is wider than width - 10 does the search
// below run.
void EditBox::scrollCaretIntoView() {
    const int length = text.length();
    firstVisible = std::min(firstVisible, length - 2);
    firstVisible = std::max(firstVisible, 0);
    firstVisible = std::min(firstVisible, caret);
    if (splitsPair(firstVisible)) --firstVisible;
    if (extent(firstVisible, caret) <= width - 10) return;
    // The smallest advance that makes the text up to the caret fit.
    const int room = width - 2 * textMargin - 2;
    // Invariant: advancing by high always fits, since extent(caret, caret) is 0; advancing by less
    // than low never does. The loop finds the smallest advance that fits in room.
    int low = 0;
    int high = caret - firstVisible;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (extent(firstVisible + middle, caret) <= room) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    firstVisible += low;
    // Stepping forward, not back, keeps the result within room.
    if (splitsPair(firstVisible)) ++firstVisible;
}

// Applies one key message to the text and caret and reports the kind of change. onKey uses that
// result to decide whether to scroll and whether the anchor follows the caret.
EditBox::KeyEffect EditBox::applyKey(UINT message, WPARAM wParam) {
    const bool ctrl = keyHeld(VK_CONTROL);
    const bool shift = keyHeld(VK_SHIFT);
    const int length = text.length();
    if (message == WM_CHAR) {
        const auto unit = static_cast<char16_t>(wParam);
        // Ctrl+Backspace arrives as 127; some keyboards send Backspace with Ctrl held.
        if (unit == CtrlBackspace || (unit == u'\b' && ctrl)) {
            if (hasSelection()) {
                deleteSelection();
            } else {
                eraseRange(previousWordBoundary(caret), caret);
            }
            return KeyEffect::Typed;
        }
        // Enter, the codes 28, 18 and 27, and any character arriving with Ctrl held leave the text
        // unchanged.
        if (unit == u'\r' || unit == u'\n' || unit == 28 || unit == 18 || unit == 27 || ctrl)
            return KeyEffect::None;
        if (unit == u'\b') {
            if (hasSelection()) {
                deleteSelection();
            } else if (caret > 0) {
                eraseRange(previousCharacter(caret), caret);
            }
            return KeyEffect::Typed;
        }
        // Any other unit is inserted on its own, in place of the selection.
        replaceSelection(std::u16string_view(&unit, 1));
        return KeyEffect::Typed;
    }
    if (message != WM_KEYDOWN) return KeyEffect::None;
    switch (wParam) {
        case VK_END:
            caret = length;
            return KeyEffect::Moved;
        case VK_HOME:
            caret = 0;
            firstVisible = 0;
            return KeyEffect::Moved;
        // In this one-line box, Down moves like Left and Up like Right.
        case VK_LEFT:
        case VK_DOWN:
            caret = ctrl ? previousWordBoundary(caret) : previousCharacter(caret);
            return KeyEffect::Moved;
        case VK_RIGHT:
        case VK_UP:
            caret = ctrl ? nextWordBoundary(caret) : nextCharacter(caret);
            return KeyEffect::Moved;
        case VK_DELETE:
            if (hasSelection()) {
                deleteSelection();
            } else {
                eraseRange(caret, ctrl ? nextWordBoundary(caret) : nextCharacter(caret));
            }
            return KeyEffect::Moved;
        // Ctrl+Insert copies and Shift+Insert pastes.
        case VK_INSERT:
            if (ctrl) {
                copySelection();
                return KeyEffect::None;
            }
            if (!shift) return KeyEffect::None;
            pasteClipboard();
            return KeyEffect::Pasted;
        case 'C':
            if (ctrl) copySelection();
            return KeyEffect::None;
        case 'V':
            if (!ctrl) return KeyEffect::None;
            pasteClipboard();
            return KeyEffect::Pasted;
        // Returns None so that onKey does not collapse the new selection onto the caret.
        case 'A':
            if (ctrl) {
                selectionStart = 0;
                selectionEnd = length;
                redraw();
            }
            return KeyEffect::None;
        default:
            return KeyEffect::None;
    }
}

void EditBox::deleteSelection() {
    orderSelection();
    eraseRange(selectionStart, selectionEnd);
}

void EditBox::copySelection() {
    if (!hasSelection()) return;
    // While Shift is held the ends may still be unordered, so they are sorted here without moving
    // the anchor.
    const int from = std::min(selectionStart, selectionEnd);
    const int to = std::max(selectionStart, selectionEnd);
    TextBuffer selected;
    selected.assign(text.view().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    putClipboardText(selected);
}

void EditBox::pasteClipboard() {
    TextBuffer pasted;
    getClipboardText(pasted);
    replaceSelection(pasted.view());
}

bool EditBox::onKey(UINT message, WPARAM wParam, LPARAM) {
    // Releasing Shift finishes an extended selection, so its ends are put in order.
    if (message == WM_KEYUP && wParam == VK_SHIFT) {
        orderSelection();
        return true;
    }
    const KeyEffect effect = applyKey(message, wParam);
    if (effect == KeyEffect::None) return true;
    {
        MeasureScope measuring(surface, font, x, y);
        // The caret is clamped before scrolling, because scrollCaretIntoView measures up to it.
        caret = std::clamp(caret, 0, text.length());
        scrollCaretIntoView();
    }
    // Shift extends the selection from its anchor; typing and pasting never do.
    if (effect != KeyEffect::Moved || !keyHeld(VK_SHIFT)) selectionStart = caret;
    selectionEnd = caret;
    showCaretNow();
    redraw();
    return true;
}

bool EditBox::onTick() {
    // With focus, the caret toggles every CaretBlinkTicks ticks, and a counter of -1 shows it at
    // once on the first tick. Without focus it is hidden and the counter is set to -1, so
    // regaining focus starts the blink visible.
    if (focusState == FocusHas) {
        if (blinkCounter == -1) {
            showCaretNow();
            redraw();
        } else if (++blinkCounter >= CaretBlinkTicks) {
            blinkCounter = 0;
            caretShown = !caretShown;
            redraw();
        }
    } else {
        if (caretShown) {
            caretShown = false;
            redraw();
        }
        blinkCounter = -1;
    }
    return true;
}

bool EditBox::paint() {
    if (!visible) return false;
    beginWidgetDrawing(surface, font, x, y);
    const int w = width;
    const int h = height;
    const int length = text.length();
    if (caret > length) {
        // The text was replaced from outside: start over at its end.
        caret = length;
        selectionStart = length;
        selectionEnd = length;
        firstVisible = 0;
        scrollCaretIntoView();
    }
    // Clamped here as well, in case the text shrank while the caret stayed within it.
    firstVisible = std::clamp(firstVisible, 0, length);
    verticalGradient(surface, RECT{marginLeft, marginTop, w - marginRight, h - marginBottom}, backTop,
                     backBottom);
    drawBevel(surface, 0, 0, w, h, frameLight, frameDark);
    // Centres the font in the box: height 20 with a 14-pixel font gives 3.
    const int fontTop = h / 2 - font.height / 2;
    if (focusState == FocusHas && hasSelection()) {
        // Both ends are raised to at least firstVisible and the right edge stops at w - 1, so only
        // the visible part of a scrolled selection is shaded.
        const int from = std::max(std::min(selectionStart, selectionEnd), firstVisible);
        const int to = std::max(std::max(selectionStart, selectionEnd), firstVisible);
        const int left = textMargin + extent(firstVisible, from);
        const int right = std::min(textMargin + extent(firstVisible, to), w - 1);
        if (right > left) {
            verticalGradient(surface, RECT{left, fontTop, right, h / 2 + font.height / 2 + 1}, selectionTop,
                             selectionBottom);
        }
    }
    if (caretShown) {
        // Drawn one pixel left of the boundary, and skipped once it would fall into the right
        // margin.
        const int caretX = textMargin + extent(firstVisible, caret) - 1;
        if (caretX < w - textMargin) verticalLine(surface, caretX, fontTop, font.height, textColour);
    }
    // Text past the box would land on the neighbouring widgets in the back buffer.
    const RECT clip{marginLeft, marginTop, w - marginRight, h - marginBottom};
    setTextAlignment(surface, TA_LEFT | TA_TOP);
    setTextColour(surface, textColour);
    // Drawing starts at firstVisible, and drawTextWhole caps the count at MaxTextUnits.
    drawTextWhole(surface, textMargin, fontTop, text.c_str() + firstVisible, &clip);
    endWidgetDrawing(surface);
    return true;
}
