// The program's own images: PNG files and the PNG resources embedded in the
// program (resources/), loaded as 32-bit top-down DIB sections.
#pragma once

#include <cstddef>
#include <string>

#include "platform/window_messages.h"

// Premultiplied pixels, ready for AlphaBlend with AC_SRC_ALPHA. Null when the
// file is missing or not a PNG.
HBITMAP loadPremultipliedPng(const std::string& path);
HBITMAP loadPremultipliedPng(const void* data, std::size_t size);

// LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION):
// the embedded resource, else "<program directory>resources/<id>.png".
// As on Windows the alpha is straight (not premultiplied): the program
// premultiplies strips itself before blending.
HANDLE LoadImageW(HINSTANCE module, const char16_t* name, UINT type, int width, int height, UINT flags);

// Icons: premultiplied 32-bit images drawn with DrawIconEx.
constexpr UINT DI_NORMAL = 0x0003;
// IDI_WINLOGO and IDI_APPLICATION give a built-in window icon; other ids the
// embedded icon resource (its 16-pixel variant, or the nearest).
HICON LoadIconW(HINSTANCE module, const char16_t* name);
// An icon from a premultiplied 32-bit bitmap (the bitmap stays the caller's).
HICON createIconFromBitmap(HBITMAP bitmap);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH background, UINT flags);
BOOL DestroyIcon(HICON icon);
