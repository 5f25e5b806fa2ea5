// The stateless drawing routines of the toolkit. Everything draws into a
// surface's memory DC; colours are COLORREF (0x00BBGGRR). Widgets, themes and
// the application's own painting share them. GUI thread only.
#pragma once

#include <cstdint>

#include "gui/font_record.h"
#include "gui/surface.h"

// Selects the font (remembering what was selected) and moves the origin to
// (x, y), so a widget draws in its own coordinates.
void beginWidgetDrawing(Surface& surface, const FontSpec& font, int x, int y);
// Puts the remembered object back and the origin at (0, 0).
void endWidgetDrawing(Surface& surface);

void fillRectangle(Surface& surface, const RECT& rect, COLORREF colour);
// Solid when both colours are equal.
void horizontalGradient(Surface& surface, const RECT& rect, COLORREF left, COLORREF right);
void verticalGradient(Surface& surface, const RECT& rect, COLORREF top, COLORREF bottom);
// One pixel wide from (x, top), `length` long.
void verticalLine(Surface& surface, int x, int top, int length, COLORREF colour);
// One pixel high from (x, y), `length` long.
void horizontalLine(Surface& surface, int x, int y, int length, COLORREF colour);
// Rectangle outline: left and top edges in light, right and bottom in dark.
void drawBevel(Surface& surface, int left, int top, int width, int height, COLORREF light, COLORREF dark);
// The 3D frame of a button at (0, 0): raised with the shadow inside the bottom
// and right edges, or pressed with the colours swapped and the shadow inside
// the top and left edges.
void drawButtonFrame(Surface& surface, int width, int height, COLORREF light, COLORREF dark, COLORREF shadow,
                     bool pressed);

// Text at (x, y) as the DC's alignment places it, clipped to `clip` when given.
// False (and nothing drawn) for null or empty text or a count of 0.
bool drawText(Surface& surface, int x, int y, const char16_t* text, int count, const RECT* clip);
// Texts are drawn and measured up to this many units: a longer one would
// cost a repaint far more than the part that can show.
constexpr int MaxTextUnits = 1000;
// The length of a text up to MaxTextUnits; 0 for null.
int cappedTextLength(const char16_t* text);

// The whole text, cut at MaxTextUnits.
bool drawTextWhole(Surface& surface, int x, int y, const char16_t* text, const RECT* clip);
bool drawTextWhole(Surface& surface, int x, int y, const char16_t* text);

// Width in pixels with the font selected in the memory DC; 0 for null text or
// a count of 0.
int textWidth(Surface& surface, const char16_t* text, int count);

// Adds a signed 16-bit delta (65486 is -50) to each channel, clamped to 0..255.
COLORREF adjustColour(COLORREF colour, std::uint16_t delta);

// Text colour and alignment (TA_LEFT, TA_CENTER, ... | TA_TOP) of the memory DC.
void setTextColour(Surface& surface, COLORREF colour);
void setTextAlignment(Surface& surface, UINT align);
