// Pieces of the settings dialog shared by its source files. Not for other
// layers: they open the dialog through settings_dialog.h.
#pragma once

#include "gui/list_grid.h"
#include "gui/theme_palettes.h"
#include "settings/settings_dialog.h"

// The dialog's window record (the dialog must be open).
GuiWindow& dialogWindow();
// The current theme's palettes.
const ThemePalette& currentPalette();
// The page list's focus row, the page on show.
int currentPage();
// Redraws one widget when the dialog is shown.
void redrawWidget(Widget* widget);
// Adds a widget to the dialog window; null (and the widget destroyed) when
// it could not be added.
template <typename T>
T* addDialogWidget(T* widget) {
    if (!addWidget(widget, dialogWindow())) {
        widget->destroy(1);
        return nullptr;
    }
    return widget;
}
// Applies the current theme to the dialog and repaints it.
void applyDialogTheme();

// ---- Option lists (option_lists.cpp) ------------------------------------------------
// A list with a glyph column and a titled caption column, 17-pixel rows.
void setUpOptionList(ListGrid& list, const char16_t* title);
// Appends a check row (glyph 0 or 1) or a radio row (glyph 2 or 3).
void addCheckRow(ListGrid& list, const char16_t* caption, bool on);
void addRadioRow(ListGrid& list, const char16_t* caption, bool on);
// Sets one glyph cell.
void setGlyph(ListGrid& list, int row, int glyph, int column = 0);
int glyphAt(const ListGrid& list, int row, int column = 0);
// The glyph column setup shared by every list that draws check boxes.
void setUpGlyphColumn(ListGrid& list, int column, int width);
// Whether a list message activates the focus row's check: a click on the
// glyph cell, or Enter or Space.
bool isActivation(UINT message, WPARAM wParam);

// ---- General page (general_page.cpp) -------------------------------------------------
void addGeneralWidgets();
void setUpGeneralPage();
// The engine load box's timer update.
void updateEngineLoad();
// About canvas painting (about_page.cpp).
LRESULT aboutCanvasEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The body text under the title.
std::u16string aboutBodyText();

// ---- Audio page (audio_page.cpp) -----------------------------------------------------
void addAudioWidgets();
void setUpAudioPage();
void fillAudioPage();

// ---- Hotkey pages (hotkey_pages.cpp) -------------------------------------------------
void addHotkeyWidgets();
void setUpHotkeyLists();
void fillHotkeyRows(int first, int end);
void fillLauncherRows();
void fillSwitcherRow();
// The capture handling of a WM_KEYDOWN that reached the window procedure.
void captureKeyDown(WPARAM key);

// ---- Plug-in and statistics pages -----------------------------------------------------
void addPluginWidgets();
void setUpPluginList();
void fillPluginList();
void addStatisticsWidgets();
void setUpStatisticsPage();
void fillStatisticsPage();

// ---- Layout (settings_layout.cpp) ----------------------------------------------------
void layoutSettingsDialog();
