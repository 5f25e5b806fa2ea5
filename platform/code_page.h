// Conversions between UTF-16 text and 8-bit code pages.
//
// CP_UTF8 (65001) is UTF-8; CP_ACP (0), the system ANSI code page, is the
// system's own text: UTF-8, read losslessly as pathToUtf16 below does; 1200
// and 1201 are UTF-16 little- and big-endian. 20866 KOI8-R, 21866 KOI8-U,
// 28591-28605 ISO-8859-1...15, 54936 GB18030, 10000 Mac Roman, 51932 EUC-JP
// and 65000 UTF-7 go to iconv by those names; any other number n is iconv's
// "CP<n>" (936, 1251, 1252, ...).
//
// Two UTF-8 conversions exist side by side, for two different jobs; keep them
// apart:
//
// - Text whose bytes are UTF-8 by contract: the files the player writes and
//   reads (Settings.ini, PlayList.dcp, Scrobbler.dcp), UTF-8 tags and cue
//   sheets, text for drawing and the clipboard. utf8ToUtf16 / utf16ToUtf8, and
//   CP_UTF8. A malformed byte reads as U+FFFD, and a lone surrogate is written
//   as U+FFFD, so what is written is always valid UTF-8.
//
// - Text the system hands over as bytes (file names from a folder listing,
//   program arguments, the environment, the current folder, mount points, the
//   executable's path) and every path handed back to the system (open, stat,
//   opendir, the decoder's file name, the arguments of a started program).
//   pathToUtf16 / utf16ToPath, and CP_ACP. On Linux a name is any bytes, so
//   the conversion is lossless: valid UTF-8 reads as usual, and each byte
//   0x80-0xFF that is not part of valid UTF-8 becomes the lone surrogate
//   U+DC80-U+DCFF and turns back into the same byte. utf16ToPath(pathToUtf16(b))
//   == b for any b without a zero byte.
//
// A path kept in a UTF-8 file therefore goes through utf16ToPath when written
// and pathToUtf16 when read, so that such names survive the file.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF16LE = 1200;
constexpr UINT CP_UTF16BE = 1201;
constexpr UINT CP_UTF8 = 65001;

// Both behave like their Windows namesakes: a source length of -1 converts up
// to and including the terminator; a destination size of 0 asks for the size
// needed. They return the units (bytes) produced, or 0 on failure: unknown code
// page, or a destination that is too small. Malformed input is not a failure:
// a bad byte becomes U+FFFD (kept as an escape in CP_ACP), a character the code
// page lacks becomes '?'.
int MultiByteToWideChar(UINT codePage, const char* source, int sourceBytes, char16_t* target, int targetUnits);
int WideCharToMultiByte(UINT codePage, const char16_t* source, int sourceUnits, char* target, int targetBytes);

// Whole-string forms for the program's own use. Unknown code pages give ""
// and false.
bool decodeCodePage(UINT codePage, std::string_view source, std::u16string& out);
bool encodeCodePage(UINT codePage, std::u16string_view source, std::string& out);

// File contents and other text that is UTF-8 by contract (see above).
std::u16string utf8ToUtf16(std::string_view source);
std::string utf16ToUtf8(std::u16string_view source);

// System names and paths, lossless (see above).
std::u16string pathToUtf16(std::string_view source);
std::string utf16ToPath(std::u16string_view source);

// True when the bytes are valid UTF-8. 8-bit text from outside that is read as
// ANSI (internet stream titles) is UTF-8 when this holds, otherwise it is in
// the globalCP code page, so that both current and legacy senders read right.
bool isValidUtf8(std::string_view source);
