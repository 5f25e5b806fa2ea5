#include "tests/gui/demo/list_demo.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/bitmap_strip.h"
#include "gui/list_grid.h"
#include "gui/theme_palettes.h"

namespace {

constexpr unsigned LightIcons = 111;
constexpr unsigned DarkIcons = 130;
constexpr int IconCell = 16;

enum DemoColumn { IconColumn, NameColumn, SizeColumn, TypeColumn, KindColumn, ColumnTotal };

// Cells of the file-type icon strips.
constexpr int FolderIcon = 1;
constexpr int UpIcon = 2;
constexpr int FileIcon = 4;
constexpr int AudioIcon = 7;
constexpr int ImageIcon = 10;

enum class Kind { Up, Folder, Audio, Image, Other };

struct ListDemo {
    ListGrid* list = nullptr;
    BitmapStrip lightIcons;
    BitmapStrip darkIcons;
    std::uint32_t themeId = 0;
    int rows = 0;
    unsigned seed = 1;
};

ListDemo listDemo;

std::u16string widen(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

int iconOf(Kind kind) {
    switch (kind) {
        case Kind::Up:
            return UpIcon;
        case Kind::Folder:
            return FolderIcon;
        case Kind::Audio:
            return AudioIcon;
        case Kind::Image:
            return ImageIcon;
        default:
            return FileIcon;
    }
}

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
    const bool hidden = name.size() > 1 && name[0] == u'.' && name[1] != u'.';
    list.addRow();
    list.setCellValue(IconColumn, hidden ? -iconOf(kind) : iconOf(kind));
    list.setCellText(NameColumn, -1, name.c_str(), -1);
    const bool folderLike = kind == Kind::Folder || kind == Kind::Up;
    if (folderLike) list.cell(NameColumn, -1)->group = CellGroupFirst;
    list.setCellValue(SizeColumn, size);
    list.setCellText(TypeColumn, -1, kind == Kind::Up ? u"<Вверх>" : (folderLike ? u"<Папка>" : u""), 0);
    list.setCellValue(KindColumn, static_cast<int>(kind) * 2 + (hidden ? 1 : 0));
    list.setRowColour(-1, colourOf(kind, hidden, colours));
}

void fill(ListGrid& list) {
    list.clearRows(true);
    const CategoryPalette& colours = themePalette(listDemo.themeId).categories;
    addEntry(list, u"..", Kind::Up, 0, colours);
    std::mt19937 random(listDemo.seed++);
    std::vector<int> order(static_cast<std::size_t>(std::max(listDemo.rows - 1, 0)));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), random);
    for (int i : order) {
        const std::string number = std::to_string(i);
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

Widget* makeListDemo(GuiWindow& window, std::uint32_t themeId, int rows) {
    auto* list = new ListGrid(0, 0, 200, 200, onListKey);
    listDemo.list = list;
    listDemo.rows = rows;
    listDemo.themeId = themeId;
    list->addColumns(ColumnTotal);
    list->columns[IconColumn].type = ColumnIcon;
    list->columns[IconColumn].width = IconCell + ListInset;
    list->columns[NameColumn].type = ColumnName;
    list->columns[NameColumn].widthMode = WidthFill;
    list->columns[SizeColumn].type = ColumnNumber;
    list->columns[SizeColumn].width = 72;
    list->columns[SizeColumn].align = TA_RIGHT;
    list->columns[KindColumn].type = ColumnHiddenNumber;
    list->keyColumn = NameColumn;
    list->setColumnTitle(NameColumn, u"Name (F3)");
    list->setColumnTitle(SizeColumn, u"Size (F4)");
    list->setColumnTitle(TypeColumn, u"Type");
    list->columns[IconColumn].ownHeader = 0;
    list->columns[NameColumn].gridAfter = 0;
    if (!addWidget(list, window)) {
        list->destroy(1);
        listDemo.list = nullptr;
        return nullptr;
    }
    list->font.height = 17;  // four pixels between rows
    list->thinScrollBars();
    loadStrip(listDemo.lightIcons, LightIcons, IconCell, window.backBuffer.memoryDC);
    loadStrip(listDemo.darkIcons, DarkIcons, IconCell, window.backBuffer.memoryDC);
    themeListDemo(list, themeId);
    fill(*list);
    return list;
}

void themeListDemo(Widget* widget, std::uint32_t themeId) {
    if (!widget || widget != listDemo.list) return;
    ListGrid& list = *listDemo.list;
    listDemo.themeId = themeId;
    const ThemePalette& theme = themePalette(themeId);
    const ListPalette& p = theme.list;
    list.rowTextDefault = p.rowTextDefault;
    list.bodyTop = p.bodyTop;
    list.bodyBottom = p.bodyBottom;
    list.frameLight = p.frameLight;
    list.frameDark = p.frameDark;
    list.headerText = p.headerText;
    list.headerTop = p.headerTop;
    list.headerBottom = p.headerBottom;
    list.headerLight = p.headerLight;
    list.headerDark = p.headerDark;
    list.gridLine = p.gridLine;
    list.focusTop = p.focusTop;
    list.focusBottom = p.focusBottom;
    list.idleFocusTop = p.idleFocusTop;
    list.idleFocusBottom = p.idleFocusBottom;
    list.selectedText = p.selectedText;
    list.matchText = p.matchText;
    list.flatHeader = theme.flat;
    list.idleFocusBar = true;
    list.iconStrip =
        theme.fileIconBitmap == static_cast<int>(LightIcons) ? &listDemo.lightIcons : &listDemo.darkIcons;

    EditBox& box = *list.searchBox;
    box.backTop = theme.edit.backTop;
    box.backBottom = theme.edit.backBottom;
    box.frameLight = theme.edit.frameLight;
    box.frameDark = theme.edit.frameDark;
    box.selectionTop = theme.edit.selectionTop;
    box.selectionBottom = theme.edit.selectionBottom;

    for (ScrollBar* bar : {list.vScroll.get(), list.hScroll.get()}) {
        bar->trackStart = theme.scrollBar.trackStart;
        bar->trackEnd = theme.scrollBar.trackEnd;
        bar->cornerColour = theme.scrollBar.cornerColour;
        bar->pressedTrack = theme.scrollBar.pressedTrack;
        for (Button* part : {bar->firstArrow.get(), bar->secondArrow.get(), bar->thumb.get()}) {
            const ButtonPalette& b = theme.scrollButton;
            part->textColour = b.textColour;
            part->faceTop = b.faceTop;
            part->faceBottom = b.faceBottom;
            part->light = b.light;
            part->dark = b.dark;
            part->shadow = b.shadow;
            part->accent = b.accent;
            part->style = theme.flat ? ButtonStyle3D : ButtonStyleFlat;
        }
    }

    // Row colours follow the kind kept in the hidden column.
    for (int r = 0; r < list.rowCount; ++r) {
        const int kind = list.cell(KindColumn, r)->value;
        list.rows[r].colour = colourOf(static_cast<Kind>(kind / 2), kind % 2 != 0, theme.categories);
    }
}

void releaseListDemo() {
    releaseStrip(listDemo.lightIcons);
    releaseStrip(listDemo.darkIcons);
    listDemo.list = nullptr;
}
