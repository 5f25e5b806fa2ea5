/*
 * Builds the file-browser-like ListGrid of the demo and fills it with generated, shuffled rows.
 * makeListDemo sets up four columns, adds the grid to the window, registers it with the theme
 * state and applies the theme. fill then adds a ".." row and rows - 1 generated entries, coloured
 * by kind from the current theme's category palette. The listDemo global holds the grid, the row
 * count and a seed that fill increments, so each F5 refill shuffles differently. onListKey is the
 * grid's callback for the sort, refill and delete keys.
 */
#include "tests/gui/demo/list_demo.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/list_grid.h"
#include "gui/theme_palettes.h"
#include "gui/themes.h"

namespace {

// The enumerators are the column indices in order, and ColumnTotal is the column count, 4.
enum DemoColumn { IconColumn, NameColumn, SizeColumn, TypeColumn, ColumnTotal };

enum class Kind { Up, Folder, Audio, Image, Other };

struct ListDemo {
    ListGrid* list = nullptr;
    int rows = 0;
    unsigned seed = 1;
};

ListDemo listDemo;

// Copies each char as one code unit, which is right only for ASCII; all the generated names are
// ASCII.
std::u16string widen(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

int iconOf(Kind kind) {
    switch (kind) {
        case Kind::Up:
            return IconUp;
        case Kind::Folder:
            return IconFolder;
        case Kind::Audio:
            return IconAudioSecond;
        case Kind::Image:
            return IconImage;
        default:
            return IconFile;
    }
}

// The hidden colour wins over the colour of the kind.
COLORREF colourOf(Kind kind, bool hidden, const CategoryPalette& colours) {
    if (hidden) return colours.hidden;
    switch (kind) {
        case Kind::Up:
        case Kind::Folder:
            return colours.folder;
        case Kind::Audio:
            return colours.audio;
        case Kind::Image:
            return colours.image;
        default:
            return colours.otherFile;
    }
}

// One row as the file browser would add it; hidden entries (a leading dot)
// show their icon at half opacity.
void addEntry(ListGrid& list, const std::u16string& name, Kind kind, int size,
              const CategoryPalette& colours) {
    // ".x" counts as hidden. ".." does not, because of the second-character check, and "." does
    // not, because of the length check.
    const bool hidden = name.size() > 1 && name[0] == u'.' && name[1] != u'.';
    list.addRow();
    // A negative icon value marks a hidden entry.
    list.setCellValue(IconColumn, hidden ? -iconOf(kind) : iconOf(kind));
    list.setCellText(NameColumn, -1, name.c_str(), -1);
    const bool folderLike = kind == Kind::Folder || kind == Kind::Up;
    // Folder and ".." rows are put in the first cell group.
    if (folderLike) list.cell(NameColumn, -1)->group = CellGroupFirst;
    list.setCellValue(SizeColumn, size);
    list.setCellText(TypeColumn, -1, kind == Kind::Up ? u"<Вверх>" : (folderLike ? u"<Папка>" : u""), 0);
    list.setRowColour(-1, colourOf(kind, hidden, colours));
}

void fill(ListGrid& list) {
    list.clearRows(true);
    // The colours of the theme in use; a theme switch carries them over.
    const CategoryPalette& colours = themePalette(themeState().currentId).categories;
    addEntry(list, u"..", Kind::Up, 0, colours);
    // Post-increment: the first fill shuffles with seed 1, the next with 2, and so on.
    std::mt19937 random(listDemo.seed++);
    // One row fewer because of the ".." row; std::max turns a row count of 0 into an empty order.
    // The default 100,000 gives 99,999 entries.
    std::vector<int> order(static_cast<std::size_t>(std::max(listDemo.rows - 1, 0)));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), random);
    for (int i : order) {
        const std::string number = std::to_string(i);
        // The tests run in this order. i = 0 and 100 give hidden albums, 25 gives "Album 25", and
        // 225 is a folder even though it is divisible by 9. 18 gives "Cover 18.jpg" of 40018
        // bytes, 26 gives "notes 26.txt" of 326, and 7 gives "Artist 7 - Track 7.flac" of
        // 3,055,433.
        if (i % 25 == 0) {
            addEntry(list, widen((i % 100 == 0 ? ".Album " : "Album ") + number), Kind::Folder, 0, colours);
        } else if (i % 9 == 0) {
            addEntry(list, widen("Cover " + number + ".jpg"), Kind::Image, 40000 + i % 7000, colours);
        } else if (i % 13 == 0) {
            addEntry(list, widen("notes " + number + ".txt"), Kind::Other, 300 + i % 900, colours);
        } else {
            addEntry(list, widen("Artist " + std::to_string(i % 211) + " - Track " + number + ".flac"),
                     Kind::Audio, 3000000 + (i * 7919) % 40000000, colours);
        }
    }
    list.setFocusRow(0);
}

LRESULT onListKey(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid* list = listDemo.list;
    // Keys are left to the list while it is in search mode. The callback returns 0 for anything it
    // does not act on and 1 after an action.
    if (!list || message != WM_KEYDOWN || list->searchMode) return 0;
    switch (wParam) {
        case VK_F3:
            list->sort(NameColumn);
            break;
        case VK_F4:
            list->sort(SizeColumn);
            break;
        case VK_F5:
            fill(*list);
            break;
        case VK_DELETE:
            list->deleteSelectedRows(true, false);
            break;
        default:
            return 0;
    }
    list->redraw();
    return 1;
}

}  // namespace

// The 200 x 200 starting bounds are replaced by the demo's layout. When addWidget fails, the grid
// is destroyed and null is returned, so the demo runs without a list.
Widget* makeListDemo(GuiWindow& window, std::uint32_t themeId, int rows) {
    auto* list = new ListGrid(0, 0, 200, 200, onListKey);
    list->addColumns(ColumnTotal);
    list->columns[IconColumn].type = ColumnIcon;
    list->columns[IconColumn].width = FileIconCell + ListInset;
    list->columns[IconColumn].ownHeader = 0;
    list->columns[NameColumn].type = ColumnName;
    list->columns[NameColumn].widthMode = WidthFill;
    list->columns[NameColumn].gridAfter = 0;
    list->columns[SizeColumn].type = ColumnNumber;
    list->columns[SizeColumn].width = 72;
    list->columns[SizeColumn].align = TA_RIGHT;
    list->keyColumn = NameColumn;
    list->setColumnTitle(NameColumn, u"Name (F3)");
    list->setColumnTitle(SizeColumn, u"Size (F4)");
    list->setColumnTitle(TypeColumn, u"Type");
    list->idleFocusBar = true;
    if (!addWidget(list, window)) {
        list->destroy(1);
        return nullptr;
    }
    list->font.height = 17;  // four pixels between rows
    list->thinScrollBars();
    listDemo.list = list;
    listDemo.rows = rows;
    // The theme gives the list its colours and the file icons.
    themeState().fileList = list;
    applyTheme(themeId, window);
    // Filling comes after the theme is applied, because fill takes its row colours from the theme
    // state's current id.
    fill(*list);
    return list;
}

void releaseListDemo() {
    releaseThemeState();
    // Clearing the pointer makes onListKey ignore any later keys.
    listDemo.list = nullptr;
}
