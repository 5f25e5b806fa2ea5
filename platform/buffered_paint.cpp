/*
 * Double-buffers a paint: the callback draws into an offscreen bitmap of the given size, which one
 * BitBlt then copies to the window's top-left corner.
 */
#include "platform/buffered_paint.h"

#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"

void paintBuffered(HWND hwnd, int width, int height, const std::function<void(HDC)>& draw) {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(hwnd, &paint);
    if (!target) return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP buffer = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(dc, buffer);
    draw(dc);
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // Put the original bitmap back before deleting the buffer.
    SelectObject(dc, previous);
    DeleteObject(buffer);
    DeleteDC(dc);
    EndPaint(hwnd, &paint);
}
