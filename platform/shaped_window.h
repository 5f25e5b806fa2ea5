// A borderless picture window that floats above every other window, never
// takes the focus and lets every click through: the on-screen display.
//
// The window is not managed by the window manager (override-redirect). Its
// outline is the set of pixels of the last picture that differ from the key
// colour: key-coloured pixels are holes through which the desktop shows. Its
// input area is empty, so presses, releases and the wheel go to whatever
// window lies below. The X server repaints the window from the picture
// itself when it is uncovered, so the window needs no messages and has no
// window procedure.
//
// GUI thread only. Without a display every call fails softly (0 or false).
#pragma once

#include "platform/window_messages.h"

// Creates the window hidden, with the title (also its _NET_WM_NAME). Returns
// its handle (the X window id), or 0.
HWND createShapedWindow(const char16_t* title);
void destroyShapedWindow(HWND window);

// Copies the width x height picture at (0, 0) of the memory DC's bitmap into
// the window, places the window at (x, y) with that size and gives it the
// outline of the picture's pixels that are not `key`. A shown window is
// raised above the others. False when the DC holds no 32-bit bitmap of that
// size or the window is unknown.
bool presentShapedWindow(HWND window, HDC picture, int x, int y, int width, int height, COLORREF key);

// Shows (mapped and raised, without taking the focus) or hides the window.
bool showShapedWindow(HWND window, bool show);
bool isShapedWindowShown(HWND window);
