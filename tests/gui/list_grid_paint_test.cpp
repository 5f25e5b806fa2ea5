// What the list paints: focus bar looks, header styles, grid lines and the
// overflow mark, icons at full and half opacity, the name/extension split,
// search hit colouring, horizontal clipping and every cell type.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/drawing.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"
#include "tests/gui/list_grid_host.h"

namespace {

// Colours in COLORREF byte order, 0x00BBGGRR, so Blue is 0xFF0000 and Red is 0x0000FF.
constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Black = 0x000000;
constexpr COLORREF Blue = 0xFF0000;
constexpr COLORREF Red = 0x0000FF;
constexpr COLORREF Green = 0x00FF00;
constexpr COLORREF Yellow = 0x00FFFF;

// True when each of the red, green and blue bytes differs by at most tolerance. The top byte is
// ignored, so with tolerance 0 this is exact equality on those three bytes.
bool near(COLORREF a, COLORREF b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance) {
            return false;
        }
    }
    return true;
}

class ListGridPaint : public test::ListGridHost {
protected:
    // Gives each painted part one flat colour, with each gradient pair set equal, so a sampled
    // pixel can be compared with one exact value.
    void SetUp() override {
        ListGridHost::SetUp();
        list->bodyTop = list->bodyBottom = White;
        list->frameLight = list->frameDark = Black;
        list->headerTop = list->headerBottom = 0xD0D0D0;
        list->headerLight = 0xF0F0F0;
        list->headerDark = 0x606060;
        list->headerText = Black;
        list->gridLine = Green;
        list->focusTop = list->focusBottom = Blue;
        list->idleFocusTop = list->idleFocusBottom = Yellow;
        list->selectedText = 0x0080FF;
        list->matchText = Red;
        list->rowTextDefault = Black;
    }

    // Pixels of the client rectangle [left, right) x [top, bottom) near a colour.
    int countNear(int left, int top, int right, int bottom, COLORREF colour, int tolerance = 60) const {
        int n = 0;
        for (int py = top; py < bottom; ++py) {
            for (int px = left; px < right; ++px) n += near(host.pixel(px, py), colour, tolerance) ? 1 : 0;
        }
        return n;
    }
    // Pixels that are not the body colour.
    int inked(int left, int top, int right, int bottom) const {
        // Counts pixels that are not exactly white. With a white body, any drawn text, line or
        // fill counts.
        const int all = (right - left) * (bottom - top);
        return all - countNear(left, top, right, bottom, White, 0);
    }
    // Client y of a row's top edge: the same offset rowY uses, without the half-row step.
    int rowTop(int row) const { return Top + ListHeaderHeight + 1 + (row - list->topRow) * Step; }
    int columnX(int column) const { return Left + list->columnLeftEdge(column); }
};

TEST_F(ListGridPaint, FocusBarInItsThreeLooks) {
    addRows({u"one", u"two", u"three"});
    list->setFocusRow(1);
    // px = Left + 150 lies right of the short texts, so it samples the bar's fill and not text.
    const int px = Left + 150;
    list->paint();
    EXPECT_EQ(host.pixel(px, rowY(1)), Blue);
    EXPECT_EQ(host.pixel(px, rowY(0)), White);

    // In the solid look, the fill is SolidFocusFill, the row's top line is the black outline, and
    // the text turns white, found as near-white pixels in the text area.
    list->solidFocusBar = true;
    list->paint();
    EXPECT_EQ(host.pixel(px, rowY(1)), SolidFocusFill);
    EXPECT_EQ(host.pixel(px, rowTop(1)), Black);  // the outline
    EXPECT_GT(countNear(Left + 2, rowTop(1) + 1, Left + 60, rowTop(1) + Step - 1, White, 30),
              0);  // white text

    // Taking the focus away from the list removes the bar, unless idleFocusBar draws it in the
    // idle colours.
    setFocus(-1, host.window, false);
    list->paint();
    EXPECT_EQ(host.pixel(px, rowY(1)), White);
    list->idleFocusBar = true;
    list->paint();
    EXPECT_EQ(host.pixel(px, rowY(1)), Yellow);
}

TEST_F(ListGridPaint, HeaderInTheNormalAndTheFlatStyle) {
    EXPECT_TRUE(list->addColumns(1));
    EXPECT_TRUE(list->setColumnTitle(0, u"Name"));
    EXPECT_TRUE(list->setColumnTitle(1, u"Size"));
    // The first column is fixed at 90 wide, so the column boundary sits at a known x.
    list->columns[0].widthMode = WidthFixed;
    list->columns[0].width = 90;
    addRows({u"a"});
    EXPECT_TRUE(list->setCellText(1, 0, u"b", -1));
    setFocus(-1, host.window, false);
    list->paint();
    // In the normal style each header cell has a bevel, dark on its right side and light on its
    // left, so the boundary pixel is dark and the next one is light.
    const int edge = columnX(1);
    EXPECT_EQ(host.pixel(edge, Top + 8), 0x606060u);      // right side of the first cell's bevel
    EXPECT_EQ(host.pixel(edge + 1, Top + 8), 0xF0F0F0u);  // left side of the second
    // Taking away the pixels exactly at the header fill from the non-white ones leaves only the
    // ink of the first cell's title.
    EXPECT_GT(inked(Left + 2, Top + 2, Left + 60, Top + ListHeaderHeight) -
                  countNear(Left + 2, Top + 2, Left + 60, Top + ListHeaderHeight, 0xD0D0D0, 0),
              0);  // the title

    // The flat style flips the pair at the boundary, light at edge - 1 and dark at edge, and
    // leaves the top of the header in plain fill.
    list->flatHeader = true;
    list->paint();
    EXPECT_EQ(host.pixel(edge - 1, Top + 8), 0xF0F0F0u);
    EXPECT_EQ(host.pixel(edge, Top + 8), 0x606060u);
    EXPECT_EQ(host.pixel(edge, Top + 2), 0xD0D0D0u);  // the lines start at y = 4
    EXPECT_EQ(host.pixel(Left + 150, Top + 2), 0xD0D0D0u);

    // With a zero header height, the area the header took paints as body white.
    list->headerHeight = 0;
    list->paint();
    EXPECT_EQ(host.pixel(Left + 150, Top + 8), White);
}

TEST_F(ListGridPaint, GridLinesAndTheOverflowMark) {
    EXPECT_TRUE(list->addColumns(1));
    // The first column is fixed at 120, wide enough for "wide enough", and every row gets text in
    // the second column.
    list->columns[0].widthMode = WidthFixed;
    list->columns[0].width = 120;
    addRows({u"wide enough", u"x", u"y"});
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(list->setCellText(1, r, u"second", -1));
    setFocus(-1, host.window, false);
    list->paint();
    const int edge = columnX(1);
    // The boundary line runs the full 16-pixel height of row 0 in exact grid green.
    EXPECT_EQ(countNear(edge, rowTop(0), edge + 1, rowTop(0) + Step, Green, 0), Step);
    // Below the last row the line runs on to the bottom.
    EXPECT_EQ(host.pixel(edge, Top + Height - 5), Green);

    // At 30 pixels "wide enough" overflows. An overflow mark appears in green around the boundary,
    // from 3 left to 8 right of it, and breaks the plain line, so fewer than 16 of that row's
    // boundary pixels are exact green.
    list->columns[0].width = 30;
    list->paint();
    const int narrowEdge = columnX(1);
    const int markPixels = countNear(narrowEdge - 3, rowTop(0), narrowEdge + 8, rowTop(0) + Step, Green);
    EXPECT_GT(markPixels, 0);
    EXPECT_LT(countNear(narrowEdge, rowTop(0), narrowEdge + 1, rowTop(0) + Step, Green, 0), Step);
    // Row 1 ("x") fits in 30 pixels: a plain line.
    EXPECT_EQ(countNear(narrowEdge, rowTop(1), narrowEdge + 1, rowTop(1) + Step, Green, 0), Step);

    // With rowColourGrid, the line beside a row takes that row's colour: here red for row 1.
    list->rowColourGrid = true;
    list->rows[1].colour = Red;
    list->paint();
    EXPECT_EQ(host.pixel(narrowEdge, rowY(1)), Red);
}

TEST_F(ListGridPaint, IconsAtFullAndHalfOpacity) {
    // Two 16 x 16 cells of opaque red, premultiplied.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 32;
    // A negative height makes the rows top-down. 0xFFFF0000 is alpha 255 with full red in the
    // 0xAARRGGBB layout of a 32-bit DIB pixel.
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 32 * 16; ++i) pixels[i] = 0xFFFF0000;
    // The strip's memory DC holds the bitmap, and the test releases it through releaseStrip at the
    // end.
    BitmapStrip strip;
    strip.memoryDC = CreateCompatibleDC(host.window.backBuffer.memoryDC);
    strip.bitmap = bitmap;
    strip.cellWidth = 16;
    strip.height = 16;
    SelectObject(strip.memoryDC, bitmap);

    EXPECT_TRUE(list->addColumns(1));
    list->columns[0].type = ColumnIcon;
    list->columns[0].width = 21;
    list->iconStrip = &strip;
    // One row each for icon 0, icon -1 and ListNoIcon, with the name text in column 1.
    for (int value : {0, -1, ListNoIcon}) {
        EXPECT_TRUE(list->addRow());
        EXPECT_TRUE(list->setCellValue(0, value));
        EXPECT_TRUE(list->setCellText(1, -1, u"name", -1));
    }
    setFocus(-1, host.window, false);
    list->paint();
    // The middle of a 16-pixel icon: past the list's 1-pixel edge, a 3-pixel offset and 8 pixels
    // in.
    const int iconX = Left + 1 + 3 + 8;
    // Icon 0 draws the red cell opaque. Icon -1 draws it at half opacity over white: full red with
    // about 128 green and blue, COLORREF 0x8080FF, allowing 2 for rounding. ListNoIcon leaves the
    // body white.
    EXPECT_EQ(host.pixel(iconX, rowY(0)), Red);
    EXPECT_TRUE(near(host.pixel(iconX, rowY(1)), 0x8080FF, 2)) << std::hex << host.pixel(iconX, rowY(1));
    EXPECT_EQ(host.pixel(iconX, rowY(2)), White);

    // The list stops pointing at the strip before the strip is released.
    list->iconStrip = nullptr;
    releaseStrip(strip);
}

TEST_F(ListGridPaint, NamesShowTheirExtensionOnTheRight) {
    list->columns[0].type = ColumnName;
    list->columns[0].widthMode = WidthFixed;
    list->columns[0].width = 180;
    addRows({u"song.mp3", u"folder.mp3", u"archive.tar.gz", u".secret"});
    list->cell(0, 1)->group = CellGroupFirst;  // folders keep their whole name together
    setFocus(-1, host.window, false);
    list->paint();
    // Name cells put the extension at the column's right end, rightEnd, inset by ListInset from
    // the 180-pixel column.
    const int rightEnd = Left + 1 + 180 - ListInset;
    // Row 0 has ink near the right end for "mp3" and a blank middle between it and the name.
    EXPECT_GT(inked(rightEnd - 25, rowTop(0), rightEnd, rowTop(0) + Step), 0);
    EXPECT_EQ(inked(Left + 80, rowTop(0), rightEnd - 30, rowTop(0) + Step), 0);
    // Row 1 is marked CellGroupFirst, so "folder.mp3" is not split and nothing is drawn right of
    // Left + 100.
    EXPECT_EQ(inked(Left + 100, rowTop(1), rightEnd, rowTop(1) + Step), 0);
    EXPECT_GT(inked(rightEnd - 20, rowTop(2), rightEnd, rowTop(2) + Step), 0);  // "gz"
    // A leading dot is part of the name: ".secret" stays whole on the left.
    EXPECT_GT(inked(Left + 2, rowTop(3), Left + 60, rowTop(3) + Step), 0);
    EXPECT_EQ(inked(Left + 80, rowTop(3), rightEnd, rowTop(3) + Step), 0);

    // Too narrow for the whole text: no split.
    list->columns[0].width = 30;
    list->paint();
    EXPECT_EQ(inked(Left + 40, rowTop(0), Left + 190, rowTop(0) + Step), 0);
}

// A huge cell is drawn and measured as its first 1000 characters: right
// aligned, it ends exactly where a cell holding only those ends.
TEST_F(ListGridPaint, HugeCellsAreCutAtAThousandCharacters) {
    // Right alignment makes any difference in measured or drawn length shift the whole text, so
    // row 0 matches row 1 pixel for pixel only if both stop at the same 1000 characters.
    list->columns[0].align = TA_RIGHT;
    list->columns[0].widthMode = WidthFixed;
    list->columns[0].width = 180;
    const std::u16string head(1000, u'i');
    // 100000 characters: 1000 narrow 'i's, then 99000 wide 'W's that must reach neither the screen
    // nor the width.
    const std::u16string huge = head + std::u16string(99000, u'W');
    addRows({huge.c_str(), head.c_str()});
    EXPECT_EQ(list->cell(0, 0)->width, list->cell(0, 1)->width);
    EXPECT_LT(list->cell(0, 0)->width, 0xFFFF);
    setFocus(-1, host.window, false);
    list->paint();
    int inkedPixels = 0;
    // Compares every inner line of the two rows across the column, failing at the first differing
    // pixel. At least one pixel must be ink, so an empty paint cannot pass.
    for (int dy = 1; dy < Step - 1; ++dy) {
        for (int px = Left + 2; px < Left + 180; ++px) {
            ASSERT_EQ(host.pixel(px, rowTop(0) + dy), host.pixel(px, rowTop(1) + dy)) << px << "," << dy;
            inkedPixels += host.pixel(px, rowTop(0) + dy) != White ? 1 : 0;
        }
    }
    EXPECT_GT(inkedPixels, 0);
}

TEST_F(ListGridPaint, SearchHitsShowTheMatchedPart) {
    // The focus bar is white like the body, so red on the focused row 0 is counted the same way as
    // on the others.
    list->focusTop = list->focusBottom = White;
    addRows({u"Banana", u"cherry", u"mango"});
    key(WM_SYSKEYUP, VK_MENU, LPARAM{1} << 24);  // right Alt opens a "*" search
    // Typing "an" matches Banana and mango, which contain it, and not cherry.
    type(u"an");
    ASSERT_TRUE(list->searchBox->visible);
    list->paint();
    const int right = Left + 120;
    EXPECT_GT(countNear(Left + 2, rowTop(0), right, rowTop(0) + Step, Red), 0);
    EXPECT_GT(countNear(Left + 2, rowTop(2), right, rowTop(2) + Step, Red), 0);
    EXPECT_EQ(countNear(Left + 2, rowTop(1), right, rowTop(1) + Step, Red), 0);
    // The unmatched start of "mango" stays in the row colour.
    EXPECT_EQ(countNear(Left + 2, rowTop(2), Left + 2 + ListInset + 6, rowTop(2) + Step, Red), 0);

    // Escape closes the search, and the red colouring goes with it.
    key(WM_KEYDOWN, VK_ESCAPE);
    list->paint();
    EXPECT_EQ(countNear(Left + 2, rowTop(0), right, rowTop(0) + Step, Red), 0);
}

TEST_F(ListGridPaint, HorizontalScrollingClipsWholeColumns) {
    EXPECT_TRUE(list->addColumns(1));
    // Column 0 is fixed at 30 and holds "WWW" on row 0. Row 1's second column is long enough to
    // need horizontal scrolling.
    list->columns[0].widthMode = WidthFixed;
    list->columns[0].width = 30;
    addRows({u"WWW", u""});
    EXPECT_TRUE(list->setCellText(1, 1, u"a second column far too wide for the list, so that it scrolls", -1));
    setFocus(-1, host.window, false);
    list->paint();
    ASSERT_TRUE(list->hScroll->visible);
    EXPECT_GT(inked(Left + 1, rowTop(0), Left + 31, rowTop(0) + Step), 0);
    // Scrolled by 40, past the whole 30-pixel first column, "WWW" is clipped away entirely rather
    // than left partly drawn.
    list->hScroll->position = 40;
    list->paint();
    EXPECT_EQ(inked(Left + 1, rowTop(0), Left + 150, rowTop(0) + Step), 0);
}

// Custom draw callback: a red bar value pixels wide, inset 2 from the clip's left, top and bottom.
void fillCustomCell(Surface& surface, const FontSpec&, int value, const RECT& clip) {
    fillRectangle(surface, RECT{clip.left + 2, clip.top + 2, clip.left + 2 + value, clip.bottom - 2}, Red);
}

TEST_F(ListGridPaint, EveryCellTypeDrawsItsContent) {
    // Five columns, one per cell type, each 36 wide. Column 3 draws through fillCustomCell, and
    // column 4 is a hidden number that is not shown.
    EXPECT_TRUE(list->addColumns(4));
    const int types[] = {ColumnText, ColumnNumber, ColumnRowNumber, ColumnCustom, ColumnHiddenNumber};
    for (int c = 0; c < 5; ++c) {
        list->columns[c].type = types[c];
        list->columns[c].width = 36;
    }
    list->columns[3].drawCallback = &fillCustomCell;
    EXPECT_TRUE(list->addRow());
    EXPECT_TRUE(list->setCellText(0, -1, u"t", -1));
    EXPECT_TRUE(list->setCellValue(1, 42));
    EXPECT_TRUE(list->setCellValue(3, 10));
    EXPECT_TRUE(list->setCellValue(4, 99));
    setFocus(-1, host.window, false);
    list->paint();
    EXPECT_FALSE(list->columnVisible(4));
    const int top = rowTop(0);
    // Text, number and row-number cells each put ink in their column.
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(inked(columnX(c) + 1, top, columnX(c) + 36, top + Step), 0) << c;
    }
    // Value 10 makes a 10-pixel bar, and the 9 x (16 - 6) = 90-pixel window inside it must be all
    // red. From 14 pixels into column 3 to the list's right, the row stays blank, since the hidden
    // column draws nothing.
    EXPECT_EQ(countNear(columnX(3) + 3, top + 3, columnX(3) + 12, top + Step - 3, Red, 0), 9 * (Step - 6));
    EXPECT_EQ(inked(columnX(3) + 14, top + 1, Left + 190, top + Step), 0);
}

}  // namespace
