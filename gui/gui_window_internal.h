// Pieces of GuiWindow's message handling shared by its source files
// (gui_window.cpp, gui_window_input.cpp, gui_window_frame.cpp). Not for
// applications.
#pragma once

#include "gui/gui_window.h"

// The distances from the window rectangle to the client rectangle.
void recomputeBorders(GuiWindow& window);

// The mouse pass: capture, cursor, double-click detection, the widgets, then
// the caption with the pointer pulled onto its buttons' row.
void runMousePass(GuiWindow& window, UINT& message, WPARAM wParam, LPARAM lParam);

// Tab order, Alt+Space and routing to the focused widget.
void routeKey(GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam);

// When the caption is visible and hit, pulls the client point onto its
// buttons' row and returns true.
bool pullOntoCaptionRow(GuiWindow& window, int& x, int& y);

// Client y where the window menu opens below the caption.
int captionBottom(const GuiWindow& window);

// Turns the caption's active flag on (repainting it) if it was off.
void activateCaption(GuiWindow& window);
