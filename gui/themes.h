// Applying one of the six colour themes to a toolkit window: every widget
// takes the palette of its kind, list rows coloured by file type follow the
// new category colours, the file-type categories get their icons and
// colours, and the window repaints.
//
// The theme state is process-wide and belongs to the GUI thread. The steps
// that only the main window knows how to do (its volume slider, the
// visualiser palette, its own layout) go through a ThemeHost it provides.
#pragma once

#include <cstdint>

#include "core/file_categories.h"
#include "gui/bitmap_strip.h"
#include "gui/gui_window.h"
#include "gui/theme_palettes.h"

class ListGrid;

// Icon strip cells, the same order in both file-icon bitmaps.
enum FileIcon : std::int32_t {
    IconDrive = 0,
    IconFolder = 1,
    IconUp = 2,
    IconGo = 3,
    IconFile = 4,
    IconConsole = 5,
    IconAudio = 6,
    IconAudioSecond = 7,
    IconMusic = 8,
    IconDisc = 9,
    IconImage = 10,
    IconVideo = 11,
    IconWebPage = 12,
    IconArchive = 13,
};

constexpr unsigned LightFileIcons = 111;
constexpr unsigned DarkFileIcons = 130;
constexpr int FileIconCell = 16;

// What the main window adds to a theme switch. Every step has a default
// that does nothing.
class ThemeHost {
public:
    virtual ~ThemeHost() = default;
    // The volume slider shows the current volume and its muted fill.
    virtual void refreshVolume(GuiWindow&) {}
    // True when the application wants its widgets placed again.
    virtual bool wantsRelayout() { return false; }
    // The application's own layout, after the window took its new size.
    virtual void relayoutApplication(GuiWindow&) {}
    virtual void refreshVisualiserPalette(const ThemePalette&) {}
};

struct ThemeState {
    std::uint32_t currentId = 0;  // 0 until the first application
    const ThemePalette* palette = nullptr;
    bool flat = false;
    bool stripsLoaded = false;
    BitmapStrip lightIcons;  // bitmap 111
    BitmapStrip darkIcons;   // bitmap 130
    // The lists that show file icons; not owned, null when absent.
    ListGrid* fileList = nullptr;
    ListGrid* playList = nullptr;
    // The table the theme colours; built on the first application.
    FileCategoryTable* categories = &fileCategories();
};

ThemeState& themeState();

// Applies theme id (unknown ids as 1102) to the window and its widgets and
// repaints. host may be null.
void applyTheme(std::uint32_t themeId, GuiWindow& window, ThemeHost* host = nullptr);

// The strip of a theme: 111 for ids above 1101, else 130.
BitmapStrip* fileIconStrip(std::uint32_t themeId);

// The colours and icons of the categories for a palette; every category so
// set is enabled. Tables shorter than 19 categories are left alone.
void assignCategoryColours(FileCategoryTable& table, const CategoryPalette& colours);

// The new colour of a row whose colour was one of the previous theme's
// category colours; any other colour comes back unchanged.
COLORREF remapRowColour(COLORREF colour, const CategoryPalette& previous, const CategoryPalette& next);

// Frees the icon strips (at exit, after the window is gone) and forgets the
// theme.
void releaseThemeState();
