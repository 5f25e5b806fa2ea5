// The small option lists of the dialog: a glyph column of check boxes or
// radio buttons beside a column of captions.
#include "gui/themes.h"
#include "settings/settings_internal.h"

namespace {

constexpr int OptionRowHeight = 17;

}  // namespace

// Every glyph column draws from the dialog's one glyph strip, which openSettingsDialog loads.
void setUpGlyphColumn(ListGrid& list, int column, int width) {
    ListColumn& glyphs = list.columns[column];
    glyphs.type = ColumnIcon;
    glyphs.width = width;
    glyphs.widthMode = WidthFixed;
    glyphs.align = TA_CENTER;
    list.iconStrip = &settingsDialog().glyphs;
}

// Two columns: the glyph in column 0 and the caption in column 1, which is also the key column.
void setUpOptionList(ListGrid& list, const char16_t* title) {
    list.addColumns(2);
    setUpGlyphColumn(list, 0, list.inset + 13);
    list.columns[0].ownHeader = 0;
    list.columns[1].gridAfter = 0;
    list.setColumnTitle(1, title);
    list.keyColumn = 1;
    list.fillMode = true;
    list.font.height = OptionRowHeight;
}

namespace {

void addOptionRow(ListGrid& list, const char16_t* caption, int glyph, COLORREF colour) {
    if (!list.addRow()) return;
    list.setCellValue(0, glyph);
    list.setCellText(1, -1, caption, -1);
    list.setRowColour(-1, colour);
}

}  // namespace

void addCheckRow(ListGrid& list, const char16_t* caption, bool on) {
    addOptionRow(list, caption, on ? GlyphCheckOn : GlyphCheckOff, currentPalette().categories.folder);
}

void addRadioRow(ListGrid& list, const char16_t* caption, bool on) {
    addOptionRow(list, caption, on ? GlyphRadioOn : GlyphRadioOff, currentPalette().categories.otherFile);
}

// A row or column outside the list has no cell and is ignored.
void setGlyph(ListGrid& list, int row, int glyph, int column) {
    if (ListCell* cell = list.cell(column, row)) cell->value = glyph;
}

// A missing cell reads as ListNoIcon.
int glyphAt(const ListGrid& list, int row, int column) {
    const ListCell* cell = list.cell(column, row);
    return cell ? cell->value : ListNoIcon;
}

// An option row is activated by a click on its glyph column, or by Enter or Space.
bool isActivation(UINT message, WPARAM wParam) {
    if (message == WM_LISTCELLCLICK) return wParam == 0;
    return message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_SPACE);
}
