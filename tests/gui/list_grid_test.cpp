// The list's model: rows and cells, texts and their widths, focus movement
// with its notifications, deletion, clearing, finding, sorting and the column
// layout, in a hidden toolkit window.
#include "gui/list_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/heap.h"
#include "core/natural_compare.h"
#include "tests/support/gui_harness.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"

namespace {

using test::CallbackLog;

// The font height is set to this in SetUp. FullRowsCountsOnlyWholeRows shows that 160 pixels below
// the header line hold nine whole rows and 161 hold ten.
constexpr int RowStep = 16;
// 165 pixels below the header: ten whole rows and part of an eleventh.
constexpr int ListHeight = ListHeaderHeight + 1 + 165;

// Builds a list 200 pixels wide and ListHeight tall inside the host window. Every callback is
// logged in log, and the font height is fixed so that row counts do not depend on the system font.
class ListGridModel : public ::testing::Test {
protected:
    void SetUp() override {
        list = new ListGrid(0, 0, 200, ListHeight, &CallbackLog::callback);
        EXPECT_TRUE(addWidget(list, host.window));
        list->font.height = RowStep;
    }

    // One text column holding "row0", "row1", ...
    void fill(int rows) {
        if (list->columnCount == 0) {
            EXPECT_TRUE(list->addColumns(1));
        }
        for (int i = 0; i < rows; ++i) {
            EXPECT_TRUE(list->addRow());
            const std::u16string name = u"row" + toText(i);
            EXPECT_TRUE(list->setCellText(0, -1, name.c_str(), -1));
        }
        log.clear();
    }

    // Widens the ASCII digits one byte at a time, which is enough for numbers.
    static std::u16string toText(int value) {
        const std::string narrow = std::to_string(value);
        return std::u16string(narrow.begin(), narrow.end());
    }

    // A cell that was never given text returns null here; it is read as empty.
    std::u16string text(int column, int row) const {
        const char16_t* stored = list->cellText(column, row);
        return stored ? stored : u"";
    }

    // Collects, in order, the lParam of each focus-changed command; these values are the row the
    // focus left. In SetFocusRowScrollsAsLittleAsNeeded, moves to 15, 12, 3 and then 500, which is
    // clamped to 99, log 0, 15, 12 and 3.
    std::vector<LPARAM> focusNotifications() const {
        std::vector<LPARAM> previous;
        for (const auto& call : log.calls) {
            if (call.message == WM_COMMAND && call.wParam == ListFocusChanged)
                previous.push_back(call.lParam);
        }
        return previous;
    }

    test::ToolkitWindow host{260, 240, false};
    CallbackLog log;
    ListGrid* list = nullptr;
};

// A 10×10 size is raised to 34×43, which appears to be the list's minimum. New columns get width
// 50 and an order equal to their index. A focus row of 7 set while the list is empty is reset to 0
// by the first added row, and the vertical bar's range follows the row count.
TEST_F(ListGridModel, ConstructionAndFirstRow) {
    EXPECT_EQ(list->kind, KindListGrid);
    EXPECT_EQ(list->focusState, FocusCan);
    EXPECT_TRUE(list->tabStop);
    EXPECT_EQ(list->hScroll->orientation, ScrollHorizontal);
    EXPECT_EQ(std::u16string(list->hScroll->firstArrow->text), u"3");
    EXPECT_EQ(std::u16string(list->hScroll->secondArrow->text), u"4");
    EXPECT_FALSE(list->searchBox->visible);
    list->setBounds(KeepValue, KeepValue, 10, 10);
    EXPECT_EQ(list->width, 34);
    EXPECT_EQ(list->height, 43);

    EXPECT_TRUE(list->addColumns(2));
    EXPECT_EQ(list->keyColumn, 0);
    EXPECT_EQ(list->columns[1].width, 50);
    EXPECT_EQ(list->columns[1].order, 1);
    list->focusRow = 7;
    ASSERT_TRUE(list->addRow());
    EXPECT_EQ(list->focusRow, 0);
    EXPECT_EQ(list->vScroll->range, 1);
    EXPECT_EQ(list->cell(1, 0)->group, CellGroupFirst);
    EXPECT_TRUE(list->addRow());
    EXPECT_EQ(list->vScroll->range, 2);
    EXPECT_EQ(list->rows[1].auxiliary, list->bodyTop);
}

// Rejected targets are a column past the last one, a negative column, a row at or past rowCount, a
// row below -1, and a null text. Only row -1 stands for the last row.
TEST_F(ListGridModel, SetCellTextChecksItsTarget) {
    EXPECT_TRUE(list->addColumns(2));
    fill(3);
    const struct {
        int column;
        int row;
        const char16_t* text;
        bool stored;
    } cases[] = {
        {1, -1, u"last", true}, {1, 0, u"first", true}, {2, 0, u"x", false},    {-1, 0, u"x", false},
        {0, 3, u"x", false},    {0, -2, u"x", false},   {0, 1, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->setCellText(c.column, c.row, c.text, -1), c.stored) << c.column;
    EXPECT_EQ(text(1, 2), u"last");
    EXPECT_EQ(text(1, 0), u"first");
    EXPECT_EQ(text(1, 1), u"");
    EXPECT_EQ(list->cell(1, 2)->group, CellGroupPlain);
    // A cell that was never written keeps the group new cells get; writing text makes it plain.
    EXPECT_EQ(list->cell(1, 1)->group, CellGroupFirst);

    // setCellValue takes no row argument and always writes the last row, as setRowColour does with
    // row -1. A colour set this way leaves auxiliary at zero.
    EXPECT_TRUE(list->setCellValue(1, 42));  // always the last row
    EXPECT_EQ(list->cell(1, 2)->value, 42);
    EXPECT_TRUE(list->setRowColour(-1, 0x123456));
    EXPECT_EQ(list->rows[2].colour, 0x123456u);
    EXPECT_EQ(list->rows[2].auxiliary, 0u);
}

// The last argument of setCellText chooses how the text is stored. -1 copies it, so changing
// source afterwards does not show. A positive value gives a buffer of that capacity which the
// caller may rewrite. 0 keeps the caller's pointer itself, as the address comparison shows.
TEST_F(ListGridModel, OwnedFixedAndBorrowedTexts) {
    EXPECT_TRUE(list->addColumns(3));
    fill(1);
    char16_t source[] = u"copied";
    EXPECT_TRUE(list->setCellText(0, 0, source, -1));
    source[0] = u'C';
    EXPECT_EQ(text(0, 0), u"copied");

    // A fixed-capacity cell is rewritten in place by its owner.
    EXPECT_TRUE(list->setCellText(1, 0, u"00:00", 8));
    char16_t* live = list->cell(1, 0)->text;
    std::u16string(u"01:02:03").copy(live, 8);
    EXPECT_EQ(text(1, 0), u"01:02:03");

    static const char16_t borrowed[] = u"borrowed";
    EXPECT_TRUE(list->setCellText(2, 0, borrowed, 0));
    EXPECT_EQ(list->cellText(2, 0), borrowed);
    // Replacing a borrowed text, and re-setting a cell from its own text, are safe.
    EXPECT_TRUE(list->setCellText(2, 0, u"own", -1));
    EXPECT_TRUE(list->setCellText(2, 0, list->cellText(2, 0), -1));
    EXPECT_EQ(text(2, 0), u"own");
    EXPECT_TRUE(list->setCellText(0, 0, borrowed, 0));
    list->clearRows(true);  // the borrowed text is not freed (the sanitizer would notice)
    EXPECT_EQ(list->rowCount, 0);
}

// Each cell's pixel width is measured when its text is set and kept on the cell. The column's
// contentWidth is the largest of these.
TEST_F(ListGridModel, WidthsAreMeasuredOnceAndKeptPerCell) {
    EXPECT_TRUE(list->addColumns(3));
    fill(2);
    EXPECT_TRUE(list->setCellText(1, 0, u"a much longer text", -1));
    EXPECT_TRUE(list->setCellText(1, 1, u"short", -1));
    const int longWidth = list->cell(1, 0)->width;
    const int shortWidth = list->cell(1, 1)->width;
    EXPECT_GT(longWidth, shortWidth);
    EXPECT_GT(shortWidth, 0);
    EXPECT_EQ(list->columns[1].contentWidth, longWidth);

    // Shortening the widest text narrows the column to the next widest, so a
    // long title that went no longer holds a scroll bar over the last row.
    EXPECT_TRUE(list->setCellText(1, 0, u"x", -1));
    EXPECT_EQ(list->columns[1].contentWidth, shortWidth);
    // Remeasuring the column again must give the same result.
    list->remeasureColumn(1, 0, 100);
    EXPECT_EQ(list->columns[1].contentWidth, shortWidth);

    // An all-empty text column is not shown and takes no width.
    EXPECT_FALSE(list->columnVisible(2));
    list->columns[2].type = ColumnNumber;
    EXPECT_TRUE(list->columnVisible(2));
    list->columns[2].type = ColumnHiddenText;
    EXPECT_TRUE(list->setCellText(2, 0, u"data", -1));
    EXPECT_FALSE(list->columnVisible(2));
    EXPECT_TRUE(list->setCellText(1, 0, u"", -1));
    EXPECT_TRUE(list->setCellText(1, 1, u"", -1));
    list->remeasureColumn(1, 0, 100);
    EXPECT_FALSE(list->columnVisible(1));
    EXPECT_EQ(list->columnLeftEdge(2), list->columnLeftEdge(1));
}

// With ten whole rows in view, focusing row 15 scrolls only until it is the last whole row, so
// topRow is 6. Row 12 is already visible and does not scroll; row 3 is above the view and becomes
// the top. The bar's position follows the focus row, not topRow.
TEST_F(ListGridModel, SetFocusRowScrollsAsLittleAsNeeded) {
    fill(100);
    EXPECT_EQ(list->fullRows(true), 10);
    list->setFocusRow(15);
    EXPECT_EQ(list->focusRow, 15);
    EXPECT_EQ(list->topRow, 6);  // the last whole row in view
    EXPECT_EQ(list->vScroll->position, 15);
    list->setFocusRow(12);
    EXPECT_EQ(list->topRow, 6);
    list->setFocusRow(3);
    EXPECT_EQ(list->topRow, 3);
    list->setFocusRow(500);
    EXPECT_EQ(list->focusRow, 99);
    list->setFocusRow(99);  // unchanged: no notification
    EXPECT_EQ(focusNotifications(), (std::vector<LPARAM>{0, 15, 12, 3}));
}

// One centred move logs two focus notifications, carrying 0 and then the old row 7. Row 50 gets
// topRow 50 − 10/2 = 45. For row 98 the top is held at 100 − 10 = 90, so the last page stays full.
// For row 2, 2 − 5 is clamped to 0.
TEST_F(ListGridModel, CentredFocusNotifiesTwiceAndKeepsTheLastPageFull) {
    fill(100);
    list->setFocusRow(7);
    log.clear();
    list->setFocusRowCentred(50);
    EXPECT_EQ(list->topRow, 45);
    EXPECT_EQ(focusNotifications(), (std::vector<LPARAM>{0, 7}));
    list->setFocusRowCentred(98);
    EXPECT_EQ(list->topRow, 90);
    list->setFocusRowCentred(2);
    EXPECT_EQ(list->topRow, 0);
}

// Requested rows are clamped to 0..rowCount−1: 10 gives 4 and −3 gives 0.
TEST_F(ListGridModel, FocusOnSmallAndEmptyLists) {
    fill(5);
    list->setFocusRow(10);
    EXPECT_EQ(list->focusRow, 4);
    list->setFocusRow(-3);
    EXPECT_EQ(list->focusRow, 0);
    // Deleting the only row leaves no focus row; moving it then says nothing.
    list->clearRows(true);
    fill(1);
    // With nothing selected, the focus row is deleted, which here is the only row.
    list->deleteSelectedRows(true, false);
    EXPECT_EQ(list->focusRow, -1);
    log.clear();
    list->setFocusRow(10);
    list->setFocusRowCentred(3);
    EXPECT_TRUE(focusNotifications().empty());
    EXPECT_EQ(list->topRow, 0);
}

// Height 43 is the minimum size from ConstructionAndFirstRow, and it still counts one row.
TEST_F(ListGridModel, FullRowsCountsOnlyWholeRows) {
    fill(1);
    const struct {
        int height;
        int rows;
    } cases[] = {
        {ListHeight, 10}, {ListHeaderHeight + 1 + 160, 9}, {ListHeaderHeight + 1 + 161, 10}, {43, 1}};
    for (const auto& c : cases) {
        list->height = c.height;
        EXPECT_EQ(list->fullRows(true), c.rows) << c.height;
    }
    list->height = ListHeight;
    list->hScroll->visible = true;
    list->hScroll->height = 16;
    // A visible horizontal bar costs a row only when fullRows is asked to count it; passing false
    // ignores the bar.
    EXPECT_EQ(list->fullRows(true), 9);
    EXPECT_EQ(list->fullRows(false), 10);
}

// With no row selected, the focus row 3 ("row3") is deleted. The focus index stays 3 and now shows
// "row4". One notification is sent with −1 as the row the focus left.
TEST_F(ListGridModel, DeletingWithoutSelectionTakesTheFocusRow) {
    fill(6);
    list->setFocusRow(3);
    log.clear();
    list->deleteSelectedRows(true, false);
    ASSERT_EQ(list->rowCount, 5);
    EXPECT_EQ(list->focusRow, 3);
    EXPECT_EQ(text(0, 3), u"row4");
    EXPECT_EQ(focusNotifications(), (std::vector<LPARAM>{-1}));
    EXPECT_EQ(list->vScroll->range, 5);

    // Deleting the last row moves the focus to the new last row.
    list->setFocusRow(4);
    list->deleteSelectedRows(true, false);
    EXPECT_EQ(list->focusRow, 3);  // the new last row
    EXPECT_EQ(text(0, 3), u"row4");
}

// Rows 1, 2 and 7 are deleted. The focus index moves from 5 to 3, so it stays on "row5", and every
// surviving row's selection flag is cleared.
TEST_F(ListGridModel, DeletingRowsAboveKeepsTheFocusOnItsRow) {
    fill(8);
    list->setFocusRow(5);
    for (int r : {1, 2, 7}) list->rows[r].selected = 1;
    list->deleteSelectedRows(true, false);
    ASSERT_EQ(list->rowCount, 5);
    EXPECT_EQ(text(0, list->focusRow), u"row5");
    EXPECT_EQ((std::vector<std::u16string>{text(0, 0), text(0, 1), text(0, 2), text(0, 3), text(0, 4)}),
              (std::vector<std::u16string>{u"row0", u"row3", u"row4", u"row5", u"row6"}));
    for (int r = 0; r < list->rowCount; ++r) EXPECT_FALSE(list->rows[r].selected);

    // Deleting the focus row and the rows after it leaves the focus on the new last row.
    list->rows[3].selected = 1;
    list->rows[4].selected = 1;
    list->setFocusRow(3);
    list->deleteSelectedRows(true, false);
    EXPECT_EQ(list->focusRow, 2);
    EXPECT_EQ(list->rowCount, 3);
}

// 64 rows fill a capacity of 64. Deleting 60 shrinks the array to exactly 4, and one more row
// grows it to 8. The widest text was in a deleted row, so the column narrows to at most a
// remaining "rowN" width.
TEST_F(ListGridModel, DeletingShrinksTheRowArrayAndTheColumnWidth) {
    EXPECT_TRUE(list->addColumns(1));
    fill(64);
    EXPECT_EQ(list->rowCapacity, 64);
    EXPECT_TRUE(list->setCellText(0, 10, u"the widest text of the list", -1));
    const int narrow = list->cell(0, 11)->width;
    for (int r = 4; r < 64; ++r) list->rows[r].selected = 1;
    list->deleteSelectedRows(true, false);
    EXPECT_EQ(list->rowCount, 4);
    EXPECT_EQ(list->rowCapacity, 4);
    EXPECT_LE(list->columns[0].contentWidth, narrow);
    EXPECT_TRUE(list->addRow());
    EXPECT_EQ(list->rowCapacity, 8);

    for (int r = 0; r < list->rowCount; ++r) list->rows[r].selected = 1;
    list->deleteSelectedRows(true, false);
    EXPECT_EQ(list->rowCount, 0);
    // An empty list still has a vertical range of 1.
    EXPECT_EQ(list->vScroll->range, 1);
    list->deleteSelectedRows(true, false);  // nothing left: nothing happens
    EXPECT_EQ(list->rowCount, 0);
}

// clearRows(false) frees the row array and resets topRow, the content widths and the vertical bar,
// but leaves focusRow as it was. The next addRow makes a new array and puts the focus on row 0.
TEST_F(ListGridModel, ClearRowsWithAndWithoutAFreshArray) {
    fill(30);
    list->setFocusRow(20);
    list->vScroll->visible = true;
    list->clearRows(false);
    EXPECT_EQ(list->rowCount, 0);
    EXPECT_EQ(list->rows, nullptr);
    EXPECT_EQ(list->focusRow, 20);  // left as it was
    EXPECT_EQ(list->topRow, 0);
    EXPECT_EQ(list->columns[0].contentWidth, 0);
    EXPECT_FALSE(list->vScroll->visible);
    // Adding a row afterwards makes a new array.
    ASSERT_TRUE(list->addRow());
    EXPECT_EQ(list->focusRow, 0);

    // Scroll state is set by hand so that clearRows(true) can be seen to reset it. That call keeps
    // a one-row array and brings both ranges back to 1 and the horizontal position to 0.
    list->vScroll->position = 0;
    list->vScroll->range = 50;
    list->hScroll->position = 7;
    list->hScroll->range = 20;
    list->clearRows(true);
    EXPECT_NE(list->rows, nullptr);
    EXPECT_EQ(list->rowCapacity, 1);
    EXPECT_EQ(list->vScroll->range, 1);
    EXPECT_EQ(list->hScroll->position, 0);
    EXPECT_EQ(list->hScroll->range, 1);
}

// Matching is exact and case-sensitive, with no prefix matching. An unknown column or a null text
// gives −1.
TEST_F(ListGridModel, FindRowComparesExactly) {
    EXPECT_TRUE(list->addColumns(2));
    fill(4);
    EXPECT_TRUE(list->setCellText(1, 2, u"Folder", -1));
    EXPECT_EQ(list->findRow(0, u"row3"), 3);
    EXPECT_EQ(list->findRow(0, u"ROW3"), -1);
    EXPECT_EQ(list->findRow(0, u"row"), -1);
    EXPECT_EQ(list->findRow(1, u"Folder"), 2);
    EXPECT_EQ(list->findRow(1, u""), 0);  // empty cells hold the empty text
    EXPECT_EQ(list->findRow(5, u"row3"), -1);
    EXPECT_EQ(list->findRow(0, nullptr), -1);
}

// Column 1 holds descending values, 100 for the first entry down to 93. Folders (group
// CellGroupFirst) sort first. Within a group, case is ignored and digit runs compare as numbers,
// so Track9 comes before Track10.
TEST_F(ListGridModel, SortPutsFoldersFirstAndNumbersByValue) {
    EXPECT_TRUE(list->addColumns(2));
    list->columns[1].type = ColumnHiddenNumber;
    const struct {
        const char16_t* name;
        bool folder;
    } entries[] = {{u"..", true},          {u"Track10.mp3", false}, {u"zeta", true},
                   {u"track2.mp3", false}, {u"Track1.mp3", false},  {u"Alpha", true},
                   {u"Track9.mp3", false}, {u"beta", true}};
    int index = 0;
    for (const auto& entry : entries) {
        EXPECT_TRUE(list->addRow());
        EXPECT_TRUE(list->setCellText(0, -1, entry.name, -1));
        EXPECT_TRUE(list->setCellValue(1, 100 - index++));
        if (entry.folder) list->cell(0, -1)->group = CellGroupFirst;
    }
    list->sort(0);
    std::vector<std::u16string> names;
    for (int r = 0; r < list->rowCount; ++r) names.push_back(text(0, r));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"..", u"Alpha", u"beta", u"zeta", u"Track1.mp3",
                                                  u"track2.mp3", u"Track9.mp3", u"Track10.mp3"}));

    // Sorting by the value column keeps ".." in row 0 even though its value, 100, is the largest.
    // The rows after it rise by value.
    list->sort(1);
    EXPECT_EQ(text(0, 0), u"..");
    for (int r = 2; r < list->rowCount; ++r) EXPECT_LE(list->cell(1, r - 1)->value, list->cell(1, r)->value);
    list->sort(7);  // no such column: nothing happens
}

// The sort's keys must order exactly as naturalCompare does.
TEST_F(ListGridModel, SortAgreesWithTheNaturalComparison) {
    // The pieces include leading zeros, punctuation, a space, Cyrillic and accented letters in
    // both cases, and a digit run longer than 64 bits. They are joined into 600 names of zero to
    // four pieces by a fixed linear congruential sequence, so every run builds the same rows.
    const char16_t* pieces[] = {
        u"a", u"B", u"0", u"00", u"7", u"007", u"10", u"9", u"-",   u".",
        u"/", u":", u" ", u"z",  u"Я", u"я",   u"é",  u"É", u"000", u"123456789012345678901234567890"};
    EXPECT_TRUE(list->addColumns(1));
    test::MessageBoxRecorder boxes;
    for (bool shortOfMemory : {false, true}) {
        list->clearRows(true);
        std::uint32_t seed = 7;
        for (int r = 0; r < 600; ++r) {
            std::u16string name;
            seed = seed * 1103515245u + 12345u;
            for (std::uint32_t n = seed % 5; n > 0; --n) {
                seed = seed * 1103515245u + 12345u;
                name += pieces[(seed >> 8) % std::size(pieces)];
            }
            EXPECT_TRUE(list->addRow());
            // An empty name leaves the cell unwritten, so the sort also meets cells without text.
            if (!name.empty()) {
                EXPECT_TRUE(list->setCellText(0, -1, name.c_str(), -1));
            }
            list->cell(0, -1)->group = (seed >> 4) % 3 == 0 ? CellGroupFirst : CellGroupPlain;
        }
        // On the second pass the next heap allocation is made to fail. The sort must still order
        // the rows, and the single "Not enough memory" box counted below comes from this pass.
        if (shortOfMemory) heapFailNext(1);
        list->sort(0);
        for (int r = 2; r < list->rowCount; ++r) {
            const ListCell* before = list->cell(0, r - 1);
            const ListCell* after = list->cell(0, r);
            // Group values must not rise down the list. Only within one group must the texts
            // follow naturalCompare.
            ASSERT_GE(before->group, after->group) << r;
            if (before->group == after->group) {
                ASSERT_LE(naturalCompare(before->text, after->text), 0) << r;
            }
        }
    }
    EXPECT_EQ(boxes.countWithText(u"Not enough memory"), 1);
}

// Texts repeated down a column (an album's folder) are kept once; every row
// keeps its own texts through a replacement, the deletion of most rows (which
// packs what is left) and a column added afterwards.
TEST_F(ListGridModel, SharedTextsSurviveReplacementDeletionAndNewColumns) {
    // Each folder text repeats for ten rows. Rows 0 and 1 share one stored pointer, but setting
    // row 1 alone leaves rows 0 and 2 unchanged. Keeping every hundredth row leaves 30, and row r
    // then holds the texts that were in row r·100.
    EXPECT_TRUE(list->addColumns(2));
    auto folder = [](int r) { return u"/album " + toText(r / 10) + u"/"; };
    auto name = [](int r) { return u"track " + toText(r); };
    for (int r = 0; r < 3000; ++r) {
        ASSERT_TRUE(list->addRow());
        EXPECT_TRUE(list->setCellText(0, -1, folder(r).c_str(), -1));
        EXPECT_TRUE(list->setCellText(1, -1, name(r).c_str(), -1));
    }
    EXPECT_EQ(list->cellText(0, 1), list->cellText(0, 0));
    EXPECT_TRUE(list->setCellText(0, 1, u"/other/", -1));
    EXPECT_EQ(text(0, 0), folder(0));
    EXPECT_EQ(text(0, 1), u"/other/");
    EXPECT_EQ(text(0, 2), folder(2));

    for (int r = 0; r < list->rowCount; ++r) list->rows[r].selected = r % 100 != 0;
    list->deleteSelectedRows(true, false);
    ASSERT_EQ(list->rowCount, 30);
    // A column added after the deletion gets an empty cell in every remaining row.
    ASSERT_TRUE(list->addColumns(1));
    EXPECT_TRUE(list->setCellText(2, 5, u"late", -1));
    for (int r = 0; r < list->rowCount; ++r) {
        EXPECT_EQ(text(0, r), folder(r * 100)) << r;
        EXPECT_EQ(text(1, r), name(r * 100)) << r;
        EXPECT_EQ(text(2, r), r == 5 ? u"late" : u"") << r;
    }
}

// Before it joins a window the list measures with a DC of its own.
TEST(ListGridAlone, MeasuresWithoutAWindow) {
    // The list has no callback, is never added to a window, and is owned by WidgetPtr. Its text is
    // still measured and counted in the column's width.
    WidgetPtr<ListGrid> list(new ListGrid(0, 0, 200, 100, nullptr));
    createFont(list->font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
    EXPECT_TRUE(list->addColumns(1));
    EXPECT_TRUE(list->addRow());
    EXPECT_TRUE(list->setCellText(0, 0, u"measured", -1));
    EXPECT_GT(list->cell(0, 0)->width, 20);
    EXPECT_EQ(list->columns[0].contentWidth, list->cell(0, 0)->width);
}

TEST_F(ListGridModel, ColumnsAddedAfterRowsGetCells) {
    fill(3);
    ASSERT_TRUE(list->addColumns(2));
    // Cells made for rows that already exist start in CellGroupFirst, and the texts already in
    // column 0 are kept.
    EXPECT_EQ(list->cell(2, 2)->group, CellGroupFirst);
    EXPECT_TRUE(list->setCellText(2, 2, u"late", -1));
    EXPECT_EQ(text(0, 2), u"row2");
}

// The column layout with fixed-size columns, so that the figures do not
// depend on the font.
class ListGridLayout : public ListGridModel {
protected:
    // Column 0 is a 20-pixel icon column, column 2 a 40-pixel number column, and both bars are 16
    // thick. This leaves only column 1, the text column, depending on the font.
    void SetUp() override {
        ListGridModel::SetUp();
        EXPECT_TRUE(list->addColumns(3));
        list->columns[0].type = ColumnIcon;
        list->columns[0].width = 20;
        list->columns[2].type = ColumnNumber;
        list->columns[2].width = 40;
        list->vScroll->width = 16;
        list->hScroll->height = 16;
    }
    void rows(int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(list->addRow());
            EXPECT_TRUE(list->setCellText(1, -1, u"name", -1));
        }
    }
};

// By default a text column is its content plus an inset on each side. In fill mode it takes the
// rest: 200 − 40 − 21 − 1 = 139. The number column then starts at 159, and a fixed width stays as
// set.
TEST_F(ListGridLayout, TextColumnsFitFillOrKeepTheirWidth) {
    rows(3);
    const int content = list->columns[1].contentWidth;
    list->layoutColumns();
    EXPECT_EQ(list->columns[1].width, content + 2 * ListInset);
    EXPECT_FALSE(list->vScroll->visible);
    EXPECT_FALSE(list->hScroll->visible);

    list->columns[1].widthMode = WidthFill;
    list->layoutColumns();
    EXPECT_EQ(list->columns[1].width, 200 - 40 - 21 - 1);
    EXPECT_EQ(list->columnLeftEdge(2), 200 - 40 - 1);

    list->columns[1].widthMode = WidthFixed;
    list->columns[1].width = 77;
    list->layoutColumns();
    EXPECT_EQ(list->columns[1].width, 77);
}

// Ten rows fit without a bar, and the eleventh brings the vertical bar in at x = 183, just under
// the header line. With a 300-pixel column the total is 20 + 300 + 40 = 360. The horizontal range
// is then 16 + 360 − 200 + 1 = 177, and the horizontal bar ends at the vertical one.
TEST_F(ListGridLayout, ScrollBarsFollowTheContent) {
    rows(10);
    list->layoutColumns();
    EXPECT_FALSE(list->vScroll->visible);
    rows(1);
    list->layoutColumns();
    ASSERT_TRUE(list->vScroll->visible);
    EXPECT_EQ(list->vScroll->x, 200 - 16 - 1);
    EXPECT_EQ(list->vScroll->y, ListHeaderHeight + 1);
    EXPECT_EQ(list->vScroll->height, ListHeight - ListHeaderHeight - 2);

    // Columns wider than the list bring the horizontal bar.
    list->columns[1].widthMode = WidthFixed;
    list->columns[1].width = 300;
    list->layoutColumns();
    list->layoutColumns();
    ASSERT_TRUE(list->hScroll->visible);
    EXPECT_EQ(list->hScroll->range, 16 + 360 - 200 + 1);
    EXPECT_EQ(list->hScroll->y, ListHeight - 16 - 1);
    EXPECT_EQ(list->hScroll->width, 200 - 16 - 2);
    EXPECT_EQ(list->vScroll->height, ListHeight - ListHeaderHeight - 16 - 2);

    list->columns[1].width = 50;
    // alwaysVScroll shows the vertical bar even when one row fits, but not for an empty list.
    list->alwaysVScroll = true;
    list->clearRows(true);
    rows(1);
    list->layoutColumns();
    EXPECT_TRUE(list->vScroll->visible);
    EXPECT_FALSE(list->hScroll->visible);
    list->clearRows(true);
    list->layoutColumns();
    EXPECT_FALSE(list->vScroll->visible);
}

// With the value column hidden and column 1 the key column, the fill column takes 200 − 21 − 1 =
// 178. Once its text is too long, the horizontal range is the key column's overflow plus 1.
TEST_F(ListGridLayout, FillModeStretchesTheLastKeyColumn) {
    list->columns[2].type = ColumnHiddenNumber;
    list->keyColumn = 1;
    list->fillMode = true;
    list->columns[1].widthMode = WidthFill;
    rows(2);
    list->layoutColumns();
    EXPECT_EQ(list->columns[1].width, 200 - 21 - 1);
    EXPECT_FALSE(list->hScroll->visible);

    // Too narrow for its text: the horizontal bar scrolls the key column only.
    EXPECT_TRUE(list->setCellText(1, 0, u"a name far too long to fit into this narrow list at all, really", -1));
    list->layoutColumns();
    list->layoutColumns();
    ASSERT_TRUE(list->hScroll->visible);
    EXPECT_EQ(list->hScroll->range,
              list->columns[1].contentWidth + 2 * ListInset - list->columns[1].width + 1);
}

// Whoever changes what the list shows never has to repaint it: each change
// asks for one repaint, which the window's queue then runs.
TEST_F(ListGridModel, EveryChangeOfItsDataRepaintsTheListOnce) {
    fill(3);
    // Repaints asked for by fill are run first, so each change below starts with none pending.
    ASSERT_TRUE(test::pumpUntil([&] { return !list->repaintPending(); }));
    struct Change {
        const char* what;
        bool (*apply)(ListGrid&);
    } changes[] = {
        {"cell text", [](ListGrid& l) { return l.setCellText(0, 1, u"changed", -1); }},
        {"row colour", [](ListGrid& l) { return l.setRowColour(2, RGB(1, 2, 3)); }},
        {"new row", [](ListGrid& l) { return l.addRow(); }},
        {"column title", [](ListGrid& l) { return l.setColumnTitle(0, u"Name"); }},
        {"focus row", [](ListGrid& l) {
             l.setFocusRow(2);
             return true;
         }},
        {"cleared", [](ListGrid& l) {
             l.clearRows(true);
             return true;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(change.apply(*list));
        EXPECT_TRUE(list->repaintPending());
        // Running the window's message queue must clear the pending repaint before the next change
        // is applied.
        EXPECT_TRUE(test::pumpUntil([&] { return !list->repaintPending(); }));
    }
}

}  // namespace
