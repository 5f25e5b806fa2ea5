// Painting the list: frame, header in the normal and the flat style, body,
// focus bar, cells of every type, grid lines with the overflow mark, search
// hit colouring, then the search box and the scroll bars. Only the rows in
// view are visited.
#include <algorithm>
#include <vector>

#include "gui/drawing.h"
#include "gui/list_grid.h"
#include "platform/blits.h"

namespace {

// These are the colours of the focus row when solidFocusBar is on and the list has focus; the text
// colour depends on whether the row is selected.
constexpr COLORREF SolidFocusSelectedText = 0x00FFFF;
constexpr COLORREF SolidFocusText = 0xFFFFFF;
constexpr COLORREF SolidFocusOutline = 0x000000;
// This is the constant alpha for icons: a negative icon value draws at half opacity, any other
// value fully.
constexpr BYTE HalfOpacity = 128;
constexpr BYTE FullOpacity = 255;

// "%i" into a small buffer.
const char16_t* formatInteger(int value, char16_t (&buffer)[16]) {
    // Digits are collected least significant first and then reversed. Widening to long long before
    // negating keeps the magnitude of the most negative int representable. The longest result, a
    // sign plus ten digits plus the terminator, fits the 16-unit buffer.
    char16_t digits[16];
    int n = 0;
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    // The do-while writes one digit even for zero, so 0 becomes "0".
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    int out = 0;
    if (value < 0) buffer[out++] = u'-';
    while (n > 0) buffer[out++] = digits[--n];
    buffer[out] = 0;
    return buffer;
}

// Where a name splits from its extension: the last '.', though not a leading
// one (".bashrc" is all name).
int lastDot(const char16_t* text, int length) {
    // The loop stops before index 0, so a dot in the first unit is never the split. For
    // "archive.tar.gz" it returns 11. It returns -1 when there is no dot after the first unit.
    for (int i = length - 1; i > 0; --i) {
        if (text[i] == u'.') return i;
    }
    return -1;
}

// When the rectangles do not overlap, the result is inverted; isEmpty treats that as empty.
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// What one paint needs to know about the rows it draws.
struct RowPaint {
    int top = 0;
    int bottom = 0;
    // textY centres one line of text in the full row step, not in the clipped height, so a partly
    // visible last row keeps its text at the same offset.
    int textY = 0;
    COLORREF textColour = 0;
    // The final row is marked so that grid lines can run on down through the empty body below it.
    bool last = false;
};

}  // namespace

// Returns false without drawing while hidden. The frame, header and rows go to the widget surface.
// The search box and the scroll bars paint after endWidgetDrawing, so the body cannot cover them.
bool ListGrid::paint() {
    if (!visible) return false;
    beginWidgetDrawing(surface, font, x, y);
    // Losing focus closes any search, so the box never shows over a list without focus.
    if (focusState != FocusHas) {
        searchBox->visible = false;
        searchMode = false;
    }
    topRow = std::max(topRow, 0);
    drawBevel(surface, 0, 0, width, height, frameLight, frameDark);
    // The bars and the widths depend on each other: a second pass settles them.
    layoutColumns();
    layoutColumns();
    const int page = fullRows(true);
    // First, the view is pulled back when it is scrolled past the point where the last page is
    // full: 30 rows, page 10 and top 25 give top 20. Then the view scrolls down so the focus row
    // sits in the page: top 0, focus 12 and page 10 give top 3.
    if (topRow > 0 && rowCount - topRow <= page) topRow = std::max(0, rowCount - page);
    if (focusRow >= topRow + page) topRow = focusRow - page + 1;

    // edges[c] is the unscrolled left x of column c, starting at 1 inside the frame. A hidden
    // column adds no width, so it shares the edge of the column after it.
    std::vector<int> edges(static_cast<std::size_t>(columnCount));
    int edge = 1;
    for (int c = 0; c < columnCount; ++c) {
        edges[static_cast<std::size_t>(c)] = edge;
        if (columnVisible(c)) edge += columns[c].width;
    }
    paintHeader(edges.data());
    paintRows(edges.data());
    // The square where both bars meet belongs to neither bar, so it is filled here.
    if (vScroll->visible && hScroll->visible) {
        fillRectangle(surface,
                      RECT{width - vScroll->width - 1, height - hScroll->height - 1, width - 1, height - 1},
                      vScroll->cornerColour);
    }
    endWidgetDrawing(surface);

    // The sub-widgets draw in window coordinates with their own fonts.
    placeSearchBox();
    searchBox->paint();
    vScroll->paint();
    hScroll->paint();
    return true;
}

void ListGrid::paintHeader(const int* edges) {
    const int headerBottom = headerHeight;
    // With a header height of zero or less, no header is drawn.
    if (headerBottom <= 0) return;
    if (flatHeader) {
        fillRectangle(surface, RECT{1, 1, width - 1, headerBottom - 3}, headerTop);
        // The local headerBottom is a y coordinate, while this->headerBottom is the member passed
        // as the gradient's second colour.
        verticalGradient(surface, RECT{1, headerBottom - 3, width - 1, headerBottom + 1}, headerTop,
                         this->headerBottom);
    } else {
        verticalGradient(surface, RECT{1, 1, width - 2, headerBottom}, headerTop, this->headerBottom);
    }
    setTextColour(surface, headerText);
    const int shift = columnShift();
    const int last = lastVisibleColumn();
    int firstVisible = -1;
    int coveredFrom = -1;  // first visible column waiting for a header cell
    // A column without ownHeader draws no header cell of its own. It is covered by the cell of the
    // next visible column that has one.
    for (int c = 0; c < columnCount; ++c) {
        if (!columnVisible(c)) continue;
        if (firstVisible < 0) firstVisible = c;
        if (coveredFrom < 0) coveredFrom = c;
        const ListColumn& column = columns[c];
        if (!column.ownHeader) continue;
        // A header cell covers the header-less columns before it and runs to
        // the line at its right edge.
        const int left = coveredFrom == firstVisible ? 1 - shift : edges[coveredFrom] - shift + 1;
        int right = edges[c] + column.width - shift + 1;
        // A last visible column whose width is not fixed stretches its header to the right frame,
        // so no bare gradient shows after it.
        if (c == last && column.widthMode != WidthFixed) right = width - 1;
        coveredFrom = -1;

        // A cell scrolled fully out of the header gets an empty clip, and its title is skipped.
        const RECT clip = intersect(RECT{left, 1, right, headerBottom}, RECT{1, 1, width - 1, headerBottom});
        if (column.title && !isEmpty(clip)) {
            int textX = left + inset;
            UINT align = TA_LEFT;
            if (column.align == TA_RIGHT) {
                textX = right - inset;
                align = TA_RIGHT;
            } else if (column.align == TA_CENTER) {
                textX = (left + right) / 2 + 1;
                align = TA_CENTER;
            }
            setTextAlignment(surface, align | TA_TOP);
            drawTextWhole(surface, textX, 2, column.title, &clip);
        }
        // The normal style bevels each cell. The flat style draws a two-pixel divider inside the
        // right edge instead, but not after the last column or at the frame.
        if (!flatHeader) {
            drawBevel(surface, left, 1, right - left, headerBottom, headerLight, headerDark);
        } else if (c != last && right < width - 1) {
            verticalLine(surface, right - 2, 4, headerBottom - 6, headerLight);
            verticalLine(surface, right - 1, 4, headerBottom - 6, headerDark);
        }
    }
}

void ListGrid::paintRows(const int* edges) {
    // The body area ends inside the frame and before whichever scroll bars are visible.
    const int areaRight = width - visibleVBarWidth() - 1;
    const int areaBottom = height - visibleHBarHeight() - 1;
    verticalGradient(surface, RECT{1, headerHeight + 1, areaRight, areaBottom}, bodyTop, bodyBottom);
    if (rowCount == 0) return;

    TEXTMETRICW metrics;
    // The text height comes from the font selected into the memory DC when that DC exists;
    // otherwise it falls back to font.height.
    const int textHeight =
        surface.memoryDC && GetTextMetricsW(surface.memoryDC, &metrics) ? metrics.tmHeight : font.height;
    const int step = rowHeight();
    const int page = fullRows(true);
    const int shift = columnShift();
    const bool hasFocus = focusState == FocusHas;
    // Hits show only while the search box is visible with text in it. The pattern is built once
    // per paint, not once per cell.
    const bool showHits = searchBox->visible && !searchBox->text.empty();
    const ListSearchPattern pattern(showHits ? searchBox->text.view() : std::u16string_view());

    // The loop visits page + 1 rows, so a partly visible row at the bottom is drawn clipped to
    // areaBottom. It stops early on a row left with no height.
    for (int i = 0; topRow + i < rowCount && i <= page; ++i) {
        const int r = topRow + i;
        ListRow& row = rows[r];
        // Stale widths are measured again before drawing, because the overflow mark and the split
        // of names from extensions compare against cell widths.
        if (row.staleWidths) measureStaleRow(r);
        RowPaint line;
        line.top = headerHeight + 1 + i * step;
        line.bottom = std::min(line.top + step, areaBottom);
        if (line.top >= line.bottom) break;
        // For example, step 20 and text height 14 put the text at top + 10 - 7 = top + 3.
        line.textY = line.top + step / 2 - textHeight / 2;
        line.textColour = row.selected ? selectedText : row.colour;
        line.last = r == rowCount - 1;
        const RECT rowArea{1, line.top, areaRight, line.bottom};

        // The focus row has three looks: a solid outlined bar with its own text colours, a focus
        // gradient, or an idle gradient when the list lacks focus. With none of these, it looks
        // like any other row.
        if (r == focusRow) {
            if (hasFocus && solidFocusBar) {
                fillRectangle(surface, rowArea, SolidFocusFill);
                line.textColour = row.selected ? SolidFocusSelectedText : SolidFocusText;
                drawBevel(surface, 1, line.top, areaRight - 1, line.bottom - line.top, SolidFocusOutline,
                          SolidFocusOutline);
            } else if (hasFocus) {
                verticalGradient(surface, rowArea, focusTop, focusBottom);
            } else if (idleFocusBar) {
                verticalGradient(surface, rowArea, idleFocusTop, idleFocusBottom);
            }
        }

        // previous is the last visible column handled, so a column's left grid line is judged
        // against the column before it. The first visible column gets no line.
        int previous = -1;
        for (int c = 0; c < columnCount; ++c) {
            if (!columnVisible(c)) continue;
            const ListColumn& column = columns[c];
            const int left = edges[c] - shift;
            const RECT clip = intersect(RECT{left, line.top, left + column.width, line.bottom}, rowArea);
            if (!isEmpty(clip)) {
                const bool hits = showHits && c == keyColumn && row.searchHit;
                paintCell(r, c, left, clip, line.textY, line.textColour, hits ? &pattern : nullptr);
            }
            // A line is drawn only when its x falls inside the body, not in the frame or under the
            // vertical bar.
            if (column.gridAfter && previous >= 0 && left >= 1 && left < areaRight) {
                paintColumnLine(row, previous, left, line.top, line.bottom, line.textY, areaBottom,
                                line.last);
            }
            previous = c;
        }
    }
}

// Only text and name cells are measured. Clearing the flag lets later paints skip this row.
void ListGrid::measureStaleRow(int row) {
    for (int c = 0; c < columnCount; ++c) {
        if (columns[c].type == ColumnText || columns[c].type == ColumnName) measureCell(c, row);
    }
    rows[row].staleWidths = 0;
}

void ListGrid::paintColumnLine(const ListRow& row, int previous, int lineX, int top, int bottom, int textY,
                               int areaBottom, bool lastRow) {
    const ListColumn& before = columns[previous];
    // The column before overflows when its width is less than the text's measured width plus both
    // insets. For example, width 60, inset 3 and text width 58 give 60 < 64.
    const bool overflows = (before.type == ColumnText || before.type == ColumnName) &&
                           before.width < row.cells[previous].width + 2 * inset;
    if (overflows) {
        // The text of the column before runs on under its neighbour.
        setTextColour(surface, rowColourGrid ? row.colour : gridLine);
        setTextAlignment(surface, TA_CENTER | TA_TOP);
        const RECT clip{1, top, width - visibleVBarWidth() - 1, bottom};
        // In place of the line, a "}" is drawn centred two pixels to the right of it, clipped to
        // the row.
        drawText(surface, lineX + 2, textY, u"}", 1, &clip);
    } else {
        const COLORREF colour = rowColourGrid ? (row.selected ? selectedText : row.colour) : gridLine;
        verticalLine(surface, lineX, top, bottom - top, colour);
    }
    // Below the last row, a plain grid line continues down to the bottom of the body.
    if (lastRow && areaBottom > bottom) verticalLine(surface, lineX, bottom, areaBottom - bottom, gridLine);
}

void ListGrid::paintIcon(int value, int left, int columnWidth, int top, const RECT& clip) {
    if (value == ListNoIcon || !iconStrip || !iconStrip->memoryDC || iconStrip->cellWidth <= 0) return;
    // The absolute value selects the cell in the strip, and the sign selects the opacity.
    // ListNoIcon, a missing strip or a zero cell width draws nothing.
    const int index = value < 0 ? -value : value;
    const int cellWidth = iconStrip->cellWidth;
    const int iconX = left + (columnWidth - cellWidth + 1) / 2;
    const int iconY = top + (rowHeight() - iconStrip->height) / 2;
    const RECT drawn = intersect(RECT{iconX, iconY, iconX + cellWidth, iconY + iconStrip->height}, clip);
    if (isEmpty(drawn)) return;
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = value < 0 ? HalfOpacity : FullOpacity;
    blend.AlphaFormat = AC_SRC_ALPHA;
    const int w = drawn.right - drawn.left;
    const int h = drawn.bottom - drawn.top;
    // The source is offset by the clipped amount. An icon cut 4 pixels on its left reads from 4
    // pixels into its cell, so the visible part lines up.
    AlphaBlend(surface.memoryDC, drawn.left, drawn.top, w, h, iconStrip->memoryDC,
               index * cellWidth + (drawn.left - iconX), drawn.top - iconY, w, h, blend);
}

void ListGrid::paintCell(int r, int c, int left, const RECT& clip, int textY, COLORREF textColour,
                         const ListSearchPattern* hits) {
    const ListColumn& column = columns[c];
    const ListCell& target = rows[r].cells[c];
    // Icon and custom columns draw and return here, the four text-like types fall through, and any
    // other type draws nothing.
    switch (column.type) {
        case ColumnIcon:
            paintIcon(target.value, left, column.width, clip.top, clip);
            return;
        case ColumnCustom:
            if (column.drawCallback) {
                setTextColour(surface, textColour);
                column.drawCallback(surface, font, target.value, clip);
            }
            return;
        case ColumnText:
        case ColumnName:
        case ColumnNumber:
        case ColumnRowNumber:
            break;
        default:
            return;
    }

    char16_t number[16];
    const char16_t* text = target.text;
    // Number cells show their value, and row-number cells their row index. Both are formatted into
    // the local buffer, which lives until this call ends.
    if (column.type == ColumnNumber) text = formatInteger(target.value, number);
    if (column.type == ColumnRowNumber) text = formatInteger(r, number);
    if (!text) return;
    const int length = cappedTextLength(text);

    const int right = left + column.width;
    int anchor = left + inset;
    if (column.align == TA_RIGHT) anchor = right - inset;
    if (column.align == TA_CENTER) anchor = (left + right) / 2;
    int textShift = 0;
    // In fill mode the key column's text moves with the horizontal bar. Centred text moves by half
    // the bar position.
    if (fillMode && c == keyColumn) {
        textShift = column.align == TA_CENTER ? hScroll->position / 2 : hScroll->position;
    }
    anchor -= textShift;

    // Names show their extension right-aligned when the whole text fits.
    int nameLength = length;
    int extension = -1;
    // Only plain-group cells whose measured width fits inside the insets are split. The dot itself
    // is drawn in neither part. "report.txt" splits into "report" at the anchor and "txt"
    // right-aligned at the right inset.
    if (column.type == ColumnName && target.group == CellGroupPlain &&
        column.width - 2 * inset >= target.width) {
        const int dot = lastDot(text, length);
        if (dot >= 0) {
            nameLength = dot;
            extension = dot + 1;
        }
    }
    int matchStart = 0;
    int matchLength = 0;
    // A cell that does not match draws in a single colour through the plain path of drawPart.
    if (hits && !hits->match(text, matchStart, matchLength)) matchLength = 0;

    const COLORREF rowColour = rows[r].colour;
    const UINT align =
        column.align == TA_RIGHT ? TA_RIGHT : (column.align == TA_CENTER ? TA_CENTER : TA_LEFT);
    auto drawPart = [&](int partX, UINT partAlign, int from, int to) {
        if (matchLength == 0) {
            setTextColour(surface, textColour);
            setTextAlignment(surface, partAlign | TA_TOP);
            drawText(surface, partX, textY, text + from, to - from, &clip);
            return;
        }
        paintMatchedRun(partX, partAlign, textY, text, from, to, matchStart, matchStart + matchLength,
                        rowColour, clip);
    };
    drawPart(anchor, align, 0, nameLength);
    // The extension keeps its own right alignment, but it moves with the same fill-mode shift as
    // the name.
    if (extension >= 0) drawPart(right - inset - textShift, TA_RIGHT, extension, length);
}

void ListGrid::paintMatchedRun(int anchor, UINT align, int textY, const char16_t* text, int from, int to,
                               int matchFrom, int matchTo, COLORREF rest, const RECT& clip) {
    // For right or centred alignment, the whole run is measured to find its left x. Each piece is
    // then drawn left-aligned at that x plus the width of the text before it.
    if (to <= from) return;
    int startX = anchor;
    if (align != TA_LEFT) {
        const int runWidth = textWidth(surface, text + from, to - from);
        startX = align == TA_RIGHT ? anchor - runWidth : anchor - runWidth / 2;
    }
    setTextAlignment(surface, TA_LEFT | TA_TOP);
    // Up to three pieces: before the match, the match, after it.
    const int cuts[4] = {from, std::clamp(matchFrom, from, to), std::clamp(matchTo, from, to), to};
    for (int piece = 0; piece < 3; ++piece) {
        const int pieceFrom = cuts[piece];
        const int pieceTo = cuts[piece + 1];
        if (pieceTo <= pieceFrom) continue;
        const int pieceX = startX + textWidth(surface, text + from, pieceFrom - from);
        // Pieces outside the match take the row's own colour, not the textColour that paintCell
        // received.
        setTextColour(surface, piece == 1 ? matchText : rest);
        drawText(surface, pieceX, textY, text + pieceFrom, pieceTo - pieceFrom, &clip);
    }
}
