// BitmapStrip: a row of equally wide glyph cells in one bitmap, kept selected
// in its own memory DC and drawn with per-pixel alpha. Glyph i is the cell at
// x = i * cellWidth, y = 0. GUI thread only.
#pragma once

#include "platform/window_messages.h"

struct BitmapStrip {
    HBITMAP bitmap = nullptr;
    HDC memoryDC = nullptr;  // holds the bitmap
    int cellWidth = 0;
    int height = 0;
};

// Always stores the cell width. The bitmap resource is loaded (as a DIB
// section), selected into a memory DC compatible with referenceDC, measured and
// premultiplied only when the strip has no memory DC yet.
void loadStrip(BitmapStrip& strip, unsigned resourceId, int cellWidth, HDC referenceDC);

// Multiplies B, G and R of every pixel by A / 255 (integer division), in place
// for a DIB section, otherwise through a 32-bit copy of the pixels.
void premultiply(HBITMAP bitmap, HDC dc);

// Deletes the bitmap and the memory DC.
void releaseStrip(BitmapStrip& strip);

// Blends cell `index` at (x, y) into dc at width x height with the strip's
// per-pixel alpha and full constant alpha.
void drawStripCell(const BitmapStrip& strip, int index, HDC dc, int x, int y, int width, int height);
