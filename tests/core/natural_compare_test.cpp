/*
 * Checks naturalCompare on single pairs and in a sort. Runs of digits compare by value and letters
 * ignore case, Cyrillic included. The sign of the result flips when the arguments are swapped. A
 * null string orders before an empty one.
 */
#include "core/natural_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NaturalCompare, OrdersLikeAPerson) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    // "1" before "01" shows that leading zeros only break a tie between equal values. "01a" before
    // "1b" shows that the later letters decide first. The 20- and 21-digit runs, too long for 64
    // bits, still order by value.
    for (const auto& c : std::vector<Case>{
             {u"Track2", u"Track10", -1},
             {u"track10", u"Track9", 1},
             {u"ABC", u"abc", 0},
             {u"a", u"ab", -1},
             {u"file1.mp3", u"file1.flac", 1},
             {u"1", u"01", -1},
             {u"01a", u"1b", -1},
             {u"99999999999999999999", u"100000000000000000000", -1},
             {u"Песня 2", u"песня 10", -1},
             {u"", u"", 0},
             {nullptr, u"", -1},
         }) {
        EXPECT_EQ(naturalCompare(c.a, c.b), c.expected);
        // Null appears only as the first argument, so its reverse is not checked.
        if (c.a && c.b) {
            EXPECT_EQ(naturalCompare(c.b, c.a), -c.expected);
        }
    }
}

TEST(NaturalCompare, SortsAListing) {
    std::vector<std::u16string> names{u"Track10.mp3", u"track1.mp3", u"Track9.mp3", u"Intro.mp3", u"track2.mp3"};
    std::sort(names.begin(), names.end(),
              [](const auto& x, const auto& y) { return naturalCompare(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Intro.mp3", u"track1.mp3", u"track2.mp3", u"Track9.mp3",
                                                  u"Track10.mp3"}));
}

}  // namespace
