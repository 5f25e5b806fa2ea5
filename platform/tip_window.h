// The tool tip of a tray icon: a small window of ours beside the pointer,
// as trays leave showing an embedded icon's tip to the icon's program.
// Inside platform/ only; GUI thread only.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tipWindow {

// Shows the text (UTF-8) below the screen point, or above it near the
// bottom of the screen, kept on the screen; replaces a tip already shown.
void show(const std::string& text, int x, int y);
void hide();
// The window while a tip is shown, else 0.
Window shown();
// Paints the tip on its exposure (true when the event was the tip's).
bool handleEvent(const XEvent& event);

}  // namespace tipWindow
