// The window system's message box: a small modal window with the caption, an
// icon for the MB_ICON* kind, the text, and OK, OK/Cancel or Yes/No buttons.
//
// Installed as the presenter of MessageBoxW/A (platform/message_box.h); a test
// hook installed there still wins, so tests never see a window. Boxes raised
// on another thread than the GUI thread, or without a display, are written to
// stderr and answered with their first button.
#pragma once

void installMessageBoxWindow();
