// The list part of the toolkit demo: a file-browser-like ListGrid with
// 100,000 rows (folders first, icons, colours by file type, a ".." row) to try
// scrolling, selecting, sorting and type-to-search by hand.
//
// Keys besides the list's own: F3 sorts by name, F4 by size, F5 fills the list
// again in a new shuffled order, Delete deletes the selected rows (or the
// focus row).
#pragma once

#include <cstdint>

#include "gui/gui_window.h"

// Creates the list, adds it to the window (after the window's font exists),
// applies the theme to the window with the toolkit's theme switch (which also
// gives the list the file icons) and fills the list. The demo places it with
// setBounds from its layout; later theme switches go through applyTheme of
// gui/themes.h and carry the row colours over.
Widget* makeListDemo(GuiWindow& window, std::uint32_t themeId, int rows = 100000);
// Frees what the theme switch loaded (the icon strips); call after destroyWindow.
void releaseListDemo();
