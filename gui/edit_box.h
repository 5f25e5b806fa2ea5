// EditBox (kind 3): single-line text entry with a blinking caret, a selection
// made with the mouse or Shift, word moves with Ctrl and the clipboard keys.
// Its callback hears every key the window routes to it (onKey always answers
// true).
#pragma once

#include "core/text_buffer.h"
#include "gui/widget.h"

// Ticks per caret blink phase (350 ms).
constexpr int CaretBlinkTicks = 35;

class EditBox : public Widget {
public:
    // Can take focus (no tab stop), I-beam cursor, minimum 4 x 8.
    EditBox(const char16_t* text, int x, int y, int width, int height, WidgetCallback callback);
    ~EditBox() override;

    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onTick() override;
    bool paint() override;
    void destroy(int freeFlag) override;

    COLORREF textColour = 0;
    COLORREF backTop = 0;
    COLORREF backBottom = 0;
    COLORREF frameLight = 0;
    COLORREF frameDark = 0;
    COLORREF selectionTop = 0;
    COLORREF selectionBottom = 0;
    TextBuffer text;
    int caret = 0;
    int firstVisible = 0;
    int selectionStart = 0;  // the anchor
    int selectionEnd = 0;
    int textMargin = 5;
    bool caretShown = false;
    int blinkCounter = 0;  // -1 after losing focus
    int marginLeft = 1;
    int marginTop = 1;
    int marginRight = 1;
    int marginBottom = 1;

    // start <= end afterwards.
    void orderSelection();
    bool hasSelection() const { return selectionStart != selectionEnd; }

private:
    // Width of the characters from..to-1 in the box's font; the font must be
    // selected in the memory DC.
    int extent(int from, int to);
    // Puts the caret under a box-relative x (font selected).
    void caretFromPoint(int relativeX);
    // Scrolls so that the text from firstVisible to the caret fits (font selected).
    void scrollCaretIntoView();
    enum class KeyEffect { None, Moved, Typed, Pasted };
    KeyEffect applyKey(UINT message, WPARAM wParam);
    void deleteSelection();
    void copySelection();
    void pasteClipboard();
    void replaceSelection(std::u16string_view inserted);
    void eraseRange(int from, int to);
    int previousWordBoundary(int from) const;
    int nextWordBoundary(int from) const;
    // The character boundaries either side of an index: a surrogate pair is
    // one character and is never split.
    int previousCharacter(int from) const;
    int nextCharacter(int from) const;
    bool splitsPair(int index) const;
    void showCaretNow();
};
