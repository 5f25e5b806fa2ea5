// Fonts and text, laid out with Pango.
//
// Faces are mapped to the fonts a Linux desktop has: Tahoma and Verdana to
// DejaVu Sans, Arial to Liberation Sans, Lucida Console to DejaVu Sans Mono,
// Small Fonts to a smaller DejaVu Sans; Chinese characters fall back through
// fontconfig (WenQuanYi Micro Hei). The symbol fonts Marlett and Webdings are
// drawn as vector shapes for the glyphs the program uses (window buttons,
// arrows, check marks, transport symbols).
//
// A positive height is the cell height (tmHeight = ascent + descent), a
// negative one the character height, as with CreateFontW.
#pragma once

#include "platform/window_messages.h"

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SYMBOL_CHARSET = 2;
constexpr DWORD RUSSIAN_CHARSET = 204;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_TT_PRECIS = 4;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD CLEARTYPE_QUALITY = 5;
constexpr DWORD DEFAULT_PITCH = 0;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char16_t* face);

UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Draws `count` units at (x, y) placed by the text alignment, in the text
// colour; ETO_CLIPPED keeps it inside rect, ETO_OPAQUE (or the OPAQUE
// background mode) fills behind it with the background colour.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx);
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count);
// Width of the text and the font's cell height.
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Text in a rectangle: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single
// line), DT_WORDBREAK, DT_CALCRECT (measures into rect, draws nothing),
// DT_END_ELLIPSIS. count -1 takes the whole text. Returns the text height.
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);

// Whether the DC's font (with its fallbacks) has a glyph for every character:
// a missing one would be drawn as a placeholder box.
bool fontCoversText(HDC dc, const char16_t* text, int count);

// Starts reading the font configuration on a thread of its own, so that it
// overlaps the start-up work before the first text; the first font waits for
// it. Call once, early, before any text is measured or drawn.
void loadFontConfigurationAhead();
