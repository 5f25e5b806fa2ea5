/*
 * Implements the toolkit's drawing routines on GDI. Each routine that touches the memory DC first
 * checks that the DC exists and returns without drawing when it does not. beginWidgetDrawing and
 * endWidgetDrawing must bracket a widget's painting, because the font and viewport origin they set
 * stay in the DC and affect every later call. Lines, bevels and button frames are built from
 * fillRectangle. Both gradient directions go through one helper that falls back to a solid fill.
 */
#include "gui/drawing.h"

#include "platform/blits.h"
#include "platform/device_context.h"

namespace {

// Two vertices span the rectangle from corner to corner, and GDI interpolates between them along
// the axis given by mode. COLOR16 channels are 16-bit, so each 8-bit channel is shifted up by 8:
// red 0xFF becomes 0xFF00.
void gradient(Surface& surface, const RECT& rect, COLORREF first, COLORREF second, ULONG mode) {
    // Equal colours need no interpolation, so a plain brush fill is used; fillRectangle does its
    // own DC check.
    if (first == second) {
        fillRectangle(surface, rect, first);
        return;
    }
    if (!surface.memoryDC) return;
    TRIVERTEX vertices[2];
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    vertices[0].Red = static_cast<COLOR16>(GetRValue(first) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(first) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(first) << 8);
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(second) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(second) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(second) << 8);
    // One rectangle, from vertex 0 at the top left to vertex 1 at the bottom right.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(surface.memoryDC, vertices, 2, &mesh, 1, mode);
}

// Keeps adjustColour's sums within a byte; otherwise RGB's narrowing would wrap 250 + 10 to 4.
int clampChannel(int value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

}  // namespace

// Stops at the first NUL or at MaxTextUnits, whichever comes first, so a 5000-unit text yields
// 1000.
int cappedTextLength(const char16_t* text) {
    int n = 0;
    if (text) {
        while (n < MaxTextUnits && text[n]) ++n;
    }
    return n;
}

void beginWidgetDrawing(Surface& surface, const FontSpec& font, int x, int y) {
    if (!surface.memoryDC) return;
    // The previous object is kept in the surface so endWidgetDrawing can restore it, so begin and
    // end calls must alternate.
    surface.savedObject = SelectObject(surface.memoryDC, font.handle);
    // Shifts device coordinates so that a widget's (0, 0) lands at its (x, y) in the shared back
    // buffer.
    SetViewportOrgEx(surface.memoryDC, x, y, nullptr);
}

void endWidgetDrawing(Surface& surface) {
    if (!surface.memoryDC) return;
    if (surface.savedObject) SelectObject(surface.memoryDC, surface.savedObject);
    // Cleared so that a second end call does not select a stale object.
    surface.savedObject = nullptr;
    SetViewportOrgEx(surface.memoryDC, 0, 0, nullptr);
}

void fillRectangle(Surface& surface, const RECT& rect, COLORREF colour) {
    if (!surface.memoryDC) return;
    // A new brush is created for each call and deleted right after the fill.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(surface.memoryDC, &rect, brush);
    DeleteObject(brush);
}

void horizontalGradient(Surface& surface, const RECT& rect, COLORREF left, COLORREF right) {
    gradient(surface, rect, left, right, GRADIENT_FILL_RECT_H);
}

void verticalGradient(Surface& surface, const RECT& rect, COLORREF top, COLORREF bottom) {
    gradient(surface, rect, top, bottom, GRADIENT_FILL_RECT_V);
}

void verticalLine(Surface& surface, int x, int top, int length, COLORREF colour) {
    fillRectangle(surface, RECT{x, top, x + 1, top + length}, colour);
}

void horizontalLine(Surface& surface, int x, int y, int length, COLORREF colour) {
    fillRectangle(surface, RECT{x, y, x + length, y + 1}, colour);
}

// The four edges do not overlap. For a 10 x 4 bevel: the light left edge is x 0, y 0..2; the light
// top is y 0, x 1..8; the dark right edge is x 9, y 0..3; the dark bottom is y 3, x 0..8.
void drawBevel(Surface& surface, int left, int top, int width, int height, COLORREF light, COLORREF dark) {
    verticalLine(surface, left, top, height - 1, light);
    horizontalLine(surface, left + 1, top, width - 2, light);
    verticalLine(surface, left + width - 1, top, height, dark);
    horizontalLine(surface, left, top + height - 1, width - 1, dark);
}

void drawButtonFrame(Surface& surface, int width, int height, COLORREF light, COLORREF dark, COLORREF shadow,
                     bool pressed) {
    if (!pressed) {
        drawBevel(surface, 0, 0, width, height, light, dark);
        // Raised: a one-pixel shadow sits just inside the dark edges. At 10 x 4 that is row y 2
        // for x 1..8, plus column x 8 at y 1.
        fillRectangle(surface, RECT{1, height - 2, width - 1, height - 1}, shadow);
        fillRectangle(surface, RECT{width - 2, 1, width - 1, height - 2}, shadow);
    } else {
        // Pressed: the bevel colours are swapped and the shadow moves to row y 1 and column x 1.
        drawBevel(surface, 0, 0, width, height, dark, light);
        fillRectangle(surface, RECT{1, 1, width - 2, 2}, shadow);
        fillRectangle(surface, RECT{1, 1, 2, height - 2}, shadow);
    }
}

bool drawText(Surface& surface, int x, int y, const char16_t* text, int count, const RECT* clip) {
    // Returning false lets callers tell that nothing was output.
    if (!text || !text[0] || count <= 0 || !surface.memoryDC) return false;
    // With no clip the options are 0 and the rectangle is null, so the text is drawn unclipped;
    // the DC's text alignment decides where it sits relative to (x, y).
    ExtTextOutW(surface.memoryDC, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(count),
                nullptr);
    return true;
}

bool drawTextWhole(Surface& surface, int x, int y, const char16_t* text, const RECT* clip) {
    if (!text) return false;
    return drawText(surface, x, y, text, cappedTextLength(text), clip);
}

bool drawTextWhole(Surface& surface, int x, int y, const char16_t* text) {
    return drawTextWhole(surface, x, y, text, nullptr);
}

int textWidth(Surface& surface, const char16_t* text, int count) {
    if (!text || count <= 0 || !surface.memoryDC) return 0;
    SIZE size;
    // A failed measurement counts as width 0 rather than leaving size unset.
    if (!GetTextExtentPoint32W(surface.memoryDC, text, count, &size)) return 0;
    return size.cx;
}

COLORREF adjustColour(COLORREF colour, std::uint16_t delta) {
    // Reading the unsigned delta as int16_t gives the signed change: 65486 becomes -50, so
    // 0x00808080 becomes 0x004E4E4E.
    int change = static_cast<std::int16_t>(delta);
    return RGB(static_cast<unsigned>(clampChannel(GetRValue(colour) + change)),
               static_cast<unsigned>(clampChannel(GetGValue(colour) + change)),
               static_cast<unsigned>(clampChannel(GetBValue(colour) + change)));
}

void setTextColour(Surface& surface, COLORREF colour) {
    if (surface.memoryDC) SetTextColor(surface.memoryDC, colour);
}

void setTextAlignment(Surface& surface, UINT align) {
    if (surface.memoryDC) SetTextAlign(surface.memoryDC, align);
}
