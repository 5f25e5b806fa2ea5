// The list's records: construction and destruction, columns, rows and cells,
// measurement, focus movement and deletion.
#include "gui/list_grid.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/heap.h"
#include "gui/drawing.h"
#include "platform/device_context.h"

// Starts as GetKeyState; since it is a variable, it can be pointed at another reader.
ListKeyStateReader listKeyState = GetKeyState;

namespace {

constexpr int MinListWidth = 34;
constexpr int MinListHeight = 43;
constexpr int NewColumnWidth = 50;
// Cell widths are stored in 16 bits; wider measurements are clamped to this value.
constexpr std::uint16_t MaxCellWidth = 0xFFFF;

std::size_t textUnits(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// A zero-filled copy of at most `units` units in a buffer of `bufferUnits`.
char16_t* copyText(const char16_t* text, std::size_t units, std::size_t bufferUnits) {
    // The loop stops one unit before the end of the buffer. For example, units 5 with bufferUnits
    // 3 copies two units.
    auto* copy = static_cast<char16_t*>(heapAlloc(bufferUnits * sizeof(char16_t)));
    if (!copy) return nullptr;
    std::size_t n = 0;
    while (n < units && n + 1 < bufferUnits && text[n]) {
        copy[n] = text[n];
        ++n;
    }
    return copy;
}

}  // namespace

// Both scroll bars and the incremental search box are children held by the list. They are built
// before setBounds, which is the last step.
ListGrid::ListGrid(int left, int top, int w, int h, WidgetCallback handler) {
    kind = KindListGrid;
    callback = handler;
    cursorId = IDC_ARROW_ID;
    notify = false;
    focusState = FocusCan;
    tabStop = true;
    visible = true;
    minWidth = MinListWidth;
    minHeight = MinListHeight;

    vScroll.reset(new ScrollBar(0, 0, 16, 23));
    hScroll.reset(new ScrollBar(0, 0, 23, 16));
    hScroll->orientation = ScrollHorizontal;
    hScroll->firstArrow->setText(u"3");
    hScroll->secondArrow->setText(u"4");
    // The horizontal bar's arrows share the vertical bar's symbol font; the
    // second arrow borrows the first one's handle, so it is replaced last.
    copyFont(vScroll->firstArrow->font, hScroll->firstArrow->font);
    copyFont(vScroll->firstArrow->font, hScroll->secondArrow->font);
    // Without rows there is nothing to scroll; the layout shows them.
    vScroll->visible = false;
    hScroll->visible = false;

    searchBox.reset(new EditBox(u"", 0, 0, 200, 20, nullptr));
    createFont(searchBox->font, u"Tahoma", 13, 0, RUSSIAN_CHARSET);
    searchBox->visible = false;
    searchBox->textColour = SearchMissText;

    setBounds(left, top, w, h);
}

// Rows go first: freeing their cells reads columnCount, which releaseColumns resets to 0.
ListGrid::~ListGrid() {
    releaseRows();
    releaseColumns();
    if (privateDC) DeleteDC(privateDC);
}

void ListGrid::destroy(int freeFlag) {
    clearRows(false);
    releaseColumns();
    hScroll.reset();  // borrows the vertical bar's arrow font
    vScroll.reset();
    searchBox.reset();
    if (privateDC) DeleteDC(privateDC);
    // Nulled, so that a later destructor does not delete the DC a second time.
    privateDC = nullptr;
    Widget::destroy(freeFlag);
}

// The scroll bars and the search box draw into the same window back buffer as the list.
void ListGrid::attachSurface(const Surface& windowBuffer) {
    Widget::attachSurface(windowBuffer);
    searchBox->attachSurface(windowBuffer);
    vScroll->attachSurface(windowBuffer);
    hScroll->attachSurface(windowBuffer);
}

// ToolkitSetFont carries a FontSpec pointer in lParam. Only the search box's font is copied here,
// and a zero lParam is ignored.
void ListGrid::onCommand(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_REDRAWWIDGET) {
        redraw();
    } else if (message == ToolkitSetFont && lParam) {
        copyFont(*reinterpret_cast<const FontSpec*>(lParam), searchBox->font);
    }
}

// The one-pixel border on the left and top lies outside the hit area. For example, width 100 at x
// 10 hits from 11 to 109 inclusive.
bool ListGrid::hitTest(int px, int py) {
    return px >= x + 1 && px <= x + width - 1 && py >= y + 1 && py <= y + height - 1;
}

// ---- Columns ---------------------------------------------------------------

bool ListGrid::addColumns(int count) {
    if (count <= 0) return true;
    const int needed = columnCount + count;
    // Capacity doubles, starting from at least 1, until it holds the needed count. For example, 3
    // columns in capacity 4 plus 2 more grows the capacity to 8.
    int capacity = std::max(columnCapacity, 1);
    while (capacity < needed) capacity *= 2;
    // The block is reallocated only when none exists yet or the capacity has changed.
    if (!columns || capacity != columnCapacity) {
        void* block = columns;
        const std::size_t oldBytes =
            columns ? sizeof(ListColumn) * static_cast<std::size_t>(columnCapacity) : 0;
        if (!heapResize(block, oldBytes, sizeof(ListColumn) * static_cast<std::size_t>(capacity)))
            return false;
        columns = static_cast<ListColumn*>(block);
        columnCapacity = capacity;
    }
    // Rows added before their columns get the missing cells, so every row
    // keeps one cell per column.
    if (rowCount > 0 && !repackStorage(needed)) return false;
    if (rowCount == 0) releaseStorage();  // arrays of the old length are no use
    // New columns start as left-aligned, fitted text columns 50 pixels wide, each with its own
    // header, a grid line after it, and its own index as display order.
    for (int c = columnCount; c < needed; ++c) {
        ListColumn& column = columns[c];
        column = ListColumn{};
        column.width = NewColumnWidth;
        column.order = c;
        column.align = TA_LEFT;
        column.gridAfter = 1;
        column.ownHeader = 1;
        column.widthMode = WidthFit;
        column.type = ColumnText;
    }
    // The first columns ever added make column 0 the key column.
    if (columnCount == 0) keyColumn = 0;
    columnCount = needed;
    return true;
}

// Null text clears the title. The copy is made before the old title is freed, so a failed
// allocation keeps the old title and returns false.
bool ListGrid::setColumnTitle(int column, const char16_t* text) {
    if (column < 0 || column >= columnCount) return false;
    char16_t* copy = nullptr;
    if (text) {
        const std::size_t units = textUnits(text);
        copy = copyText(text, units, units + 1);
        if (!copy) return false;
    }
    heapFree(columns[column].title);
    columns[column].title = copy;
    invalidate();
    return true;
}

void ListGrid::releaseColumns() {
    if (!columns) return;
    for (int c = 0; c < columnCount; ++c) heapFree(columns[c].title);
    heapFree(columns);
    columns = nullptr;
    columnCount = 0;
    // Back to 1, so the next addColumns grows from 1.
    columnCapacity = 1;
}

bool ListGrid::isTextColumn(int column) const {
    // Relies on the order of column types: every type up to ColumnHiddenText counts as text.
    return column >= 0 && column < columnCount && columns[column].type <= ColumnHiddenText;
}

// Hidden types never show. Text and name columns show only once some cell has measured a nonzero
// width; other types always show.
bool ListGrid::columnVisible(int column) const {
    if (column < 0 || column >= columnCount) return false;
    const ListColumn& c = columns[column];
    if (c.type == ColumnHiddenText || c.type == ColumnHiddenNumber) return false;
    return c.contentWidth != 0 || (c.type != ColumnText && c.type != ColumnName);
}

// Returns the x after the list's one-pixel border; invisible columns add no width. For example,
// with widths 50 and 80 and column 1 invisible, column 2 starts at 51.
int ListGrid::columnLeftEdge(int column) const {
    int edge = 1;
    for (int c = 0; c < column && c < columnCount; ++c) {
        if (columnVisible(c)) edge += columns[c].width;
    }
    return edge;
}

int ListGrid::lastVisibleColumn() const {
    for (int c = columnCount - 1; c >= 0; --c) {
        if (columnVisible(c)) return c;
    }
    return -1;
}

// ---- Rows ------------------------------------------------------------------

bool ListGrid::growRows() {
    // Returns at once while a slot is free; otherwise the capacity doubles. With no array yet,
    // rowCapacity slots are allocated; clearRows sets that to 1.
    if (rows && rowCount < rowCapacity) return true;
    const int capacity = rows ? std::max(rowCapacity, 1) * 2 : std::max(rowCapacity, 1);
    void* block = rows;
    const std::size_t oldBytes = rows ? sizeof(ListRow) * static_cast<std::size_t>(rowCapacity) : 0;
    if (!heapResize(block, oldBytes, sizeof(ListRow) * static_cast<std::size_t>(capacity))) return false;
    rows = static_cast<ListRow*>(block);
    rowCapacity = capacity;
    return true;
}

// Cells come from takeCells, one block per row with a cell for each column. With no columns the
// row has no cells, and cell() returns null for it. The first row added takes the focus, and
// vScroll's range follows the row count.
bool ListGrid::addRow() {
    if (!growRows()) return false;
    ListCell* cells = nullptr;
    if (columnCount > 0) {
        cells = takeCells();
        if (!cells) return false;
    }
    ListRow& row = rows[rowCount];
    row.colour = rowTextDefault;
    row.auxiliary = bodyTop;
    row.cells = cells;
    row.selected = 0;
    row.searchHit = 0;
    row.staleWidths = 0;
    if (rowCount == 0) focusRow = 0;
    ++rowCount;
    vScroll->range = rowCount;
    invalidate();
    return true;
}

// Returns null for a column or a resolved row outside the list, and for a row without cells.
ListCell* ListGrid::cell(int column, int row) {
    row = resolveRow(row);
    if (column < 0 || column >= columnCount || row < 0 || row >= rowCount || !rows[row].cells) return nullptr;
    return &rows[row].cells[column];
}

const ListCell* ListGrid::cell(int column, int row) const {
    return const_cast<ListGrid*>(this)->cell(column, row);
}

const char16_t* ListGrid::cellText(int column, int row) const {
    if (!isTextColumn(column)) return nullptr;
    const ListCell* target = cell(column, row);
    return target ? target->text : nullptr;
}

// length selects how the text is held. With 0 the caller's pointer is borrowed and must outlive
// the cell. A negative length tries the shared pool and falls back to a copy of the cell's own. A
// positive length makes an own buffer of length+1 units: "abc" with length 40 allocates 41 units
// and copies 3.
bool ListGrid::setCellText(int column, int row, const char16_t* text, int length) {
    ListCell* target = cell(column, row);
    if (!target || !text) return false;
    const int at = resolveRow(row);
    char16_t* stored = const_cast<char16_t*>(text);
    std::uint8_t holder = CellTextBorrowed;
    if (length != 0) {
        const std::size_t units = textUnits(text);
        // A copy nobody rewrites may go to the shared text blocks.
        if (length < 0) stored = poolText(text, units, column, at);
        if (length < 0 && stored) {
            holder = CellTextPooled;
        } else {
            const std::size_t bufferUnits = length > 0 ? static_cast<std::size_t>(length) + 1 : units + 1;
            stored = copyText(text, units, bufferUnits);
            if (!stored) return false;
            holder = CellTextOwned;
        }
    } else if (stored == target->text) {
        // Borrowing what the cell already holds keeps it as it is.
        holder = target->borrowed;
    }
    // The new text is in place before the old one goes: the caller may pass
    // the cell's own text.
    if (target->text && target->text != stored) {
        if (target->borrowed == CellTextOwned) heapFree(target->text);
        if (target->borrowed == CellTextPooled) forgetPooledText(target->text);
    } else if (length < 0 && holder == CellTextPooled && target->borrowed == CellTextPooled) {
        forgetPooledText(target->text);  // the same shared text again: counted twice above
    }
    target->text = stored;
    target->borrowed = holder;
    target->group = CellGroupPlain;
    if (workerFill) {
        // Measured and repainted on the GUI thread once the add is over.
        target->width = 0;
        rows[at].staleWidths = 1;
    } else {
        const int oldWidth = target->width;
        // A shorter text in the widest cell lets the column shrink again.
        if (measureCell(column, at) < oldWidth && oldWidth >= columns[column].contentWidth)
            columns[column].contentWidth = widestCell(column);
        invalidate();
    }
    return true;
}

// Writes to the row that resolveRow makes of -1; a missing cell returns false.
bool ListGrid::setCellValue(int column, int value) {
    ListCell* target = cell(column, -1);
    if (!target) return false;
    target->value = value;
    target->group = CellGroupPlain;
    invalidate();
    return true;
}

bool ListGrid::setRowColour(int row, COLORREF colour) {
    row = resolveRow(row);
    if (row < 0 || row >= rowCount) return false;
    rows[row].colour = colour;
    rows[row].auxiliary = 0;
    invalidate();
    return true;
}

// Owned texts are freed, pooled texts give up their share, and borrowed texts are left alone. The
// cell block then goes back through giveBackCells.
void ListGrid::releaseRow(ListRow& row) {
    if (!row.cells) return;
    for (int c = 0; c < columnCount; ++c) {
        ListCell& target = row.cells[c];
        if (!target.text) continue;
        if (target.borrowed == CellTextOwned) heapFree(target.text);
        if (target.borrowed == CellTextPooled) forgetPooledText(target.text);
    }
    giveBackCells(row.cells);
    row.cells = nullptr;
}

void ListGrid::releaseRows() {
    if (rows) {
        // The blocks go whole; only texts with blocks of their own are freed.
        for (int r = 0; r < rowCount; ++r) {
            const ListCell* cells = rows[r].cells;
            if (!cells) continue;
            for (int c = 0; c < columnCount; ++c) {
                if (cells[c].text && cells[c].borrowed == CellTextOwned) heapFree(cells[c].text);
            }
        }
        heapFree(rows);
    }
    // Pooled texts and cell blocks are not handed back one by one here, unlike in releaseRow;
    // releaseStorage drops the storage as a whole.
    releaseStorage();
    rows = nullptr;
    rowCount = 0;
}

// Content widths return to 0, which also hides text and name columns until new cells are measured.
// With reallocate, a one-row array is allocated, scroll ranges reset to 1 and positions to 0.
void ListGrid::clearRows(bool reallocate) {
    releaseRows();
    for (int c = 0; c < columnCount; ++c) columns[c].contentWidth = 0;
    rowCapacity = 1;
    topRow = 0;
    if (reallocate) {
        rows = static_cast<ListRow*>(heapAlloc(sizeof(ListRow)));
        vScroll->range = 1;
        vScroll->position = 0;
        hScroll->range = 1;
        hScroll->position = 0;
    }
    vScroll->visible = false;
    hScroll->visible = false;
    invalidate();
}

// Halves the capacity while it is above 4 and half of it still holds every row. For example,
// capacity 32 with 5 rows goes to 16, then 8, and stops, since 4 < 5. A failed resize keeps the
// old block.
void ListGrid::shrinkRowArray() {
    int capacity = rowCapacity;
    while (capacity > 4 && capacity / 2 >= rowCount) capacity /= 2;
    if (capacity == rowCapacity || !rows) return;
    void* block = rows;
    if (heapResize(block, sizeof(ListRow) * static_cast<std::size_t>(rowCapacity),
                   sizeof(ListRow) * static_cast<std::size_t>(capacity))) {
        rows = static_cast<ListRow*>(block);
        rowCapacity = capacity;
    }
}

// With any row selected, every selected row goes; with none selected, the focused row goes.
// Survivors are compacted in order, the freed tail slots are zeroed, and text column widths are
// recomputed. Setting focusRow to -1 first makes setFocusRow see a change and notify.
void ListGrid::deleteSelectedRows(bool, bool redrawAfter) {
    if (rowCount == 0) return;
    bool anySelected = false;
    for (int r = 0; r < rowCount && !anySelected; ++r) anySelected = rows[r].selected != 0;
    const int oldFocus = focusRow;
    int deletedAbove = 0;
    int kept = 0;
    for (int r = 0; r < rowCount; ++r) {
        const bool doomed = anySelected ? rows[r].selected != 0 : r == oldFocus;
        if (doomed) {
            releaseRow(rows[r]);
            // Only doomed rows above the old focus shift it. For example, with focus 5 and rows 1
            // and 7 deleted, the focus moves to 4. If the focused row itself goes, the row that
            // followed it takes its index.
            if (r < oldFocus) ++deletedAbove;
        } else {
            rows[kept++] = rows[r];
        }
    }
    std::memset(static_cast<void*>(rows + kept), 0,
                sizeof(ListRow) * static_cast<std::size_t>(rowCount - kept));
    rowCount = kept;
    packIfSparse();
    for (int c = 0; c < columnCount; ++c) {
        if (isTextColumn(c)) columns[c].contentWidth = widestCell(c);
    }
    shrinkRowArray();
    vScroll->range = std::max(rowCount, 1);
    focusRow = -1;
    setFocusRow(oldFocus - deletedAbove);
    if (redrawAfter)
        redraw();
    else
        invalidate();
}

// Returns the first row whose cell matches the text exactly and case-sensitively; cells without
// text compare as empty strings.
int ListGrid::findRow(int column, const char16_t* text) const {
    if (!text || !isTextColumn(column)) return -1;
    for (int r = 0; r < rowCount; ++r) {
        const ListCell* target = cell(column, r);
        const char16_t* cellValue = target && target->text ? target->text : u"";
        if (std::u16string_view(cellValue) == std::u16string_view(text)) return r;
    }
    return -1;
}

// ---- Measurement -----------------------------------------------------------

HDC ListGrid::measuringDC() {
    if (surface.memoryDC) return surface.memoryDC;
    if (!privateDC) privateDC = CreateCompatibleDC(nullptr);
    return privateDC;
}

int ListGrid::measureText(const char16_t* text) {
    if (!text || !text[0]) return 0;
    // Short texts repeat down a column ("<Папка>", "00:00"): they are looked
    // up among the last few measured before the font is asked.
    // Measured as far as it is drawn.
    const auto units = static_cast<std::size_t>(cappedTextLength(text));
    const bool memorable = units <= WidthMemo::Units;
    if (memorable) {
        for (const WidthMemo& entry : widthMemo) {
            if (entry.font == font.handle && entry.fontHeight == font.height && entry.length == units &&
                std::memcmp(entry.text, text, units * sizeof(char16_t)) == 0) {
                return entry.width;
            }
        }
    }
    HDC dc = measuringDC();
    if (!dc) return 0;
    HGDIOBJ previous = font.handle ? SelectObject(dc, font.handle) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(units), &extent);
    if (previous) SelectObject(dc, previous);
    if (memorable) {
        // Entries are replaced in turn, oldest first, as nextMemo cycles around the ring.
        WidthMemo& entry = widthMemo[nextMemo];
        nextMemo = (nextMemo + 1) % static_cast<int>(std::size(widthMemo));
        entry.font = font.handle;
        entry.fontHeight = font.height;
        entry.length = units;
        std::memcpy(entry.text, text, units * sizeof(char16_t));
        entry.width = extent.cx;
    }
    return extent.cx;
}

int ListGrid::measuredFontHeight() {
    HDC dc = measuringDC();
    // Falls back to the font record's height when there is no DC or GetTextMetricsW fails.
    if (!dc) return font.height;
    HGDIOBJ previous = font.handle ? SelectObject(dc, font.handle) : nullptr;
    TEXTMETRICW metrics;
    const int measured = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : font.height;
    if (previous) SelectObject(dc, previous);
    return measured;
}

// Stores the clamped width in the cell and only ever grows the column's content width; shrinking
// is left to callers through widestCell.
int ListGrid::measureCell(int column, int row) {
    ListCell* target = cell(column, row);
    if (!target) return 0;
    // Hidden data columns are never drawn: their widths would go unused.
    const bool shown = isTextColumn(column) && columns[column].type != ColumnHiddenText;
    const int measured = shown ? measureText(target->text) : 0;
    target->width = static_cast<std::uint16_t>(std::min<int>(measured, MaxCellWidth));
    columns[column].contentWidth = std::max(columns[column].contentWidth, static_cast<int>(target->width));
    return target->width;
}

// Reads the stored widths only, without measuring; rows without cells count as 0.
int ListGrid::widestCell(int column) const {
    int widest = 0;
    for (int r = 0; r < rowCount; ++r)
        widest = std::max<int>(widest, rows[r].cells ? rows[r].cells[column].width : 0);
    return widest;
}

void ListGrid::remeasureColumn(int column, int firstRow, int rowLimit) {
    if (column < 0 || column >= columnCount) return;
    // A new font may sit where the old one was: measure afresh.
    for (WidthMemo& entry : widthMemo) entry = WidthMemo{};
    columns[column].contentWidth = 0;
    // rowLimit is exclusive and clamped to rowCount; a negative firstRow starts at 0.
    const int end = std::min(rowCount, rowLimit);
    for (int r = std::max(firstRow, 0); r < end; ++r) measureCell(column, r);
}

void ListGrid::beginWorkerFill() {
    workerFill = true;
}

// Ends the fill: each row marked stale during it is measured by measureStaleRow.
void ListGrid::endWorkerFill() {
    if (!workerFill) return;
    workerFill = false;
    for (int r = 0; r < rowCount; ++r) {
        if (rows[r].staleWidths) measureStaleRow(r);
    }
}

// ---- Focus and view --------------------------------------------------------

int ListGrid::visibleHBarHeight() const {
    return hScroll->visible ? hScroll->height : 0;
}

int ListGrid::visibleVBarWidth() const {
    return vScroll->visible ? vScroll->width : 0;
}

// Counts the rows that fit entirely below the header, one fewer when the area divides exactly. For
// example, with height 200, header 20, bar 16 and step 18, the area is 163, giving 9 rows; an area
// of 162 would give 8.
int ListGrid::fullRows(bool withScrollBar) const {
    const int area = height - headerHeight - (withScrollBar ? visibleHBarHeight() : 0) - 1;
    const int step = rowHeight();
    int rowsThatFit = area / step;
    if (area % step == 0) --rowsThatFit;
    // A list squeezed below one row still shows (part of) one.
    return std::max(rowsThatFit, 1);
}

// Silent during a worker fill; otherwise it invalidates and calls back with ListFocusChanged and
// the previous focus row.
void ListGrid::notifyFocus(int previous) {
    if (workerFill) return;
    invalidate();
    callBack(WM_COMMAND, ListFocusChanged, previous);
}

// Clamps into 0..rowCount-1, which gives -1 with no rows. Scrolls only as needed: up to put the
// row at the top, or down to make it the last full row. For example, with topRow 0, step 18 and
// 150 available, row 7 needs 146 and fits, while row 8 needs 164.
void ListGrid::setFocusRow(int row) {
    if (row <= 0) row = 0;
    if (row >= rowCount) row = rowCount - 1;
    if (row == focusRow) return;
    if (row < topRow) {
        topRow = std::max(row, 0);
    } else {
        const int available = height - headerHeight - visibleHBarHeight();
        if ((row - topRow + 1) * rowHeight() + 2 > available) topRow = std::max(row - fullRows(true) + 1, 0);
    }
    vScroll->setPosition(row);
    const int previous = focusRow;
    focusRow = row;
    notifyFocus(previous);
}

// Puts the row in the middle of a page, or shows the last page flush with the end. For example,
// with 100 rows and a page of 10, row 50 gives topRow 45, and row 97 gives 90 because 97+5 > 100.
void ListGrid::setFocusRowCentred(int row) {
    if (row <= 0) row = 0;
    if (row >= rowCount) row = rowCount - 1;
    if (row == focusRow) return;
    const int previous = focusRow;
    vScroll->setPosition(row);
    focusRow = row;
    notifyFocus(0);
    const int page = fullRows(true);
    topRow = row - page / 2;
    if (row + page / 2 > rowCount) topRow = rowCount - page;
    topRow = std::max(topRow, 0);
    notifyFocus(previous);
}

// Only the bars' thickness changes (KeepValue keeps the other bounds); the text offsets shift the
// arrow glyphs within the narrower buttons.
void ListGrid::thinScrollBars() {
    vScroll->setBounds(KeepValue, KeepValue, ThinScrollBar, KeepValue);
    hScroll->setBounds(KeepValue, KeepValue, KeepValue, ThinScrollBar);
    vScroll->firstArrow->textOffsetX = 0;
    vScroll->firstArrow->textOffsetY = 2;
    vScroll->secondArrow->textOffsetX = 0;
    vScroll->secondArrow->textOffsetY = -1;
    hScroll->firstArrow->textOffsetX = 0;
    hScroll->firstArrow->textOffsetY = 1;
    hScroll->secondArrow->textOffsetX = -1;
    hScroll->secondArrow->textOffsetY = 1;
}
