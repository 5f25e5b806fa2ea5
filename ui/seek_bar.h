// The seek bar: the main window's position slider, painted here in one of
// two looks. The plain bar writes the position and the length on a filled
// bar; the graphical bar shows the track's waveform with a position line and
// writes its times into the time list beside it (or into the track
// information list when the time list has no room). GUI thread only.
#pragma once

#include "gui/slider.h"

// The caller id of a paint request made by the program rather than by the
// slider's own painting (it forces the time texts to be rewritten).
constexpr WPARAM SeekPaintRequest = static_cast<WPARAM>(-100000);

// The seek bar's widget callback: painting, seeking by click or drag, the
// look switch on a right press, the waveform size on WM_SIZE.
LRESULT seekBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the bar into the back buffer; request is true for a paint the
// program asked for. False while the bar is hidden.
bool drawSeekBar(bool request);
// Paints the bar and sends the window what changed since the last time this
// ran: while a track plays on, the plain bar's fill grows by a few columns.
void repaintSeekBarChanges(Slider& bar);

// The pixel that shows the position in the current look; a change means the
// bar must be repainted.
int seekBarPixel(const Slider& bar);
// Milliseconds from `position` until the bar's pixel would move on, for a
// position that runs at its natural pace; INT32_MAX when it never does.
std::int32_t millisecondsToNextSeekBarPixel(const Slider& bar, std::int32_t position);

// The time list's visibility and the bar's height follow isSeekGraphical.
void seekBarLookChanged();

// The right press: switches between the plain and the graphical bar.
void toggleSeekLook();
