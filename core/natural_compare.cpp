/*
 * Orders texts so that runs of digits compare by numeric value and other units compare ignoring
 * case, putting "file9" before "file10".
 */
#include "core/natural_compare.h"

#include "core/text_case.h"

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

int naturalCompare(const char16_t* a, const char16_t* b) {
    // A null text sorts before any non-null one, and two nulls are equal.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // Remembers the first difference in leading zeros, used only when the
    // texts are otherwise equal ("01" after "1").
    int zerosTie = 0;
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            const char16_t* startA = a;
            const char16_t* startB = b;
            while (*a == u'0') ++a;
            while (*b == u'0') ++b;
            const char16_t* digitsA = a;
            const char16_t* digitsB = b;
            while (isDigit(*a)) ++a;
            while (isDigit(*b)) ++b;
            auto lengthA = a - digitsA;
            auto lengthB = b - digitsB;
            // Leading zeros were skipped, so the longer digit run is the bigger number: 9 sorts
            // before 10.
            if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
            for (auto i = 0; i < lengthA; ++i) {
                if (digitsA[i] != digitsB[i]) return digitsA[i] < digitsB[i] ? -1 : 1;
            }
            auto zerosA = digitsA - startA;
            auto zerosB = digitsB - startB;
            // Only the first run whose zero counts differ sets the tie: "a01b002" against "a1b02"
            // is decided by the 01 and returns 1.
            if (!zerosTie && zerosA != zerosB) zerosTie = zerosA < zerosB ? -1 : 1;
            continue;
        }
        char16_t x = lowerUnit(*a);
        char16_t y = lowerUnit(*b);
        if (x != y) return x < y ? -1 : 1;
        ++a;
        ++b;
    }
    // A text that is a prefix of the other sorts first.
    if (*a || *b) return *a ? 1 : -1;
    return zerosTie;
}
