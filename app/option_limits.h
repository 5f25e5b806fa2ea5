// The window's sizes from Settings.ini brought into the range the layout
// works with. The file is edited by hand too: a seek bar taller than any
// screen, a negative margin or a window a few pixels wide would leave a
// window nobody can use, and the next save would write them back.
#pragma once

#include "core/app_state.h"

// The graphical seek bar's heights to the range its edge can be dragged to,
// the margins to the settings dialog's range, and a stored window size to at
// least the smallest window (0 and below stay: no stored size). Sizes beyond
// the screen are left to the placement, which fits the window to it.
void keepLayoutWorkable(AppState& state);
