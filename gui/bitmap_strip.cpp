/*
 * Loads a row of glyph cells from a bitmap resource into a memory DC and premultiplies the pixels
 * by their alpha, so that AlphaBlend with AC_SRC_ALPHA draws them correctly; it also draws single
 * cells and frees the handles. premultiply edits a 32-bit DIB section in place, and for other
 * bitmaps it copies the pixels out with GetDIBits, changes them and writes them back with
 * SetDIBits.
 */
#include "gui/bitmap_strip.h"

#include <cstdint>
#include <vector>

#include "core/heap.h"
#include "platform/bitmap_loader.h"
#include "platform/bitmaps.h"
#include "platform/blits.h"
#include "platform/device_context.h"

namespace {

// Pixels are four bytes with alpha last; each of the other three bytes becomes value * alpha /
// 255, truncated, e.g. 200 at alpha 128 gives 25600 / 255 = 100.
void premultiplyPixels(std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = pixels + i * 4;
        unsigned alpha = p[3];
        p[0] = static_cast<std::uint8_t>(p[0] * alpha / 255);
        p[1] = static_cast<std::uint8_t>(p[1] * alpha / 255);
        p[2] = static_cast<std::uint8_t>(p[2] * alpha / 255);
    }
}

}  // namespace

void loadStrip(BitmapStrip& strip, unsigned resourceId, int cellWidth, HDC referenceDC) {
    strip.cellWidth = cellWidth;
    // A strip that already has a DC is not loaded again, so a second call only changes the cell
    // width and creates no second bitmap or DC.
    if (strip.memoryDC) return;
    strip.memoryDC = CreateCompatibleDC(referenceDC);
    strip.bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!strip.memoryDC || !strip.bitmap) return;
    SelectObject(strip.memoryDC, strip.bitmap);
    BITMAP info;
    if (GetObjectW(strip.bitmap, sizeof(info), &info)) strip.height = info.bmHeight;
    premultiply(strip.bitmap, strip.memoryDC);
}

void premultiply(HBITMAP bitmap, HDC dc) {
    DIBSECTION section;
    if (GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits) {
        const BITMAP& bm = section.dsBm;
        if (bm.bmBitsPixel != 32) return;
        // bmWidthBytes includes row padding, so rows * bmWidthBytes / 4 counts every 32-bit pixel,
        // e.g. 10 rows of 64 bytes give 160; a negative height marks a top-down section.
        auto rows = static_cast<std::size_t>(bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
        premultiplyPixels(static_cast<std::uint8_t*>(bm.bmBits),
                          rows * static_cast<std::size_t>(bm.bmWidthBytes) / 4);
        return;
    }
    BITMAP bm;
    if (!GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
    BITMAPINFO header{};
    header.bmiHeader.biWidth = bm.bmWidth;
    header.bmiHeader.biHeight = bm.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    auto rows = static_cast<UINT>(bm.bmHeight);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bm.bmWidth) * rows * 4);
    if (GetDIBits(dc, bitmap, 0, rows, pixels.data(), &header, DIB_RGB_COLORS) == 0) {
        reportInformation("DIBits failed");
        return;
    }
    premultiplyPixels(pixels.data(), pixels.size() / 4);
    if (SetDIBits(dc, bitmap, 0, rows, pixels.data(), &header, DIB_RGB_COLORS) == 0)
        reportInformation("DIBits failed");
}

void releaseStrip(BitmapStrip& strip) {
    if (strip.memoryDC) DeleteDC(strip.memoryDC);
    if (strip.bitmap) DeleteObject(strip.bitmap);
    strip.memoryDC = nullptr;
    strip.bitmap = nullptr;
}

void drawStripCell(const BitmapStrip& strip, int index, HDC dc, int x, int y, int width, int height) {
    if (!strip.memoryDC || !dc) return;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, width, height, strip.memoryDC, index * strip.cellWidth, 0, width, height, blend);
}
