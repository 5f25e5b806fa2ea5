// Surface: an off-screen bitmap with its memory DC and the window DC it is
// copied to.
//
// A window's back buffer owns its bitmap, memory DC and window DC. A widget's
// surface borrows the window's two DCs (attach) and never frees them. Failures
// are reported with the toolkit's information box and the surface stays as
// usable as it can. GUI thread only.
#pragma once

#include "platform/window_messages.h"

struct Surface {
    Surface() = default;
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HBITMAP bitmap = nullptr;
    HGDIOBJ savedObject = nullptr;  // what the memory DC held before a widget selected its font
    bool owned = false;
    HWND hwnd = 0;
    HDC windowDC = nullptr;
    HDC memoryDC = nullptr;
    int width = 0;
    int height = 0;
};

// Releases an owned surface first, then creates the window DC, a memory DC and
// a width x height bitmap selected into it, drawing text transparently.
void createSurface(HWND hwnd, Surface& surface, int width, int height);

// Keeps the bitmap when it is at least as large as asked and at most 10 pixels
// larger in each dimension; otherwise replaces it by one of exactly the size.
// Nothing happens without a bitmap or a window DC.
void resizeSurface(Surface& surface, int width, int height);

// An owned surface deletes its bitmap and memory DC and releases the window
// DC; a borrowed one only forgets the DCs.
void releaseSurface(Surface& surface);

// Borrows the two DCs of a window's back buffer (after releasing an owned
// surface).
void attachToWindowSurface(Surface& surface, const Surface& windowBuffer);
