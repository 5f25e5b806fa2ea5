// Copies between device contexts, alpha blending, colour keys and gradients.
#pragma once

#include "platform/window_messages.h"

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0;
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};

struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

// SRCCOPY only. Memory to window goes out with XShm when it can.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
// COLORONCOLOR (and the default) pick the nearest pixel; HALFTONE filters.
int SetStretchBltMode(HDC dc, int mode);
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD rop);
// Source over target: with AC_SRC_ALPHA the source is premultiplied 32-bit and
// its alpha counts; SourceConstantAlpha scales the whole source.
BOOL AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int widthSrc,
                int heightSrc, BLENDFUNCTION blend);
// Copies every source pixel whose colour is not the key (stretching by the
// nearest pixel when the sizes differ).
BOOL TransparentBlt(HDC target, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                    int widthSrc, int heightSrc, UINT colourKey);
// Rectangles from vertex pairs; horizontal runs left to right, vertical top
// to bottom. Vertex channels are 16-bit (8-bit values shifted left by 8).
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode);
