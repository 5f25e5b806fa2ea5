// The visualiser panel: the main window's canvas that shows a spectrum or an
// oscilloscope of the playing sound. Its toggle state is the mode (1
// spectrum, 2 oscilloscope), switched by a completed click and kept in
// SpectrumType. It draws on every second tick while a track plays and is not
// paused; when nothing plays it shows the empty picture and, outside the small
// window, two lines naming itself and its mode. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/window_messages.h"

// The canvas's widget callback.
LRESULT visualiserHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the panel into the back buffer; present copies it to the screen.
// False when the panel is missing or hidden.
bool drawVisualiser(bool present);

// The ticks that reached the panel (wraps).
unsigned visualiserTicks();

// Milliseconds until the panel draws its next frame: 0 when the next tick
// draws, INT32_MAX while it draws nothing (hidden, stopped or paused).
std::int32_t millisecondsToNextVisualFrame();
