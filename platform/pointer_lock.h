// Confining the mouse pointer to a rectangle of the screen.
//
// The confinement is four pointer barriers (XFixes) on the rectangle's edges;
// the pointer cannot cross them while this process keeps its connection, so a
// crash or exit never leaves the pointer caught. Right and bottom are
// exclusive, as everywhere in RECT. GUI thread only.
#pragma once

#include "platform/win_types.h"

// Confines the pointer to the rectangle (cut to the screen), moving it inside
// first when it is outside. A null rectangle, or one that holds the whole
// screen, removes the confinement. False without a display, without barrier
// support, or for a rectangle with no pixel on the screen.
BOOL ClipCursor(const RECT* rect);
// The rectangle the pointer is confined to: the whole screen when it is free.
BOOL GetClipCursor(RECT* rect);
