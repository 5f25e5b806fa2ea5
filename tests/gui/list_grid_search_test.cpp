// Type-to-search: prefix and "*" substring matching, the search box colours,
// leaving the search and hopping between hits.
#include <gtest/gtest.h>

#include "gui/drawing.h"
#include "tests/gui/list_grid_host.h"

namespace {

using test::HeldListKeys;

// A distinctive value for the list's focus bar, so the test can see the search box take it as its
// background.
constexpr COLORREF FocusTop = 0x00C08040;
// Each row gets this base plus its own index, so every row's colour differs and the box's text
// colour shows which row it was copied from.
constexpr COLORREF HitRowColour = 0x00123456;

class ListGridSearch : public test::ListGridHost {
protected:
    void SetUp() override {
        ListGridHost::SetUp();
        list->focusTop = FocusTop;
        // Row indexes are 0 Apple, 1 abacus, 2 Banana, 3 ABBA, 4 cabbage, 5 Dab, 6 eel; the mixed
        // case shows that matching ignores case.
        addRows({u"Apple", u"abacus", u"Banana", u"ABBA", u"cabbage", u"Dab", u"eel"});
        for (int r = 0; r < list->rowCount; ++r)
            list->rows[r].colour = HitRowColour + static_cast<COLORREF>(r);
    }
    // Returns the indexes of the rows whose searchHit flag is set, so a test can compare the whole
    // set of hits in one step.
    std::set<int> hits() const {
        std::set<int> marked;
        for (int r = 0; r < list->rowCount; ++r) {
            if (list->rows[r].searchHit) marked.insert(r);
        }
        return marked;
    }
    std::u16string boxText() const { return std::u16string(list->searchBox->text.view()); }
};

// Each case gives the expected result and the span of the cell to highlight. A leading "*"
// searches anywhere in the cell and is not counted in the span: "*ge" in "cabbage" gives start 5,
// length 2. Case is ignored for Cyrillic too. An empty pattern or a bare "*" matches with an empty
// span, and a null cell never matches.
TEST(ListSearchPatternTest, PrefixAndSubstringRules) {
    const struct {
        const char16_t* search;
        const char16_t* cell;
        bool matches;
        int start;
        int length;
    } cases[] = {
        {u"ab", u"ABBA", true, 0, 2},       {u"ab", u"cabbage", false, 0, 0},
        {u"*AB", u"cabbage", true, 1, 2},   {u"*ge", u"cabbage", true, 5, 2},
        {u"*gex", u"cabbage", false, 0, 0}, {u"abc", u"ab", false, 0, 0},
        {u"", u"anything", true, 0, 0},     {u"*", u"anything", true, 0, 0},
        {u"x", nullptr, false, 0, 0},       {u"яб", u"ЯБЛОКО", true, 0, 2},
        {u"*ЛОК", u"яблоко", true, 2, 3},
    };
    for (const auto& c : cases) {
        const ListSearchPattern pattern(c.search);
        // Both start at -1, so a matching case that never wrote them fails the comparisons below.
        int start = -1;
        int length = -1;
        // A failure is labelled with the first code unit of the search text.
        EXPECT_EQ(pattern.match(c.cell, start, length), c.matches) << std::string(c.search, c.search + 1);
        // The span is only defined for a match, so it is not checked otherwise.
        if (!c.matches) continue;
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
    }
}

// From row 2, "a" first matches "ABBA" in row 3. "ab" hits rows 1 and 3, and the focus stays on 3
// because it is still a hit. "aba" leaves only row 1, so the search wraps past the end to reach
// it.
TEST_F(ListGridSearch, TypingFindsTheFirstPrefixAtOrAfterTheFocus) {
    list->setFocusRow(2);
    type(u"a");
    EXPECT_TRUE(list->searchMode);
    EXPECT_TRUE(list->searchBox->visible);
    EXPECT_EQ(list->focusRow, 3);  // "ABBA", the first "a" from row 2 on
    type(u"b");
    EXPECT_EQ(boxText(), u"ab");
    EXPECT_EQ(hits(), (std::set<int>{1, 3}));
    EXPECT_EQ(list->focusRow, 3);
    type(u"a");
    EXPECT_EQ(list->focusRow, 1);  // only "abacus" is left: wrap to it
    // The box takes the focus row's colour on the focus bar's colour.
    EXPECT_EQ(list->searchBox->textColour, list->rows[1].colour);
    EXPECT_EQ(list->searchBox->backTop, FocusTop);
    // The frame colour is derived from the focus bar's colour, not set on its own.
    EXPECT_EQ(list->searchBox->frameLight, adjustColour(FocusTop, 65486));
}

// Each backspace removes one character. An empty box keeps search mode on, so a "*" typed next
// starts a substring search. "*b" hits rows 1 to 5; only Apple and eel have no "b".
TEST_F(ListGridSearch, BackspaceThenAsteriskSearchesInside) {
    type(u"ab");
    key(WM_CHAR, u'\b');
    key(WM_CHAR, u'\b');
    EXPECT_EQ(boxText(), u"");
    EXPECT_TRUE(list->searchMode);
    type(u"*b");
    EXPECT_EQ(boxText(), u"*b");
    EXPECT_EQ(hits(), (std::set<int>{1, 2, 3, 4, 5}));
}

// None of these may open the box: space, "*", "+", "-", Enter, Escape and Backspace as characters,
// a plain key-down, the Alt chords, and the release of Alt on its own.
TEST_F(ListGridSearch, WhatNeverStartsASearch) {
    const struct {
        UINT message;
        WPARAM code;
    } keys[] = {{WM_CHAR, u' '},
                {WM_CHAR, u'*'},
                {WM_CHAR, u'+'},
                {WM_CHAR, u'-'},
                {WM_CHAR, 13},
                {WM_CHAR, 27},
                {WM_CHAR, 8},
                {WM_KEYDOWN, 'A'},
                {WM_SYSKEYDOWN, VK_F5},
                {WM_SYSKEYDOWN, VK_LEFT},
                {WM_SYSKEYDOWN, VK_ADD},
                {WM_SYSKEYUP, VK_MENU}};
    for (const auto& k : keys) {
        key(k.message, k.code);
        EXPECT_FALSE(list->searchMode) << k.message << " " << k.code;
    }
    {
        // The keys count as held only within this block and are released when it ends.
        HeldListKeys keys{VK_CONTROL};
        key(WM_CHAR, u'a');
    }
    EXPECT_FALSE(list->searchMode);
}

// Alt+B starts a search with "B", moving the focus to Banana in row 2.
TEST_F(ListGridSearch, AltStartsAndRightAltStartsASubstringSearch) {
    key(WM_SYSKEYDOWN, 'B');
    EXPECT_TRUE(list->searchMode);
    EXPECT_EQ(boxText(), u"B");
    EXPECT_EQ(list->focusRow, 2);
    key(WM_KEYDOWN, VK_ESCAPE);

    // Bit 24 of lParam is the Win32 extended-key flag, so this is the release of right Alt. It
    // opens the box holding just "*", and "bb" then hits ABBA and cabbage.
    key(WM_SYSKEYUP, VK_MENU, LPARAM{1} << 24);
    EXPECT_EQ(boxText(), u"*");
    type(u"bb");
    EXPECT_EQ(hits(), (std::set<int>{3, 4}));
}

// "zz" matches no row. The focus stays on row 4, and the box switches to the miss colours for
// text, both background gradients and the frame.
TEST_F(ListGridSearch, NoHitTurnsTheBoxRedAndEscapeCloses) {
    list->setFocusRow(4);
    type(u"zz");
    EXPECT_TRUE(hits().empty());
    EXPECT_EQ(list->focusRow, 4);
    EXPECT_EQ(list->searchBox->textColour, SearchMissText);
    EXPECT_EQ(list->searchBox->backTop, SearchMissBack);
    EXPECT_EQ(list->searchBox->backBottom, SearchMissBack);
    EXPECT_EQ(list->searchBox->frameDark, adjustColour(SearchMissBack, 65486));
    // Escape closes the box but leaves the focus row where it was.
    key(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(list->searchMode);
    EXPECT_FALSE(list->searchBox->visible);
    EXPECT_EQ(list->focusRow, 4);
}

// "ban" lands on Banana in row 2. The down arrow both ends the search and moves the focus on to
// row 3.
TEST_F(ListGridSearch, MovementKeysLeaveTheSearchAndStillMove) {
    type(u"ban");
    EXPECT_EQ(list->focusRow, 2);
    key(WM_KEYDOWN, VK_DOWN);
    EXPECT_FALSE(list->searchMode);
    EXPECT_EQ(list->focusRow, 3);
    // Losing the focus ends a search at the next paint.
    type(u"e");
    // The list's window loses the keyboard focus, and the open search is only dropped when the
    // list next paints.
    setFocus(-1, host.window, false);
    list->paint();
    EXPECT_FALSE(list->searchMode);
    EXPECT_FALSE(list->searchBox->visible);
}

// "a" hits rows 0, 1 and 3, and the focus goes to row 0. Ctrl+Enter steps forward 0→1→3 and wraps
// back to 0; Ctrl+Shift+Enter steps back from 0, wrapping to 3. Hopping keeps search mode on.
TEST_F(ListGridSearch, CtrlEnterHopsBetweenHitsBothWays) {
    type(u"a");
    ASSERT_TRUE(list->searchMode);
    EXPECT_EQ(hits(), (std::set<int>{0, 1, 3}));
    EXPECT_EQ(list->focusRow, 0);
    {
        HeldListKeys keys{VK_CONTROL};
        key(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(list->focusRow, 1);
        key(WM_KEYDOWN, VK_RETURN);
        key(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(list->focusRow, 0);  // wrapped
    }
    {
        HeldListKeys keys{VK_CONTROL, VK_SHIFT};
        key(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(list->focusRow, 3);
    }
    EXPECT_TRUE(list->searchMode);
}

}  // namespace
