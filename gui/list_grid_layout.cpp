// Column layout: which scroll bars show, where they sit, and how wide the
// text columns are.
#include <algorithm>

#include "gui/list_grid.h"

namespace {

void showBar(ScrollBar& bar, int range) {
    bar.visible = true;
    bar.range = std::max(range, 1);
    if (bar.position > bar.range - 1) bar.position = bar.range - 1;
}

void hideBar(ScrollBar& bar) {
    bar.visible = false;
    bar.range = 1;
    bar.position = 0;
}

}  // namespace

void ListGrid::layoutColumns() {
    if (rowCount == 0) {
        vScroll->visible = false;
        hScroll->visible = false;
        return;
    }
    const int insets = 2 * inset;
    const bool haveKey = keyColumn >= 0 && keyColumn < columnCount;

    // The vertical bar. When both bars show only because each takes room from
    // the other, the vertical one goes.
    bool showVertical = true;
    if (alwaysVScroll) {
        showVertical = true;
    } else if (fullRows(true) >= rowCount) {
        showVertical = false;
    } else if (haveKey && vScroll->visible && hScroll->visible &&
               vScroll->width >= columns[keyColumn].contentWidth + insets - columns[keyColumn].width + 1 &&
               fullRows(false) == rowCount) {
        showVertical = false;
    }
    vScroll->visible = showVertical;
    const int vBarWidth = visibleVBarWidth();

    // The horizontal extent.
    if (fillMode && haveKey) {
        ListColumn& key = columns[keyColumn];
        if (lastVisibleColumn() == keyColumn) {
            key.width = std::max(width - vBarWidth - columnLeftEdge(keyColumn) - 1, 0);
        }
        const int needed = key.contentWidth + insets;
        if (key.width < needed) {
            showBar(*hScroll, needed - key.width + 1);
        } else {
            hideBar(*hScroll);
        }
    } else {
        int total = 0;
        for (int c = 0; c < columnCount; ++c) {
            if (columnVisible(c)) total += columns[c].width;
        }
        if (total > width - vBarWidth) {
            showBar(*hScroll, vBarWidth + total - width + 1);
        } else {
            hideBar(*hScroll);
        }
    }

    const int hBarHeight = visibleHBarHeight();
    vScroll->setBounds(x + width - vScroll->width - 1, y + headerHeight + 1, KeepValue,
                       height - headerHeight - hBarHeight - 2);
    hScroll->setBounds(x + 1, y + height - hScroll->height - 1, width - vBarWidth - 2, KeepValue);

    // Automatic widths of the text columns, the last column first, so that a
    // filling column knows what follows it.
    for (int c = columnCount - 1; c >= 0; --c) {
        ListColumn& column = columns[c];
        if (column.type != ColumnText && column.type != ColumnName) continue;
        if (column.widthMode == WidthFit) {
            column.width = column.contentWidth + insets;
        } else if (column.widthMode == WidthFill) {
            int after = 0;
            for (int next = c + 1; next < columnCount; ++next) {
                if (columnVisible(next)) after += columns[next].width;
            }
            int filled = width - vBarWidth - after - columnLeftEdge(c) - 1;
            if (!fillMode) filled = std::max(filled, column.contentWidth + insets);
            column.width = std::max(filled, 0);
        }
    }
}
