/*
 * Creates, resizes and frees the off-screen bitmap and device contexts behind a Surface.
 * createSurface builds an owned set (window DC, a compatible memory DC, and a bitmap selected into
 * it). resizeSurface swaps the bitmap only when the new size falls outside the slack.
 * releaseSurface frees only what the surface owns and then zeroes every field.
 * attachToWindowSurface lets a widget share a window's DCs without taking ownership.
 */
#include "gui/surface.h"

#include "core/heap.h"
#include "platform/bitmaps.h"
#include "platform/device_context.h"

namespace {

// The back buffer is reused while it is large enough and at most this much larger.
constexpr int ResizeSlack = 10;

// Example: a 110-pixel buffer asked for 100 fits (difference 10), but not when asked for 99
// (difference 11) or 111 (too small).
bool fits(int current, int wanted) {
    return current >= wanted && current - wanted <= ResizeSlack;
}

}  // namespace

Surface::~Surface() {
    releaseSurface(*this);
}

void createSurface(HWND hwnd, Surface& surface, int width, int height) {
    if (surface.owned) releaseSurface(surface);
    surface.owned = true;
    surface.hwnd = hwnd;
    surface.width = width;
    surface.height = height;
    surface.windowDC = GetDC(hwnd);
    if (!surface.windowDC) reportInformation("Failed to create a Device Context!");
    surface.memoryDC = CreateCompatibleDC(surface.windowDC);
    if (!surface.memoryDC) {
        reportInformation("Failed to create a Fast Device Context!");
        return;
    }
    SetGraphicsMode(surface.memoryDC, GM_ADVANCED);
    surface.bitmap = CreateCompatibleBitmap(surface.windowDC, width, height);
    if (!SelectObject(surface.memoryDC, surface.bitmap)) reportInformation("Failed in \"SelectObject()\"");
    SetBkMode(surface.memoryDC, TRANSPARENT);
}

void resizeSurface(Surface& surface, int width, int height) {
    // A surface that was only attached never gets a bitmap, so borrowed surfaces are never resized
    // here.
    if (!surface.bitmap || !surface.windowDC) return;
    if (fits(surface.width, width) && fits(surface.height, height)) return;
    surface.width = width;
    surface.height = height;
    // The new bitmap is selected before the old one is deleted, because GDI will not delete a
    // bitmap that is still selected into a DC.
    HBITMAP replaced = surface.bitmap;
    surface.bitmap = CreateCompatibleBitmap(surface.windowDC, width, height);
    if (!SelectObject(surface.memoryDC, surface.bitmap)) reportInformation("Window Failed");
    DeleteObject(replaced);
}

void releaseSurface(Surface& surface) {
    if (surface.owned) {
        if (surface.bitmap) DeleteObject(surface.bitmap);
        if (surface.memoryDC) DeleteDC(surface.memoryDC);
        if (surface.windowDC) ReleaseDC(surface.hwnd, surface.windowDC);
    }
    surface.bitmap = nullptr;
    surface.savedObject = nullptr;
    surface.owned = false;
    surface.hwnd = 0;
    surface.windowDC = nullptr;
    surface.memoryDC = nullptr;
    surface.width = 0;
    surface.height = 0;
}

// hwnd is copied so the widget can post messages to the window. owned stays false, so a later
// releaseSurface leaves the window's DCs alone.
void attachToWindowSurface(Surface& surface, const Surface& windowBuffer) {
    if (surface.owned) releaseSurface(surface);
    surface.hwnd = windowBuffer.hwnd;
    surface.windowDC = windowBuffer.windowDC;
    surface.memoryDC = windowBuffer.memoryDC;
}
