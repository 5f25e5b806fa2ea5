// ListGrid (kind 6): the toolkit's multi-column list, behind the file browser,
// the play list, the small lists of the main window and every list of the
// settings dialog.
//
// The list keeps its columns and rows itself: the application pushes text and
// numbers into cells and reads them back. Columns are all added before the
// first row (every row has exactly one cell per column). The list owns a
// vertical and a horizontal ScrollBar and a search EditBox; none of them is
// added to the window, the list routes input to them and paints them.
//
// Selection is a flag per row set with the keyboard or the right button; the
// focus row (the cursor) is separate and is what a left click moves.
//
// What the callback hears, besides every input message the list handled:
//   WM_COMMAND, wParam ListFocusChanged (396), lParam = previous focus row:
//     the focus row changed (-1 after deleting rows; centring sends it twice,
//     first with 0).
//   WM_LISTCELLCLICK (1524), wParam = column, lParam = MAKELONG(x, y) in
//     content coordinates: a left click on a cell.
//   WM_TIMER on every tick.
//
// Cell texts are owned by the list unless they were set as borrowed (length
// 0); a borrowed text must outlive its cell. Text widths are measured once,
// when a text is set, and kept in the cell. Every change of columns, rows,
// cells or the focus marks the list for repaint (Widget::invalidate); a caller
// only redraws at once when it must show the change before returning. GUI
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/bitmap_strip.h"
#include "gui/edit_box.h"
#include "gui/scroll_bar.h"
#include "gui/widget.h"
#include "platform/keyboard.h"

// Column types.
constexpr int ColumnText = 0;          // owned text, shown while some cell is not empty
constexpr int ColumnName = 1;          // as 0, drawn as name plus right-aligned extension
constexpr int ColumnHiddenText = 2;    // owned text, never shown
constexpr int ColumnIcon = 3;          // icon index; negative: half opacity; ListNoIcon: none
constexpr int ColumnNumber = 4;        // integer drawn with "%i"
constexpr int ColumnRowNumber = 5;     // no content; the row index is drawn
constexpr int ColumnHiddenNumber = 6;  // integer, never shown
constexpr int ColumnCustom = 7;        // integer handed to the column's draw callback

// Column width modes.
constexpr int WidthFit = 0;    // as wide as the widest text
constexpr int WidthFill = 1;   // takes the rest of the list's width
constexpr int WidthFixed = 2;  // the width the user or the program set

// Icon value that draws nothing.
constexpr int ListNoIcon = -100000;

// Notifications.
constexpr WPARAM ListFocusChanged = 396;  // WM_COMMAND wParam
constexpr UINT WM_LISTCELLCLICK = 1524;

// Cell groups: group 1 sorts before group 0 and shows no extension split.
constexpr std::uint8_t CellGroupPlain = 0;
constexpr std::uint8_t CellGroupFirst = 1;

constexpr int ListHeaderHeight = 17;
constexpr int ListInset = 5;
constexpr int ThinScrollBar = 11;
// The search box colours when nothing matches: white on dark red.
constexpr COLORREF SearchMissText = 0xFFFFFF;
constexpr COLORREF SearchMissBack = 0x0A0A96;
// The solid focus bar of the settings dialog's lists.
constexpr COLORREF SolidFocusFill = 0x966400;

// Draws one cell of a type 7 column; the text colour is already the row's.
using ColumnDrawCallback = void (*)(Surface& surface, const FontSpec& font, int value, const RECT& clip);

struct ListColumn {
    int width;
    int order;       // creation index
    BYTE align;      // TA_LEFT, TA_RIGHT or TA_CENTER
    BYTE gridAfter;  // a vertical line at the column's left edge in rows
    BYTE ownHeader;  // own header cell and draggable left edge
    int widthMode;
    int type;
    int contentWidth;  // widest measured cell text
    char16_t* title;   // owned, or null
    ColumnDrawCallback drawCallback;
};

// Who holds a cell's text (ListCell::borrowed).
constexpr std::uint8_t CellTextOwned = 0;     // a block of its own, freed with the cell
constexpr std::uint8_t CellTextBorrowed = 1;  // the caller's, never freed
constexpr std::uint8_t CellTextPooled = 2;    // in the list's text blocks, maybe shared; never written

struct ListCell {
    char16_t* text;         // types 0 to 2
    std::int32_t value;     // the other types
    std::uint16_t width;    // pixel width of the text in the list font
    std::uint8_t group;     // CellGroupFirst for a fresh cell
    std::uint8_t borrowed;  // CellTextOwned, CellTextBorrowed or CellTextPooled
};

struct ListRow {
    COLORREF colour;          // text colour
    std::uint32_t auxiliary;  // not drawn; starts as bodyTop
    ListCell* cells;          // columnCount cells
    std::uint8_t selected;
    std::uint8_t searchHit;
    // The cell widths were measured in an earlier font; they are measured
    // again when the row is painted.
    std::uint8_t staleWidths;
};

// The type-to-search rule: a text starting with "*" finds the rest anywhere
// in a cell, any other text matches the start of a cell; both ignore case.
class ListSearchPattern {
public:
    explicit ListSearchPattern(std::u16string_view searchText);
    // The matched part of the cell text (start and length), or false.
    bool match(const char16_t* cellText, int& start, int& length) const;

private:
    bool substring_ = false;
    std::u16string lowered_;
};

class ListGrid : public Widget {
public:
    // Focusable tab stop, minimum 34 x 43, header 17, inset 5, with its two
    // scroll bars and the hidden search box.
    ListGrid(int x, int y, int width, int height, WidgetCallback callback);
    ~ListGrid() override;

    // The widget slots. hitTest leaves out the 1-pixel border.
    bool hitTest(int px, int py) override;
    LRESULT onMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Always true once it ran, so the callback sees every key.
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Always true.
    bool onTick() override;
    bool paint() override;
    void attachSurface(const Surface& windowBuffer) override;
    // The redraw-widget message repaints; ToolkitSetFont (lParam a FontSpec*)
    // hands the window font to the search box.
    void onCommand(UINT message, WPARAM highWord, LPARAM lParam) override;
    void destroy(int freeFlag) override;

    // ---- Columns -----------------------------------------------------------
    // Appends count columns: width 50, left aligned, grid line and own header,
    // fit mode, type 0. False when the array could not grow.
    bool addColumns(int count);
    // An owned copy of text (null clears the title). False for a bad column.
    bool setColumnTitle(int column, const char16_t* text);

    // ---- Rows and cells ----------------------------------------------------
    // Appends a row in rowTextDefault with empty group-1 cells; the first row
    // takes the focus. False when memory ran out (nothing added).
    bool addRow();
    // row -1 is the last row. length -1: an owned copy; n > 0: an owned
    // buffer of n + 1 units the owner may rewrite in place (then invalidate);
    // 0: the caller's text, borrowed. Sets group 0 and measures the cell; a
    // shorter text in the widest cell narrows the column's contentWidth.
    // False (and no change) for a bad column or row or a null text.
    bool setCellText(int column, int row, const char16_t* text, int length);
    // Stores an integer in the last row, group 0.
    bool setCellValue(int column, int value);
    // row -1 is the last row; the auxiliary word becomes 0.
    bool setRowColour(int row, COLORREF colour);
    // Measures the cell's text and widens the column's contentWidth. Cells of
    // hidden text columns (type 2) are not measured: they are never drawn.
    int measureCell(int column, int row);
    // contentWidth from the rows firstRow .. min(rowCount, rowLimit) - 1.
    // Whoever gives the list another font re-measures its columns with this.
    void remeasureColumn(int column, int firstRow, int rowLimit);
    // Another thread is about to fill the rows while the list rests (neither
    // paints nor takes input). Until endWorkerFill, set texts are left
    // unmeasured and focus changes are not reported: both would reach the GUI
    // thread's drawing objects and widgets from that thread. endWorkerFill
    // (GUI thread, after the filling thread's last change) measures what came
    // in. Both on the GUI thread.
    void beginWorkerFill();
    void endWorkerFill();
    bool workerFilling() const { return workerFill; }
    // First row whose cell text is exactly text, or -1.
    int findRow(int column, const char16_t* text) const;
    // Drops every row; with reallocate a fresh one-row array is ready and the
    // bars are reset. The focus row is left as it was.
    void clearRows(bool reallocate);
    // Deletes the selected rows, or the focus row when none is selected; the
    // focus stays on the same logical row. The list owns its texts, so owned
    // texts always go with their rows; freeTexts is kept for the callers that
    // state it.
    void deleteSelectedRows(bool freeTexts, bool redraw);

    // ---- Focus and view ----------------------------------------------------
    // Clamps, scrolls as little as needed and notifies once.
    void setFocusRow(int row);
    // Clamps, centres the view (the last page stays full) and notifies twice.
    void setFocusRowCentred(int row);
    // Rows fully visible (at least 1); withScrollBar counts a visible
    // horizontal bar.
    int fullRows(bool withScrollBar) const;
    // 11-pixel bars with their arrow glyphs moved to suit.
    void thinScrollBars();
    // Sorts every row after the first: group 1 first, then natural order of
    // the column's texts (numbers for number columns). Not stable.
    void sort(int column);

    // ---- Reading -----------------------------------------------------------
    ListCell* cell(int column, int row);
    const ListCell* cell(int column, int row) const;
    // Null for a bad cell or an empty one.
    const char16_t* cellText(int column, int row) const;
    int rowHeight() const { return font.height > 0 ? font.height : 1; }
    // Type not hidden, and a text column only while it has content.
    bool columnVisible(int column) const;
    // 1 plus the widths of the visible columns before it.
    int columnLeftEdge(int column) const;
    // The column layout of every paint: bars shown or hidden and placed, and
    // the automatic widths of the text columns.
    void layoutColumns();
    // The rows whose key-column texts copy to the clipboard, joined by CR LF.
    bool copyToClipboard();
    // Matches every row against the search box's text (searchHit), moves the
    // focus to a hit and colours the box.
    void runSearch();

    int columnCapacity = 1;
    int rowCapacity = 1;
    BitmapStrip* iconStrip = nullptr;  // shared with the theme, not owned
    COLORREF rowTextDefault = 0;
    COLORREF bodyTop = 0xFFFFFF;
    COLORREF bodyBottom = 0xFFFFFF;
    COLORREF frameLight = 0;
    COLORREF frameDark = 0;
    COLORREF headerText = 0;
    COLORREF headerTop = 0;
    COLORREF headerBottom = 0;
    COLORREF headerLight = 0;
    COLORREF headerDark = 0;
    COLORREF gridLine = 0;
    COLORREF focusTop = 0;
    COLORREF focusBottom = 0;
    COLORREF idleFocusTop = 0;
    COLORREF idleFocusBottom = 0;
    COLORREF selectedText = 0;
    COLORREF matchText = 0;
    WidgetPtr<ScrollBar> vScroll;
    WidgetPtr<ScrollBar> hScroll;
    WidgetPtr<EditBox> searchBox;
    int savedCursor = IDC_ARROW_ID;
    ListColumn* columns = nullptr;
    int columnCount = 0;
    int keyColumn = 0;
    bool fillMode = false;
    bool rowColourGrid = false;
    bool flatHeader = false;
    bool alwaysVScroll = false;
    int headerHeight = ListHeaderHeight;
    int resizingColumn = -1;
    int inset = ListInset;
    ListRow* rows = nullptr;
    int rowCount = 0;
    int topRow = 0;
    int focusRow = 0;
    bool rightDrag = false;
    bool scrollCaptured = false;
    bool idleFocusBar = false;
    bool solidFocusBar = false;
    bool searchMode = false;
    bool dragValue = false;
    bool altScroll = false;

private:
    // Records (list_grid.cpp).
    bool growRows();
    void releaseRow(ListRow& row);
    void releaseRows();
    void releaseColumns();
    void shrinkRowArray();
    bool isTextColumn(int column) const;
    int resolveRow(int row) const { return row == -1 ? rowCount - 1 : row; }
    // The widest measured cell of a column, from the widths kept in the cells.
    int widestCell(int column) const;

    // Storage (list_grid_storage.cpp). The rows' cell arrays and their short
    // owned texts are cut from a few large blocks instead of one heap block
    // each: a 100,000-row play list would otherwise make 400,000 small
    // blocks. Freed cell arrays are reused; texts freed from the blocks are
    // only counted, and the blocks are packed again once at least half of
    // them is dead.
    struct StoreBlock;
    // A zeroed array of columnCount cells, or null when memory ran out.
    ListCell* takeCells();
    void giveBackCells(ListCell* cells);
    // A copy of text (units long) in the text blocks, or the same text of
    // one of the rows just above in this column; null for a long text or
    // when memory ran out (the caller then makes a block of its own).
    char16_t* poolText(const char16_t* text, std::size_t units, int column, int row);
    void forgetPooledText(const char16_t* text);
    // Moves every row's cells (to arrays of `cellsPerRow`) and pooled texts
    // into fresh blocks. False, with nothing changed, when memory ran out.
    bool repackStorage(int cellsPerRow);
    void packIfSparse();
    void releaseStorage();

    StoreBlock* cellBlocks = nullptr;
    ListCell* freeCells = nullptr;  // freed arrays, chained through their first text
    std::size_t freeCellArrays = 0;
    std::size_t usedCellArrays = 0;
    StoreBlock* textBlocks = nullptr;
    std::size_t textBlockUnits = 0;  // units handed out from the text blocks
    std::size_t textReferences = 0;  // units of every cell's pooled text, shares counted each time
    void notifyFocus(int previous);
    // Measuring outside paint: the window's memory DC once attached, else a
    // private one.
    HDC measuringDC();
    int measureText(const char16_t* text);
    // tmHeight of the list font.
    int measuredFontHeight();
    int visibleHBarHeight() const;
    int visibleVBarWidth() const;
    int lastVisibleColumn() const;

    // Mouse and tick (list_grid_input.cpp).
    int columnShift() const;
    int firstHeaderColumn() const;
    LRESULT mouseOnScrollBars(UINT message, WPARAM wParam, LPARAM lParam);
    bool mouseOnHeader(int px);
    int rowUnderPointer(int py);
    void clickCell(int px, int py);
    void resizeCursor(int px);
    void setCursorId(int id);
    bool inHeaderZone(int px, int py);
    void wheel(WPARAM wParam);
    void applyFontHeight(int requested, int direction);
    // After a font change: every row's widths are stale until painted, the
    // key column's contentWidth from rows firstRow .. rowLimit - 1.
    void fontChanged(int firstRow, int rowLimit);
    void measureStaleRow(int row);
    void zoomFont(int notches);
    void resetFont();

    // Keys and search (list_grid_keys.cpp, list_grid_search.cpp).
    bool startSearch(UINT message, WPARAM wParam, LPARAM lParam);
    bool leaveSearch(UINT message, WPARAM wParam);
    void hopToHit(bool backwards);
    void navigationKey(WPARAM key);
    void paintSelection(int from, int to, bool value);
    void placeSearchBox();

    // Painting (list_grid_paint.cpp); edges are the columns' left edges.
    void paintHeader(const int* edges);
    void paintRows(const int* edges);
    void paintCell(int r, int c, int left, const RECT& clip, int textY, COLORREF textColour,
                   const ListSearchPattern* hits);
    void paintIcon(int value, int left, int columnWidth, int top, const RECT& clip);
    void paintColumnLine(const ListRow& row, int previous, int lineX, int top, int bottom, int textY,
                         int areaBottom, bool lastRow);
    void paintMatchedRun(int anchor, UINT align, int textY, const char16_t* text, int from, int to,
                         int matchFrom, int matchTo, COLORREF rest, const RECT& clip);

    int resizeGrabOffset = 0;
    HDC privateDC = nullptr;
    bool workerFill = false;  // see beginWorkerFill
    // The widths of the last short texts measured, with the font they were
    // measured in.
    struct WidthMemo {
        static constexpr std::size_t Units = 16;
        HFONT font = nullptr;
        int fontHeight = 0;
        std::size_t length = 0;
        char16_t text[Units] = {};
        int width = 0;
    };
    WidthMemo widthMemo[8];
    int nextMemo = 0;
};

// Reads the state of a key for the list's modifier tests (GetKeyState by
// default); tests put their own reader here.
using ListKeyStateReader = short (*)(int virtualKey);
extern ListKeyStateReader listKeyState;
