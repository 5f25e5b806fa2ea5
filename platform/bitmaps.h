// Bitmaps: compatible bitmaps for back buffers and "DIB sections", pixel blocks
// the program writes itself.
//
// 32-bit pixels are 0xAARRGGBB words (B, G, R, A bytes). A DIB with a positive
// height is stored bottom-up, as the program expects; rows are DWORD-aligned.
// 8-bit DIBs carry a palette of up to 256 colours and are expanded through it
// whenever they are copied; they cannot be drawn into with the DC routines.
#pragma once

#include "platform/window_messages.h"

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// The header followed by the palette (bmiColors[0..n-1]); allocate room for
// the palette entries an 8-bit image needs.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

// A 32-bit bitmap; against a window DC (or a null DC) it lives in memory the X
// server shares, so presenting it costs one XShmPutImage.
HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);
// 32-bit or 8-bit, BI_RGB only. *bits receives the pixel block, which stays
// valid until the bitmap is deleted.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// BITMAP for every bitmap; DIBSECTION (size sizeof(DIBSECTION)) only for DIB
// sections. Returns the bytes written, 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
// The palette of the 8-bit DIB selected into the DC. Returns the entries set.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
// Reads or writes rows of a bitmap as 32-bit DIB rows (the header says
// bottom-up or top-down). Returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// Copies a rectangle of a DIB held by the program (32-bit, or 8-bit through the
// header's palette) to the DC. (xSrc, ySrc) is the lower-left corner for
// bottom-up DIBs. Returns the rows copied.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
