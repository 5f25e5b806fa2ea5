// The window system's message box: a small modal window with the caption, an
// icon for the MB_ICON* kind, the text, and OK, OK/Cancel or Yes/No buttons.
//
// Installed as the presenter of MessageBoxW/A (platform/message_box.h); a test
// hook installed there still wins, so tests never see a window. Boxes raised
// on another thread than the GUI thread, or without a display, are written to
// stderr and answered with the safe choice (No, Cancel or OK); so is a box
// whose window could not be made or whose loop ended without a choice.
#pragma once

void installMessageBoxWindow();
