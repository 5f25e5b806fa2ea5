// The graphical seek bar's side of the waveform overview: a scan asked for
// with what the main window knows (whether the bar shows, the track's length
// on it, where its repaints go), and the overview's size and copy. GUI thread.
#pragma once

#include "gui/surface.h"

// Starts the overview of the track now open when the bar shows it. True when
// a scan runs or the overview is complete; false when it cannot be built.
bool startWaveformView();
// Copies the overview's columns left .. right - 1 into the surface, the
// overview's origin at (x, y); black is transparent.
void drawWaveformView(Surface& surface, int x, int y, int left, int right);
// The overview takes the bar's inside size.
void resizeWaveformView(int width, int height);
