// The on-screen display: a click-through picture at the top right of the
// work area with the title, artist and album of the open track, a small seek
// bar and the volume slider, drawn over nothing (key-coloured pixels are
// holes). OSDView decides when it shows: 0 always, 1 for 200 ticks after a
// track starts, 2 never.
//
// GUI thread only. Every call does nothing until createOsd has made the
// window (or when it could not: no display).
#pragma once

#include <string>

#include "platform/win_types.h"

// Pixels of this colour are not part of the picture.
constexpr COLORREF OsdKeyColour = 0x110010;
// Ticks a track start keeps the display up in OSDView 1.
constexpr int OsdShowTicks = 200;

// Creates the hidden window (title "Quelmor_OSD"), the fonts and the
// picture's surface. False without a display.
bool createOsd();
void destroyOsd();
HWND osdWindow();

// Composes the picture and shows it at the top right of the work area.
// Unforced calls compose only every tenth time, and a picture equal to the
// one on screen is not sent again.
void drawOsd(bool force);
// The steps of a track start, of the settings and of OSDView 0 at start-up:
// unless OSDView is 2, countdown 200, shown without activation, drawn.
void showOsd();
// Shows the window as it is (raised, without activation) or hides it: the
// settings dialog's OSD rows.
void setOsdShown(bool shown);
// The hotkey action: always shown → shown for a while (hidden now) → ...
// → always shown again (see the .cpp for the exact steps).
void cycleOsdMode();
// The main window's tick: OSDView 0 redraws (every tenth tick), OSDView 1
// counts down and hides at the end.
void osdTick();
// Whether osdTick would change nothing until some message arrives: the
// countdown is not running and, when the display stays up, what it shows
// is what is on screen.
bool osdTickAtRest();

// Test views of the state.
int osdCountdown();
bool osdShown();
// The three texts of the last composed picture (empty lines are missing).
std::u16string osdText(int line);
