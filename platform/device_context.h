// Device contexts: where the drawing routines draw.
//
// A memory DC draws into the bitmap selected into it (a 32-bit Cairo image
// surface); a window DC draws onto the window itself (GetDC: the client area,
// GetDCEx with DCX_WINDOW: the whole window, frame included). Copies from a
// memory DC to a window DC go to the X server with XShm when it is available.
// Colours are COLORREF (0x00BBGGRR); memory bitmaps hold opaque pixels unless
// a routine says otherwise. GUI thread only.
#pragma once

#include "platform/window_messages.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

HDC GetDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
// A memory DC with a 1 x 1 stock bitmap selected; the reference DC may be null.
HDC CreateCompatibleDC(HDC reference);
// Deselects everything (an object deleted while selected goes now) and frees the DC.
BOOL DeleteDC(HDC dc);

// Bitmaps and fonts select into a DC; the previous object of the kind is
// returned. Brushes are passed to FillRect directly.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a bitmap, font, brush or icon. An object still selected into a DC is
// deleted when it is deselected or the DC goes (Windows would refuse and leak).
BOOL DeleteObject(HGDIOBJ object);

// Drawing offset: logical (0, 0) lands on device point (x, y).
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
// Kept for the program's start-up calls; every DC draws the same way.
int SetGraphicsMode(HDC dc, int mode);

HBRUSH CreateSolidBrush(COLORREF colour);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// The window DC's paint session; rcPaint is the invalid client rectangle.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
