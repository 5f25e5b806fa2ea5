// Case-insensitive comparison and lower-casing of UTF-16 text with the simple
// (one unit to one unit) case mapping: ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters.
#pragma once

#include <cstddef>

char16_t lowerUnit(char16_t unit);

// Lower-cases a terminated text in place.
void lowerInPlace(char16_t* text);

// -1, 0 or 1 like the system's case-insensitive comparison. A null text sorts
// before any other text; two nulls are equal.
int compareIgnoringCase(const char16_t* a, const char16_t* b);

// The same over at most `count` units of each text.
int compareIgnoringCaseN(const char16_t* a, const char16_t* b, std::size_t count);

std::size_t textLength(const char16_t* text);
