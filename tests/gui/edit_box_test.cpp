/*
 * Drives an EditBox through a test window. The fixture builds a focused 200 x 20 box with three
 * fixed colours, and each test feeds it WM_CHAR, WM_KEYDOWN and mouse messages through the host.
 * Each test then checks the text, caret, selection, scroll offset or painted pixels. type sends
 * one WM_CHAR per UTF-16 unit, so a surrogate pair arrives as two messages. Modifiers are held by
 * test::HeldKey scopes, and host.ticks advances the time that drives caret blinking and double
 * clicks.
 */
#include "gui/edit_box.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/drawing.h"
#include "platform/clipboard.h"
#include "platform/virtual_keys.h"
#include "tests/support/gui_harness.h"

namespace {

using test::ToolkitWindow;

// Three distinct colours let a single pixel tell caret, background and selection apart. SetUp
// gives each top and bottom pair the same value, so a pixel anywhere in the box can be compared
// exactly.
constexpr COLORREF TextColour = RGB(0, 0, 0);
constexpr COLORREF Background = RGB(255, 255, 255);
constexpr COLORREF Selection = RGB(0, 120, 215);

// A focused box of 200 x 20 at (10, 10).
class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The box is the new window's only widget, so setFocus(0, ...) below gives it the focus.
        box = new EditBox(u"", 10, 10, 200, 20, nullptr);
        box->textColour = TextColour;
        box->backTop = box->backBottom = Background;
        box->selectionTop = box->selectionBottom = Selection;
        addWidget(box, host.window);
        setFocus(0, host.window, false);
    }
    // Each UTF-16 unit goes out as its own WM_CHAR, so a character outside the basic plane reaches
    // the box as two messages.
    void type(const std::u16string& text) {
        for (char16_t c : text) host.send(WM_CHAR, c);
    }
    void key(UINT vk) { host.send(WM_KEYDOWN, vk); }
    // The view is copied into a string, so the result stays valid when later edits change the
    // box's text.
    std::u16string text() const { return std::u16string(box->text.view()); }
    std::pair<int, int> selection() const { return {box->selectionStart, box->selectionEnd}; }

    ToolkitWindow host{260, 80};
    EditBox* box = nullptr;
};

// Typing "hello" leaves the caret at 5. The control characters sent next change nothing, and Home
// then puts ">" at index 0 with the caret at 1.
TEST_F(EditBoxTest, TypingInsertsAtTheCaretAndIgnoresControlCharacters) {
    type(u"hello");
    EXPECT_EQ(text(), u"hello");
    EXPECT_EQ(box->caret, 5);
    for (char16_t c : {u'\r', u'\n', char16_t(27), char16_t(28), char16_t(18)}) host.send(WM_CHAR, c);
    EXPECT_EQ(text(), u"hello");
    key(VK_HOME);
    type(u">");
    EXPECT_EQ(text(), u">hello");
    EXPECT_EQ(box->caret, 1);
    EXPECT_TRUE(box->onKey(WM_KEYDOWN, VK_F5, 0));  // every key is taken
}

// Backspace on empty text at caret 0 does nothing. With "abc def", Backspace removes the last
// unit, and Delete at Home removes "a" while the caret stays at 0.
TEST_F(EditBoxTest, BackspaceAndDelete) {
    key(VK_HOME);
    host.send(WM_CHAR, u'\b');
    EXPECT_EQ(text(), u"");  // nothing before the caret
    type(u"abc def");
    host.send(WM_CHAR, u'\b');
    EXPECT_EQ(text(), u"abc de");
    key(VK_HOME);
    key(VK_DELETE);
    EXPECT_EQ(text(), u"bc de");
    EXPECT_EQ(box->caret, 0);
}

// A character outside the basic plane is two units; the caret never stops
// between them and deleting takes both.
TEST_F(EditBoxTest, SurrogatePairsAreOneCharacter) {
    const std::u16string pair = u"\U0001F600";
    ASSERT_EQ(pair.size(), 2u);
    // The text is five units: "a" at 0, the pair at 1 and 2, and "b" at 3. Typing leaves the caret
    // at 4.
    type(u"a" + pair + u"b");
    const struct {
        UINT key;
        int caret;
    } moves[] = {{VK_LEFT, 3}, {VK_LEFT, 1}, {VK_LEFT, 0}, {VK_RIGHT, 1}, {VK_UP, 3}, {VK_DOWN, 1}};
    for (const auto& move : moves) {
        key(move.key);
        EXPECT_EQ(box->caret, move.caret) << move.key;
    }
    // The caret stands at 1, before the pair, so Delete removes both of its units.
    key(VK_DELETE);
    EXPECT_EQ(text(), u"ab");
    // The text is replaced directly, not typed. End and Left put the caret at 3, just after the
    // pair, and Backspace removes both units, leaving the caret at 1.
    box->text.assign(u"a" + pair + u"b");
    key(VK_END);
    key(VK_LEFT);
    host.send(WM_CHAR, u'\b');
    EXPECT_EQ(text(), u"ab");
    EXPECT_EQ(box->caret, 1);

    // Clicks anywhere along the text land on whole characters.
    box->text.assign(pair + pair + pair);
    // Three pairs make six units, so every allowed caret value is even: 0, 2, 4 or 6. Each x from
    // 10 to 89 is clicked at y 20, inside the box, and must land on one of them.
    for (int px = 10; px < 10 + 80; ++px) {
        host.mouse(WM_LBUTTONDOWN, px, 20, MK_LBUTTON);
        host.mouse(WM_LBUTTONUP, px, 20);
        EXPECT_EQ(box->caret % 2, 0) << px;
    }
}

// Code 127 deletes back to the start of the previous word together with the spaces after it. "one
// two  " loses "two  " and becomes "one ", and a second press removes "one ".
TEST_F(EditBoxTest, ControlBackspaceDeletesThePreviousWordWithItsSpaces) {
    type(u"one two  ");
    host.send(WM_CHAR, 127);
    EXPECT_EQ(text(), u"one ");
    host.send(WM_CHAR, 127);
    EXPECT_EQ(text(), u"");
    type(u"alpha beta");
    {
        // With Ctrl held, Backspace deletes a word the same way, and "beta" goes.
        test::HeldKey ctrl(VK_CONTROL);
        host.send(WM_CHAR, u'\b');  // the Backspace key with Ctrl held
        EXPECT_EQ(text(), u"alpha ");
        host.send(WM_CHAR, u'x');  // typed characters with Ctrl are ignored
        EXPECT_EQ(text(), u"alpha ");
    }
}

TEST_F(EditBoxTest, ControlMovesByWords) {
    type(u"ab  cd ef");
    test::HeldKey ctrl(VK_CONTROL);
    // The text "ab  cd ef" has words starting at 0, 4 and 7 and ends at 9. Ctrl+Left from 9 stops
    // at 7, then at 4. Ctrl+Down also moves back, to 0, and Ctrl+Left stays at 0. Ctrl+Right skips
    // a word and its spaces to 4, Ctrl+Up moves forward to 7, and Ctrl+Right reaches the end at 9.
    const struct {
        UINT key;
        int caret;
    } steps[] = {{VK_LEFT, 7},  {VK_LEFT, 4}, {VK_DOWN, 0}, {VK_LEFT, 0},
                 {VK_RIGHT, 4}, {VK_UP, 7},   {VK_RIGHT, 9}};
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(box->caret, step.caret);
    }
    // Ctrl is still held, so Delete at 0 removes "ab  ".
    key(VK_HOME);
    key(VK_DELETE);  // Ctrl+Delete: up to the next word
    EXPECT_EQ(text(), u"cd ef");
}

TEST_F(EditBoxTest, ShiftHomeSelectsBackToTheStart) {
    type(u"abcdef");
    // Left moves the caret from 6 to 5, which becomes the anchor of the Shift selection.
    key(VK_LEFT);
    {
        test::HeldKey shift(VK_SHIFT);
        key(VK_HOME);
        EXPECT_EQ(selection(), (std::pair<int, int>{5, 0}));
    }
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 5}));  // ordered when Shift goes up
    // The ordered selection 0..5 covers "abcde". Typing X replaces it, leaving "Xf" with the
    // selection collapsed after the X.
    type(u"X");                                           // typing replaces the selection
    EXPECT_EQ(text(), u"Xf");
    EXPECT_EQ(selection(), (std::pair<int, int>{1, 1}));
}

// "keep this part" is 14 units. These copy and paste tests use the real system clipboard.
TEST_F(EditBoxTest, ClipboardKeysCopyAndPasteOverTheSelection) {
    type(u"keep this part");
    {
        test::HeldKey ctrl(VK_CONTROL);
        key('A');
        EXPECT_EQ(selection(), (std::pair<int, int>{0, 14}));
        // The selection is set by hand to units 5..9, "this", before Ctrl+C copies it.
        box->selectionStart = 5;
        box->selectionEnd = 9;
        key('C');
    }
    std::u16string copied;
    ASSERT_TRUE(readClipboardText(copied));
    EXPECT_EQ(copied, u"this");
    // The clipboard is filled directly, and the selection 0..4 ("keep") is the range the paste
    // replaces.
    ASSERT_TRUE(writeClipboardText(u"THAT"));
    box->selectionStart = 0;
    box->selectionEnd = 4;
    {
        test::HeldKey ctrl(VK_CONTROL);
        key('V');
    }
    EXPECT_EQ(text(), u"THAT this part");
    EXPECT_EQ(box->caret, 4);
    EXPECT_EQ(selection(), (std::pair<int, int>{4, 4}));
    box->selectionStart = 10;
    box->selectionEnd = 14;
    {
        test::HeldKey shift(VK_SHIFT);
        // Shift+Insert also pastes, replacing 10..14 ("part") and leaving the caret at the end.
        key(VK_INSERT);
    }
    EXPECT_EQ(text(), u"THAT this THAT");
    EXPECT_EQ(selection(), (std::pair<int, int>{14, 14}));
}

TEST_F(EditBoxTest, MouseSetsTheCaretSelectsAndDoubleClickSelectsAll) {
    type(u"abcdefgh");
    key(VK_HOME);
    // The forty ticks put this press well past the thirty-tick double-click window after any
    // earlier press.
    host.ticks(40);
    host.mouse(WM_LBUTTONDOWN, 10 + box->textMargin, 20, MK_LBUTTON);
    EXPECT_EQ(box->caret, 0);
    // Dragging to x 200, past the eight characters, moves the caret to the end.
    host.mouse(WM_MOUSEMOVE, 200, 20, MK_LBUTTON);
    EXPECT_EQ(box->caret, 8);
    // Dragging back to the starting pixel and releasing there leaves an empty selection at 0.
    host.mouse(WM_MOUSEMOVE, 10 + box->textMargin + 1, 20, MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 10 + box->textMargin + 1, 20);
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 0}));
    host.ticks(40);
    host.mouse(WM_LBUTTONDOWN, 200, 20, MK_LBUTTON);
    host.mouse(WM_MOUSEMOVE, 10, 20, MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 10, 20);
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 8}));  // ordered on release
    host.ticks(40);
    // A click and then a press on the same pixel, without ticks between them, form a double click,
    // which selects all eight characters.
    host.click(50, 20);
    host.mouse(WM_LBUTTONDOWN, 50, 20, MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 50, 20);
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 8}));
}

TEST_F(EditBoxTest, LongTextScrollsToKeepTheCaretInView) {
    // Eighty "w" glyphs are wider than the 200 pixel box, so typing them scrolls the view.
    type(std::u16string(80, u'w'));
    EXPECT_GT(box->firstVisible, 0);
    box->paint();
    EXPECT_TRUE(box->caretShown);
    // Home scrolls back to the start of the text, and End scrolls forward again to keep the caret
    // at the end in view.
    key(VK_HOME);
    EXPECT_EQ(box->firstVisible, 0);
    key(VK_END);
    EXPECT_GT(box->firstVisible, 0);
    EXPECT_LE(box->firstVisible, 78);
}

TEST_F(EditBoxTest, CaretBlinksOnlyWithFocusAndIsPainted) {
    type(u"ab  ");  // the caret stands after the spaces, clear of any glyph
    // The caret line: x = margin + extent(text) - 1 in the box.
    beginWidgetDrawing(box->surface, box->font, box->x, box->y);
    // The text is measured between beginWidgetDrawing and endWidgetDrawing with the box's own
    // surface and font, so the width matches what the box draws.
    const int caretX = 10 + box->textMargin + textWidth(box->surface, u"ab  ", 4) - 1;
    endWidgetDrawing(box->surface);
    // Row 20 is the vertical middle of the box, which runs from y 10 to y 30.
    const int middleY = 10 + 10;
    EXPECT_TRUE(box->caretShown);
    EXPECT_EQ(host.pixel(caretX, middleY), TextColour);
    // Each CaretBlinkTicks period flips the caret between shown and hidden, and the pixel follows.
    host.ticks(CaretBlinkTicks);
    EXPECT_FALSE(box->caretShown);
    EXPECT_EQ(host.pixel(caretX, middleY), Background);
    host.ticks(CaretBlinkTicks);
    EXPECT_TRUE(box->caretShown);
    // Without focus the caret is hidden after one tick, blinkCounter reads -1, and two full
    // periods bring it back no more.
    setFocus(-1, host.window, false);
    host.ticks(1);
    EXPECT_FALSE(box->caretShown);
    EXPECT_EQ(box->blinkCounter, -1);
    host.ticks(CaretBlinkTicks * 2);
    EXPECT_FALSE(box->caretShown);
    // Regaining focus shows the caret after a single tick, without waiting for a blink period.
    setFocus(0, host.window, false);
    host.ticks(1);
    EXPECT_TRUE(box->caretShown);  // at once after regaining focus
}

TEST_F(EditBoxTest, SelectionIsPaintedOnlyWithFocus) {
    type(u"MMMM");
    {
        test::HeldKey ctrl(VK_CONTROL);
        key('A');
    }
    // Row 15 lies inside the selection band, five pixels above the box's middle row.
    const int y = 10 + 10 - 5;
    EXPECT_EQ(host.pixel(10 + box->textMargin, y), Selection);
    // Only the focus is taken away here, and the same pixel goes back to the background colour.
    setFocus(-1, host.window, true);
    EXPECT_EQ(host.pixel(10 + box->textMargin, y), Background);
}

TEST_F(EditBoxTest, TextReplacedFromOutsidePutsTheCaretAtItsEnd) {
    type(u"a long text here");
    // Assigning the text directly leaves the caret and scroll values from the sixteen-unit text.
    // After paint, the caret, the selection and the first visible unit all fit the two-unit text.
    box->text.assign(u"ab");
    box->paint();
    EXPECT_EQ(box->caret, 2);
    EXPECT_EQ(selection(), (std::pair<int, int>{2, 2}));
    EXPECT_EQ(box->firstVisible, 0);
}

}  // namespace
