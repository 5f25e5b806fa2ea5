// Free text and number utilities shared by every subsystem.
#pragma once

#include <cstdint>
#include <string>

// Case-insensitive comparison of the first n units (-1: the whole shorter
// text). A text shorter than n differs (1). 0 means equal.
int comparePrefix(const char16_t* a, const char16_t* b, std::int32_t n);

// First occurrence of needle in haystack ignoring case; a pointer into the
// haystack, or null.
const char16_t* findIgnoringCase(const char16_t* haystack, const char16_t* needle);

// Spaces and tabs, an optional sign, then digits up to the first other
// character. No overflow check (wraps).
std::int32_t parseDecimal(const char* text);
std::int32_t parseDecimal(const char16_t* text);

// Hex digits up to the first other character; no prefix.
std::uint64_t parseHex(const char* text);
std::uint64_t parseHex(const char16_t* text);

// Upper-case hex without leading zeros; 0 gives "0".
std::string formatHex(std::uint64_t value);
std::u16string formatHexWide(std::uint64_t value);

// Splits a command line in place into consecutive terminated arguments.
// Runs of spaces separate; a double quote switches quoted reading on and off
// and is removed. Returns the number of arguments.
int splitArguments(char16_t* line);

enum class MediaClass : std::uint8_t {
    None = 0,
    Lossless = 11,
    Lossy = 12,
    Module = 13,
};

// The media class of an extension given without its dot.
MediaClass extensionClass(const char16_t* extension);
