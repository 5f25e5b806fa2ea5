#include "core/text_case.h"

char16_t lowerUnit(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // Latin-1 capitals, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // Latin Extended-A pairs capital/small, with the odd stretches where the
    // capital sits on the odd code point.
    if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c | 1) == c ? c : static_cast<char16_t>(c + 1);
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c >= 0x14A && c <= 0x177) return (c & 1) ? c : static_cast<char16_t>(c + 1);
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    // Greek.
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 63);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    // Cyrillic.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    // Full-width Latin capitals.
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
    return c;
}

void lowerInPlace(char16_t* text) {
    if (!text) return;
    for (; *text; ++text) *text = lowerUnit(*text);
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
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

int compareIgnoringCase(const char16_t* a, const char16_t* b) {
    return compareIgnoringCaseN(a, b, static_cast<std::size_t>(-1));
}
