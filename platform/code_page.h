// Conversions between UTF-16 text and 8-bit code pages.
//
// CP_UTF8 (65001) is UTF-8; CP_ACP (0), the system ANSI code page, is UTF-8
// here; 1200 and 1201 are UTF-16 little- and big-endian; any other number n is
// the iconv character set "CP<n>" (936, 1251, 1252, ...).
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
// a bad byte becomes U+FFFD, a character the code page lacks becomes '?'.
int MultiByteToWideChar(UINT codePage, const char* source, int sourceBytes, char16_t* target, int targetUnits);
int WideCharToMultiByte(UINT codePage, const char16_t* source, int sourceUnits, char* target, int targetBytes);

// Whole-string forms for the program's own use. Unknown code pages give "".
bool decodeCodePage(UINT codePage, std::string_view source, std::u16string& out);
bool encodeCodePage(UINT codePage, std::u16string_view source, std::string& out);

std::u16string utf8ToUtf16(std::string_view source);
std::string utf16ToUtf8(std::u16string_view source);
