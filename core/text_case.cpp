/*
 * Lower-cases UTF-16 text and compares texts without case. Units of the Basic Multilingual Plane
 * go through lowerUnit's table, and code points above it go through a sorted list of supplementary
 * runs. A trailing surrogate is lowered from its whole pair and only its low ten bits are kept, so
 * lowering never changes a text's length or the position of any unit.
 */
#include "core/text_case.h"

namespace {

bool isLeading(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isTrailing(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

char32_t lowerCodePoint(char32_t c) {
    if (c < 0x10000) return lowerUnit(static_cast<char16_t>(c));
    for (std::size_t i = 0; i < supplementaryCaseRunCount; ++i) {
        const SupplementaryCaseRun& run = supplementaryCaseRuns[i];
        // The runs are sorted by first, so once c lies before a run, no later run can hold it and
        // c lowers to itself.
        if (c < run.first) break;
        if (c <= run.last) return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
    }
    return c;
}

char16_t lowerTrailingUnit(char16_t leading, char16_t trailing) {
    const char32_t c = 0x10000 + ((static_cast<char32_t>(leading) - 0xD800) << 10) + (trailing - 0xDC00);
    // Only the low ten bits of the lowered code point are kept, which relies on the leader staying
    // the same. For the pair 0xD801, 0xDC00 the code point is 0x10000 + (1 << 10) = 0x10400.
    return static_cast<char16_t>(0xDC00 + ((lowerCodePoint(c) - 0x10000) & 0x3FF));
}

void lowerInPlace(char16_t* text) {
    if (!text) return;
    for (char16_t previous = 0; *text; ++text) {
        const char16_t unit = *text;
        *text = isTrailing(unit) && isLeading(previous) ? lowerTrailingUnit(previous, unit) : lowerUnit(unit);
        // previous keeps the unlowered unit, so a trailing surrogate is lowered against its
        // original leader.
        previous = unit;
    }
}

std::size_t textLength(const char16_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

int compareIgnoringCaseN(const char16_t* a, const char16_t* b, std::size_t count) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (std::size_t i = 0; i < count; ++i) {
        char16_t x = lowerUnit(a[i]);
        char16_t y = lowerUnit(b[i]);
        // Units before i are equal, and a leading surrogate lowers to itself,
        // so both texts share the leader of a pair here.
        if (i > 0 && isLeading(a[i - 1])) {
            if (isTrailing(a[i])) x = lowerTrailingUnit(a[i - 1], a[i]);
            if (isTrailing(b[i])) y = lowerTrailingUnit(b[i - 1], b[i]);
        }
        if (x != y) return x < y ? -1 : 1;
        // Equal units of zero mean both texts ended at the same point.
        if (x == 0) return 0;
    }
    return 0;
}

int compareIgnoringCase(const char16_t* a, const char16_t* b) {
    return compareIgnoringCaseN(a, b, static_cast<std::size_t>(-1));
}
