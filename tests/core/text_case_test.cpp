// Lower-casing and case-insensitive comparison with Unicode's simple mapping,
// across scripts and above the Basic Multilingual Plane.
#include "core/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCase, EveryScriptLowersByUnicodesSimpleMapping) {
    struct Case {
        char32_t upper, lower;
    } cases[] = {
        {U'A', U'a'},           {0xC9, 0xE9},           {0x178, 0xFF},          // Latin, Ÿ
        {0x1EA0, 0x1EA1},       {0x1EBE, 0x1EBF},       {0x1EF8, 0x1EF9},       // Vietnamese Ạ Ế Ỹ
        {0x1CD, 0x1CE},         {0x191, 0x192},         {0x1C4, 0x1C6},         // Latin Extended-B Ǎ Ƒ Ǆ
        {0x186, 0x254},         {0x23A, 0x2C65},        {0x130, U'i'},          // Ɔ Ⱥ İ
        {0x531, 0x561},         {0x556, 0x586},                                 // Armenian Ա Ֆ
        {0x4C0, 0x4CF},         {0x4C1, 0x4C2},         {0x4CD, 0x4CE},         // Cyrillic Ӏ Ӂ Ӎ
        {0x410, 0x430},         {0x401, 0x451},         {0x524, 0x525},
        {0x3AA, 0x3CA},         {0x3CF, 0x3D7},         {0x1F08, 0x1F00},       // Greek
        {0x10A0, 0x2D00},       {0x1C90, 0x10D0},       {0x13A0, 0xAB70},       // Georgian, Cherokee
        {0x2C00, 0x2C30},       {0xA640, 0xA641},       {0xA7AE, 0x26A},        // Glagolitic, Ꙁ, Ɪ
        {0x2126, 0x3C9},        {0x212A, U'k'},         {0x24B6, 0x24D0},       // Ω K Ⓐ
        {0xFF21, 0xFF41},                                                       // full-width Ａ
        {0x10400, 0x10428},     {0x104B0, 0x104D8},     {0x1E900, 0x1E922},     // Deseret, Osage, Adlam
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned>(c.upper));
        EXPECT_EQ(lowerCodePoint(c.upper), c.lower);
        EXPECT_EQ(lowerCodePoint(c.lower), c.lower);
        if (c.upper < 0x10000) {
            EXPECT_EQ(lowerUnit(static_cast<char16_t>(c.upper)), c.lower);
        }
    }
    // No lower-case form, or no case at all.
    for (char32_t same : {U'1', U'_', char32_t{0xD7}, char32_t{0xDF}, char32_t{0x131}, char32_t{0x4E2D},
                          char32_t{0xD801}, char32_t{0xDCE9}, char32_t{0x1F600}}) {
        EXPECT_EQ(lowerCodePoint(same), same) << std::hex << static_cast<unsigned>(same);
    }
}

TEST(TextCase, ComparisonAndLoweringTakePairsAsOneCharacter) {
    std::u16string text = u"ẠĂN Ǆ Ա \U00010400\U0001E900 Ÿ";
    lowerInPlace(text.data());
    EXPECT_EQ(text, u"ạăn ǆ ա \U00010428\U0001E922 ÿ");

    struct Case {
        std::u16string a, b;
        int result;
    } cases[] = {
        {u"Ánh Sáng Ở ĐÂY", u"ánh sáng ở đây", 0},
        {u"ՀԱՅ", u"հայ", 0},
        {u"Ǉubav", u"ǉUBAV", 0},
        {u"\U00010400x", u"\U00010428X", 0},
        {u"\U00010400", u"\U00010401", -1},   // the trailing units differ once lowered
        {u"a", u"B", -1},
        {u"b", u"A", 1},
        {u"abc", u"ABCD", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareIgnoringCase(c.a.c_str(), c.b.c_str()), c.result);
        EXPECT_EQ(compareIgnoringCase(c.b.c_str(), c.a.c_str()), -c.result);
    }
}

}  // namespace
