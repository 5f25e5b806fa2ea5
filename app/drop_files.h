// Files and folders dropped on the main window from other programs: a single
// file dropped outside the PlayList is opened the way /f opens it; anything
// else is added to the PlayList at once, folders with everything below them,
// replacing the list unless dropped on the PlayList without Shift (Ctrl held
// keeps the rows). GUI thread only.
#pragma once

#include "platform/drag_drop.h"

// The main window takes drops: it accepts dropped files, its drop target
// answers while something is dragged over it, and the window procedure hands
// WM_DROPFILES to dropFiles. Call once the main window exists.
void acceptDroppedFiles();

// WM_DROPFILES: carries out the drop and frees the handle.
void dropFiles(HDROP drop);
