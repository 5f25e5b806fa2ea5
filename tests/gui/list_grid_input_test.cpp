// The list's mouse and keyboard rules, driven through a toolkit window.
#include <gtest/gtest.h>

#include <string>

#include "core/clipboard.h"
#include "gui/drawing.h"
#include "tests/gui/list_grid_host.h"

namespace {

using test::HeldListKeys;
using ListGridInput = test::ListGridHost;

WPARAM wheelNotches(int notches) {
    return MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA)));
}

// A left press and release on row 3 of 20, with topRow still 0, so rowY(3) is the middle of the
// fourth row band. The focus moves there, no row becomes selected, and the callback gets one cell
// click and one WM_COMMAND.
TEST_F(ListGridInput, LeftClickMovesOnlyTheFocusAndReportsTheCell) {
    addNumberedRows(20);
    host.mouse(WM_LBUTTONDOWN, 50, rowY(3), MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 50, rowY(3));
    EXPECT_EQ(list->focusRow, 3);
    EXPECT_TRUE(selectedRows().empty());
    ASSERT_EQ(log.count(WM_LISTCELLCLICK), 1);
    for (const auto& call : log.calls) {
        if (call.message != WM_LISTCELLCLICK) continue;
        // wParam is the column, 0 for the single key column. x is relative to the list's left
        // edge, so 50 - 10 = 40. y only has to land in row 3's 16-pixel band, so its exact offset
        // within the row is not fixed here.
        EXPECT_EQ(call.wParam, 0u);
        EXPECT_EQ(GET_X_LPARAM(call.lParam), 50 - Left);
        EXPECT_EQ(GET_Y_LPARAM(call.lParam) / Step, 3);
    }
    EXPECT_EQ(log.count(WM_COMMAND), 1);

    // A press outside the list leaves it alone.
    log.clear();
    // x = 230 lies past the list's right edge at 10 + 200 = 210 but inside the 260-wide window, so
    // the press is outside the list yet still inside the window.
    host.mouse(WM_LBUTTONDOWN, 230, 100, MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, 230, 100);
    EXPECT_EQ(list->focusRow, 3);
    EXPECT_EQ(log.count(WM_LISTCELLCLICK), 0);
}

// The right button works on the selection, not just the focus: a press toggles the row under it
// and moves the focus there.
TEST_F(ListGridInput, RightButtonTogglesAndDragsTheSelection) {
    addNumberedRows(20);
    host.mouse(WM_RBUTTONDOWN, 50, rowY(2), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(2));
    EXPECT_EQ(selectedRows(), (std::set<int>{2}));
    EXPECT_EQ(list->focusRow, 2);
    // Without this wait the next press at the same pixel would pair with the last one as a double
    // click, which the list handles differently (see InsertAndTheKeypadKeysSelect).
    settle();
    // Again on the focus row itself: the press acts although the row stays.
    host.mouse(WM_RBUTTONDOWN, 50, rowY(2), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(2));
    EXPECT_TRUE(selectedRows().empty());
    settle();

    // A drag from row 5 through 7 to 8. The first row was unselected, so every row passed is set
    // selected, including row 6, which no move event lands on, giving {5, 6, 7, 8}.
    host.mouse(WM_RBUTTONDOWN, 50, rowY(5), MK_RBUTTON);
    host.mouse(WM_MOUSEMOVE, 50, rowY(7), MK_RBUTTON);
    host.mouse(WM_MOUSEMOVE, 50, rowY(8), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(8));
    EXPECT_EQ(selectedRows(), (std::set<int>{5, 6, 7, 8}));
    settle();
    // Starting on a selected row paints "unselected".
    host.mouse(WM_RBUTTONDOWN, 50, rowY(7), MK_RBUTTON);
    // Dragging up from 7 to 5 clears 7, 6 and 5. Row 8, the one row outside the drag, stays
    // selected.
    host.mouse(WM_MOUSEMOVE, 50, rowY(5), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(5));
    EXPECT_EQ(selectedRows(), (std::set<int>{8}));
}

TEST_F(ListGridInput, DraggingBelowTheRowsScrollsDown) {
    // 100 rows with ten in view, so rows 0 to 9 show at first and row 9 is the bottom row.
    addNumberedRows(100);
    host.mouse(WM_LBUTTONDOWN, 50, rowY(9), MK_LBUTTON);
    EXPECT_EQ(list->focusRow, 9);
    // A move 20 pixels below the list's bottom edge pushes the focus two rows past row 9. The top
    // row follows so that row 11 stays the last row in view: 11 - 9 = 2.
    host.mouse(WM_MOUSEMOVE, 50, Top + Height + 20, MK_LBUTTON);
    EXPECT_EQ(list->focusRow, 11);
    EXPECT_EQ(list->topRow, 2);
    // Above the list the drag runs the other way, down to row 0, where both the focus and the top
    // row stop.
    host.mouse(WM_MOUSEMOVE, 50, Top - 30, MK_LBUTTON);
    EXPECT_EQ(list->topRow, 0);
    EXPECT_EQ(list->focusRow, 0);
    host.mouse(WM_LBUTTONUP, 50, Top - 30);
    host.mouse(WM_MOUSEMOVE, 50, Top + Height + 20);  // no button: nothing moves
    EXPECT_EQ(list->focusRow, 0);
}

TEST_F(ListGridInput, ShiftWithMovementKeysPaintsTheSelection) {
    addNumberedRows(20);
    {
        // HeldListKeys makes the list's key-state reads see Shift as down only inside each block,
        // and Shift's own key-down is sent before the arrows as a keyboard would. From unselected
        // row 0, three Down presses select the rows left behind, 0 to 2, and leave the focus on 3.
        HeldListKeys keys{VK_SHIFT};
        key(WM_KEYDOWN, VK_SHIFT);
        for (int i = 0; i < 3; ++i) key(WM_KEYDOWN, VK_DOWN);
    }
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(list->focusRow, 3);
    // Plain Up twice moves the focus back to row 1 without touching the selection.
    key(WM_KEYDOWN, VK_UP);
    key(WM_KEYDOWN, VK_UP);
    {
        // From a selected row the same keys unselect.
        HeldListKeys keys{VK_SHIFT};
        // Starting on row 1, which is selected, the two Shift+Down presses unselect rows 1 and 2,
        // leaving only row 0.
        key(WM_KEYDOWN, VK_SHIFT);
        key(WM_KEYDOWN, VK_DOWN);
        key(WM_KEYDOWN, VK_DOWN);
    }
    EXPECT_EQ(selectedRows(), (std::set<int>{0}));
    {
        // From unselected row 3, Shift+End selects while it moves the focus to the last row, 19.
        // The count of 18 includes row 0, still selected from before.
        HeldListKeys keys{VK_SHIFT};
        key(WM_KEYDOWN, VK_SHIFT);
        key(WM_KEYDOWN, VK_END);
    }
    EXPECT_EQ(selectedRows().size(), 18u);
    EXPECT_EQ(list->focusRow, 19);
}

TEST_F(ListGridInput, PageKeysMoveByAPage) {
    addNumberedRows(5);
    // With only five rows, all in view, Page Down stops at the last row and the top row stays 0.
    key(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(list->focusRow, 4);
    EXPECT_EQ(list->topRow, 0);
    // Empties the list so the same fixture can run the 100-row sequence from row 0.
    list->clearRows(true);

    addNumberedRows(100);
    // Each step gives a key, then the focus and top row expected after it. A page is nine rows,
    // one less than the ten in view: 0 → 9 → 18. Right and Left page like Next and Prior. End puts
    // row 99 at the bottom of the view, so top = 99 - 9 = 90, and Next there changes nothing.
    const struct {
        UINT key;
        int focus;
        int top;
    } steps[] = {{VK_NEXT, 9, 9}, {VK_NEXT, 18, 18}, {VK_RIGHT, 27, 27}, {VK_PRIOR, 18, 18},
                 {VK_LEFT, 9, 9}, {VK_END, 99, 90},  {VK_NEXT, 99, 90},  {VK_HOME, 0, 0}};
    for (const auto& step : steps) {
        key(WM_KEYDOWN, step.key);
        // The key code streamed after each check names the failing step.
        EXPECT_EQ(list->focusRow, step.focus) << step.key;
        EXPECT_EQ(list->topRow, step.top) << step.key;
    }
    {
        // Shift+Page Down from row 0 ends with ten rows selected while the focus moves nine. So,
        // unlike the Shift+Down case above, the row it lands on is selected too.
        HeldListKeys keys{VK_SHIFT};
        key(WM_KEYDOWN, VK_SHIFT);
        key(WM_KEYDOWN, VK_NEXT);
    }
    EXPECT_EQ(selectedRows().size(), 10u);
    EXPECT_EQ(list->focusRow, 9);
    {
        HeldListKeys keys{VK_CONTROL};
        key(WM_KEYDOWN, VK_NEXT);
        key(WM_KEYDOWN, VK_PRIOR);
    }
    EXPECT_EQ(list->focusRow, 9);
}

TEST_F(ListGridInput, InsertAndTheKeypadKeysSelect) {
    addNumberedRows(6);
    // Insert toggles the focus row and steps down, so two presses select rows 0 and 1 and leave
    // the focus on 2. Keypad * inverts every row: {0, 1} → {2, 3, 4, 5}. Keypad - clears all, and
    // keypad + selects all six.
    key(WM_KEYDOWN, VK_INSERT);
    key(WM_KEYDOWN, VK_INSERT);
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1}));
    EXPECT_EQ(list->focusRow, 2);
    key(WM_KEYDOWN, VK_MULTIPLY);
    EXPECT_EQ(selectedRows(), (std::set<int>{2, 3, 4, 5}));
    key(WM_KEYDOWN, VK_SUBTRACT);
    EXPECT_TRUE(selectedRows().empty());
    key(WM_KEYDOWN, VK_ADD);
    EXPECT_EQ(selectedRows().size(), 6u);
    // A double click of the right button: the first press toggles the row,
    // the double click inverts every row and the press offered after it
    // toggles the row back, which inverts the whole selection.
    key(WM_KEYDOWN, VK_SUBTRACT);
    // Before the double click only row 3 is set. Traced: the first press toggles row 1 → {1, 3};
    // the double click inverts → {0, 2, 4, 5}; the last press toggles row 1 back on → {0, 1, 2, 4,
    // 5}, the inverse of the starting {3}.
    list->rows[3].selected = 1;
    host.mouse(WM_RBUTTONDOWN, 50, rowY(1), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(1));
    host.mouse(WM_RBUTTONDOWN, 50, rowY(1), MK_RBUTTON);
    host.mouse(WM_RBUTTONUP, 50, rowY(1));
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1, 2, 4, 5}));
    // Every key reaches the callback.
    EXPECT_GE(log.count(WM_KEYDOWN), 5);
}

TEST_F(ListGridInput, CopyPutsKeyColumnTextsOnTheClipboard) {
    addRows({u"alpha", u"beta", u"gamma", u"delta", u"epsilon"});
    // With no row selected, Ctrl+C copies the focus row's key-column text alone.
    list->setFocusRow(2);
    TextBuffer copied;
    {
        HeldListKeys keys{VK_CONTROL};
        key(WM_KEYDOWN, 'C');
    }
    getClipboardText(copied);
    EXPECT_EQ(copied.view(), u"gamma");

    // Ctrl+Insert copies the selected rows' texts in row order, joined by CR LF, and copying
    // leaves the selection as it was.
    for (int r : {0, 2, 4}) list->rows[r].selected = 1;
    {
        HeldListKeys keys{VK_CONTROL};
        key(WM_KEYDOWN, VK_INSERT);
    }
    getClipboardText(copied);
    EXPECT_EQ(copied.view(), u"alpha\r\ngamma\r\nepsilon");
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 2, 4}));
}

// Three text columns: a fixed first one 60 wide, then two that fit their text.
class ListGridHeader : public test::ListGridHost {
protected:
    // Adds two columns to the fixture's one, adds three rows, and paints once before any test
    // reads edges or widths.
    void SetUp() override {
        ListGridHost::SetUp();
        list->addColumns(2);
        list->columns[0].widthMode = WidthFixed;
        list->columns[0].width = 60;
        for (int r = 0; r < 3; ++r) {
            list->addRow();
            list->setCellText(0, -1, u"first", -1);
            list->setCellText(1, -1, u"second", -1);
            list->setCellText(2, -1, u"third", -1);
        }
        list->paint();
    }
    // Client x of a column's left edge. The left edge of column 2 is also the right edge of column
    // 1.
    int edgeX(int column) const { return Left + list->columnLeftEdge(column); }
};

// A click at the middle of column 1's header steps its width mode from Fit to Fixed, Fill, back to
// Fit, then Fixed again. The settle between clicks keeps each pair from counting as a double
// click.
TEST_F(ListGridHeader, ClickingAHeaderCellCyclesItsWidthMode) {
    const int middle = edgeX(1) + list->columns[1].width / 2;
    const int expected[] = {WidthFixed, WidthFill, WidthFit, WidthFixed};
    for (int mode : expected) {
        host.click(middle, headerY());
        settle();
        EXPECT_EQ(list->columns[1].widthMode, mode);
    }
    EXPECT_EQ(list->focusRow, 0);  // header clicks are not row clicks
}

TEST_F(ListGridHeader, DraggingAnEdgeStopsAtZeroAndFixesTheWidth) {
    // edgeX(2) is the boundary between columns 1 and 2. Hovering one pixel right of it shows the
    // sizing cursor, and pressing grabs column 1, the column left of the boundary.
    const int edge = edgeX(2);
    host.mouse(WM_MOUSEMOVE, edge + 1, headerY());
    EXPECT_EQ(list->cursorId, 32644);  // IDC_SIZEWE
    const int original = list->columns[1].width;
    host.mouse(WM_LBUTTONDOWN, edge + 1, headerY(), MK_LBUTTON);
    EXPECT_EQ(list->resizingColumn, 1);
    // The pointer is now 21 pixels left of where it was pressed (edge + 1 to edge - 20), and the
    // width shrinks by exactly that.
    host.mouse(WM_MOUSEMOVE, edge - 20, headerY(), MK_LBUTTON);
    EXPECT_EQ(list->columns[1].width, original - 21);
    // Far past the list's left edge, the width stops at 0 rather than going negative.
    host.mouse(WM_MOUSEMOVE, Left - 50, headerY(), MK_LBUTTON);
    EXPECT_EQ(list->columns[1].width, 0);
    host.mouse(WM_LBUTTONUP, Left - 50, headerY());
    EXPECT_EQ(list->resizingColumn, -1);
    EXPECT_EQ(list->cursorId, IDC_ARROW_ID);
    // After a repaint the width is still 0 and the mode is Fixed, so layout does not give the
    // column back its text width.
    list->paint();
    EXPECT_EQ(list->columns[1].width, 0);
    EXPECT_EQ(list->columns[1].widthMode, WidthFixed);

    // Just right of the shared edge, the collapsed column is the one pulled open.
    settle();
    // With column 1 collapsed to 0, its two edges coincide. A press two pixels right of that point
    // picks column 1, not column 0, and a 30-pixel drag to the right makes it 30 wide while column
    // 0 keeps its 60.
    const int shared = edgeX(2);
    host.mouse(WM_LBUTTONDOWN, shared + 2, headerY(), MK_LBUTTON);
    EXPECT_EQ(list->resizingColumn, 1);
    host.mouse(WM_MOUSEMOVE, shared + 32, headerY(), MK_LBUTTON);
    host.mouse(WM_LBUTTONUP, shared + 32, headerY());
    EXPECT_EQ(list->columns[1].width, 30);
    EXPECT_EQ(list->columns[0].width, 60);
}

TEST_F(ListGridInput, DoubleClickOnARowActsAsEnter) {
    addNumberedRows(10);
    // Two clicks at one pixel with no settle between form a double click. On a row it reaches the
    // callback as exactly one Enter key-down and leaves the focus on that row.
    host.click(50, rowY(4));
    host.click(50, rowY(4));
    int enters = 0;
    for (const auto& call : log.calls) enters += call.message == WM_KEYDOWN && call.wParam == VK_RETURN;
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(list->focusRow, 4);
    settle();

    log.clear();
    // On the header, the same double click produces no key-down at all.
    host.click(50, headerY());
    host.click(50, headerY());
    EXPECT_EQ(log.count(WM_KEYDOWN), 0);
}

TEST_F(ListGridInput, WheelScrollsThenMovesTheFocus) {
    addNumberedRows(100);
    // Each notch moves the focus one row, and a three-notch message moves it three. In each check
    // the top row trails the focus by five: 6 and 1, then 9 and 4. After End puts the focus on 99
    // with top 90, five notches up give 94 and 89.
    for (int i = 0; i < 6; ++i) host.send(WM_MOUSEWHEEL, wheelNotches(-1), 0);
    EXPECT_EQ(list->focusRow, 6);
    EXPECT_EQ(list->topRow, 1);
    host.send(WM_MOUSEWHEEL, wheelNotches(-3), 0);
    EXPECT_EQ(list->focusRow, 9);
    EXPECT_EQ(list->topRow, 4);

    key(WM_KEYDOWN, VK_END);
    for (int i = 0; i < 5; ++i) host.send(WM_MOUSEWHEEL, wheelNotches(1), 0);
    EXPECT_EQ(list->focusRow, 94);
    EXPECT_EQ(list->topRow, 89);
}

// A long list re-measures only the rows in view on a zoom; the others are
// measured in the new font when they scroll into view, so the name and
// extension split never uses a width from the old font.
TEST_F(ListGridInput, ZoomOnALongListMeasuresRowsInTheNewFontWhenShown) {
    // Every row holds the same name text, so row 1100 and row 0 must end with equal widths once
    // both are measured in the zoomed font.
    list->columns[0].type = ColumnName;
    for (int i = 0; i < 1200; ++i) {
        list->addRow();
        list->setCellText(0, -1, u"Some Track Name.flac", -1);
    }
    // Row 1100 starts out of view, and its width is read in the original font.
    const int before = list->cell(0, 1100)->width;
    {
        HeldListKeys keys{VK_CONTROL};
        // Six notches up with Ctrl held zoom the font in, so row 0, which is in view, is
        // re-measured wider.
        for (int i = 0; i < 6; ++i) host.send(WM_MOUSEWHEEL, wheelNotches(1), 0);
    }
    const int zoomed = list->cell(0, 0)->width;
    ASSERT_GT(zoomed, before);
    // Moving the focus to row 1100 scrolls it into view. The paint then measures it and clears its
    // stale mark, while row 50, skipped over, keeps its mark.
    list->setFocusRow(1100);
    list->paint();
    EXPECT_EQ(list->cell(0, 1100)->width, zoomed);
    EXPECT_EQ(list->rows[1100].staleWidths, 0);
    EXPECT_EQ(list->rows[50].staleWidths, 1);  // never shown since
}

TEST_F(ListGridInput, CtrlWheelZoomsTheFontAndKeepsTheRowGap) {
    addNumberedRows(10);
    // gap is the part of the row height that is not font, taken before any zoom.
    const int gap = list->rowHeight() - fontHeight(list->surface, list->font);
    const int before = fontHeight(list->surface, list->font);
    {
        HeldListKeys keys{VK_CONTROL};
        host.send(WM_MOUSEWHEEL, wheelNotches(1), 0);
        // Each Ctrl+wheel notch changes the font height by exactly one pixel. After +1 and -2 it
        // sits one below where it began, the row height keeps the same gap, and the focus has not
        // moved.
        EXPECT_EQ(fontHeight(list->surface, list->font), before + 1);
        host.send(WM_MOUSEWHEEL, wheelNotches(-1), 0);
        host.send(WM_MOUSEWHEEL, wheelNotches(-1), 0);
        EXPECT_EQ(fontHeight(list->surface, list->font), before - 1);
        EXPECT_EQ(list->rowHeight() - fontHeight(list->surface, list->font), gap);
        EXPECT_EQ(list->focusRow, 0);
        // Ctrl with a double click goes back to 13 pixels.
        host.click(50, rowY(1));
        host.click(50, rowY(1));
    }
    EXPECT_EQ(fontHeight(list->surface, list->font), 13);
    EXPECT_EQ(list->rowHeight(), 13 + gap);
    EXPECT_EQ(list->font.faceName.view(), u"Tahoma");
}

TEST_F(ListGridInput, ScrollBarArrowsMoveTheFocus) {
    addNumberedRows(100);
    list->paint();
    ASSERT_TRUE(list->vScroll->visible);
    // The scroll bar's down arrow: the bar's horizontal middle, 4 pixels above its bottom.
    const int barX = list->vScroll->x + list->vScroll->width / 2;
    const int downArrowY = list->vScroll->y + list->vScroll->height - 4;
    // The press captures the bar and moves the focus one row at once. Each of the next 5 ticks
    // moves it one more, to row 6.
    host.mouse(WM_LBUTTONDOWN, barX, downArrowY, MK_LBUTTON);
    EXPECT_TRUE(list->scrollCaptured);
    EXPECT_EQ(list->focusRow, 1);
    host.ticks(5);
    EXPECT_EQ(list->focusRow, 6);
    // The release ends the capture, after which ticks move nothing.
    host.mouse(WM_LBUTTONUP, barX, downArrowY);
    EXPECT_FALSE(list->scrollCaptured);
    host.ticks(5);
    EXPECT_EQ(list->focusRow, 6);
}

TEST_F(ListGridInput, AltArrowsScrollSideways) {
    // A single row far wider than 200 pixels, so the horizontal bar shows.
    addRows({u"a row far wider than the list can show in its two hundred pixels, surely"});
    list->paint();
    ASSERT_TRUE(list->hScroll->visible);
    // Alt with Right, sent as a system key, enters side-scroll mode and does not open the search
    // box.
    key(WM_SYSKEYDOWN, VK_RIGHT);
    EXPECT_TRUE(list->altScroll);
    EXPECT_FALSE(list->searchMode);
    {
        // While the list reads Right as held, each tick scrolls further, reaching position 6 after
        // 3 ticks.
        HeldListKeys keys{VK_RIGHT};
        host.ticks(3);
    }
    EXPECT_EQ(list->hScroll->position, 6);
    {
        // Left, held for more ticks than Right was, brings the position back to 0 and stops there.
        HeldListKeys keys{VK_LEFT};
        host.ticks(5);
    }
    EXPECT_EQ(list->hScroll->position, 0);
    // Releasing Alt ends side-scroll mode.
    key(WM_KEYUP, VK_MENU);
    EXPECT_FALSE(list->altScroll);
}

}  // namespace
