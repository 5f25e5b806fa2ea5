// Case-insensitive comparison and lower-casing of UTF-16 text with Unicode's
// complete simple (one character to one character) lower-case mapping.
//
// The mapping is a generated table (core/text_case_table.cpp, made by
// scripts/generate_case_table from Unicode's data); a lookup is two loads, as
// the list grid lowers every unit of 100,000 names when it sorts. A character
// above the Basic Multilingual Plane lowers to one with the same leading
// surrogate, so the trailing unit of a pair is lowered knowing its leader.
#pragma once

#include <cstddef>
#include <cstdint>

extern const std::uint8_t caseBlockOf[0x10000 / 64];
extern const std::uint16_t caseBlockDeltas[][64];
struct SupplementaryCaseRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
};
extern const SupplementaryCaseRun supplementaryCaseRuns[];
extern const std::size_t supplementaryCaseRunCount;

// One unit of the Basic Multilingual Plane; surrogates are returned as they are.
inline char16_t lowerUnit(char16_t unit) {
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    return static_cast<char16_t>(unit + caseBlockDeltas[caseBlockOf[unit >> 6]][unit & 63]);
}

// Any code point.
char32_t lowerCodePoint(char32_t c);

// The trailing unit of the pair (leading, trailing), lowered.
char16_t lowerTrailingUnit(char16_t leading, char16_t trailing);

// Lower-cases a terminated text in place.
void lowerInPlace(char16_t* text);

// -1, 0 or 1 like the system's case-insensitive comparison. A null text sorts
// before any other text; two nulls are equal.
int compareIgnoringCase(const char16_t* a, const char16_t* b);

// The same over at most `count` units of each text.
int compareIgnoringCaseN(const char16_t* a, const char16_t* b, std::size_t count);

std::size_t textLength(const char16_t* text);
