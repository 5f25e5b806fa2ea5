// Pointer shapes by IDC_* id, drawn with the X cursor font.
#pragma once

#include "platform/window_messages.h"

// A shared system cursor for an IDC_* id (the module must be null); unknown ids
// give the arrow. The handle lives as long as the process.
HCURSOR LoadCursorW(HINSTANCE module, const char16_t* id);
// Shows the cursor over the window under the pointer (or the capture window);
// returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
