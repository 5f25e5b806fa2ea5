// What the demo windows share: the window procedure around the toolkit's two
// stages, and running the message loop for a while.
#pragma once

#include "gui/gui_window.h"

// Handles one message of a demo window: the toolkit's first stage, the layout
// request (layOut runs once ready is true), closing, and the toolkit's last
// stage.
LRESULT demoWindowMessage(GuiWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          void (*layOut)(), bool ready);

// Dispatches messages for about ms milliseconds.
void pumpFor(int ms);

// Reads the whole window, frame included, back from the screen and writes it
// as a binary PPM. False when it could not be read or written.
bool writeWindowScreenshot(HWND hwnd, const char* path);
