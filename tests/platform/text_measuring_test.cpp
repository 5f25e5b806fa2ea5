// Plain text measured from cached glyph widths must come out exactly as wide
// as the full layout measures it, in every font the player uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/code_page.h"
#include "platform/device_context.h"
#include "platform/text_drawing.h"
#include "platform/text_measuring.h"


namespace {

struct FontCase {
    const char* label;
    int height;
    int weight;
    DWORD quality;
    const char16_t* face;
};

// The player's fonts: list and panel text, captions, the on-screen display.
const FontCase fonts[] = {
    {"Tahoma13", 13, FW_NORMAL, ANTIALIASED_QUALITY, u"Tahoma"},
    {"Tahoma13Heavy", 13, 800, ANTIALIASED_QUALITY, u"Tahoma"},
    {"Tahoma13Aliased", 13, FW_NORMAL, NONANTIALIASED_QUALITY, u"Tahoma"},
    {"SmallFonts11", 11, FW_NORMAL, ANTIALIASED_QUALITY, u"Small Fonts"},
    {"Arial16Bold", 16, FW_BOLD, ANTIALIASED_QUALITY, u"Arial"},
    {"Verdana24Bold", 24, FW_BOLD, ANTIALIASED_QUALITY, u"Verdana"},
    {"LucidaConsole12", 12, FW_NORMAL, ANTIALIASED_QUALITY, u"Lucida Console"},
    {"ListFont17", 17, FW_NORMAL, ANTIALIASED_QUALITY, u"Tahoma"},
};

// File names as a folder holds them, with the kerning pairs fonts adjust
// ("AV", "To", "Ya", "r.", "L'"), accents, Cyrillic and Greek, and names
// that change script ("Кино.mp3": Pango shapes each script on its own).
const char16_t* const names[] = {
    u"AVATAR - Tower of Voices (Live).flac",
    u"Fly - Soft Float.flac",
    u"Кино - Кукушка.flac",
    u"Yesterday's Wave, Part 2.mp3",
    u"P.J. Harvey - To Bring You My Love.ogg",
    u"L'Hymne à l'amour - Édith Piaf.mp3",
    u"Fly Away — WAVY, 1997.wav",
    u"Latin and Кириллица - Live.mp3",
    u"Кино - Группа крови (1988).mp3",
    u"Ελληνικά τραγούδια - Λάβα.ogg",
    u"«Ты» – ёлка, Ђорђе, Їжак.ogg",
    u"Straße ÆØÅ œuvre ç ñ ß.mp3",
    u"Việt Nam quê hương tôi.mp3",
    u"0123456789 [01:02:03] {x} ~ # $ % ^ & * + = | \\ / ? !",
    u"T",
    u" ",
    u"  two  spaces  ",
    u"r.",
    u"F,",
    u"Tj Ty Yo Wa Av",
};

// Texts that need shaping, or brackets paired across a change of script:
// they must take the layout and still match it.
const char16_t* const shapedNames[] = {
    u"Cafe\u0301 combining.mp3", u"שלום עולם.mp3",        u"مرحبا.mp3",
    u"周杰伦 - 七里香.flac",     u"(Кино mp3)",           u"tab\there",
    u"soft\u00ADhyphen",         u"emoji \U0001F3B5.mp3", u"\u2122 mark",
};

class TextMeasuring : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        const FontCase& c = GetParam();
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontW(c.height, 0, 0, 0, c.weight, 0, 0, 0, RUSSIAN_CHARSET, OUT_TT_PRECIS, 0, c.quality,
                           0, c.face);
        SelectObject(dc, font);
    }
    void TearDown() override {
        SelectObject(dc, nullptr);
        DeleteObject(font);
        DeleteDC(dc);
    }

    // The full layout's width of one line.
    int layoutWidth(const std::u16string& text) {
        RECT box{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return box.right - box.left;
    }
    int extent(const std::u16string& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

    HDC dc = nullptr;
    HFONT font = nullptr;
};

TEST_P(TextMeasuring, PlainNamesTakeTheFastPathAndMatchTheLayout) {
    for (const char16_t* name : names) {
        const std::u16string text = name;
        const int expected = layoutWidth(text);
        EXPECT_EQ(plainTextWidth(dc, text.c_str(), static_cast<int>(text.size())), expected)
            << utf16ToUtf8(text);
        EXPECT_EQ(extent(text), expected);
    }
}

TEST_P(TextMeasuring, RandomTextsOfPairingCharactersMatchTheLayout) {
    // Characters that kern, join into ligatures or sit next to accents, in
    // random runs; every pair a font adjusts shows up many times.
    const std::u16string latin = u"AVTWYLPFKRfijlrtvwyeoa.,;:'\"-–—()[]/0123456789 ÉéçßÆœÅåÿŸ";
    const std::u16string cyrillic = u"АВГДТУЬЪЛЯавгдтуьъляёЁ.,-() 0123456789«»";
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t limit) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % limit;
    };
    int fast = 0;
    for (int i = 0; i < 400; ++i) {
        const std::u16string& pool = i % 4 == 3 ? cyrillic : latin;
        std::u16string text;
        const std::uint32_t length = 1 + next(40);
        for (std::uint32_t k = 0; k < length; ++k)
            text.push_back(pool[next(static_cast<std::uint32_t>(pool.size()))]);
        const int expected = layoutWidth(text);
        const int plain = plainTextWidth(dc, text.c_str(), static_cast<int>(text.size()));
        if (plain >= 0) {
            ++fast;
            EXPECT_EQ(plain, expected) << utf16ToUtf8(text) << " #" << i;
        }
        EXPECT_EQ(extent(text), expected);
    }
    // A few ligature pairs may send texts to the layout, but not most.
    EXPECT_GT(fast, 300);
}

TEST_P(TextMeasuring, TextThatNeedsShapingGoesToTheLayout) {
    for (const char16_t* name : shapedNames) {
        const std::u16string text = name;
        EXPECT_EQ(plainTextWidth(dc, text.c_str(), static_cast<int>(text.size())), -1) << utf16ToUtf8(text);
        EXPECT_EQ(extent(text), layoutWidth(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextMeasuring, ::testing::ValuesIn(fonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return info.param.label; });

TEST(TextMeasuringFonts, SymbolFontsAreNeverMeasuredAsText) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT marlett = CreateFontW(12, 0, 0, 0, 0, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, u"Marlett");
    SelectObject(dc, marlett);
    EXPECT_EQ(plainTextWidth(dc, u"r", 1), -1);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"rr", 2, &size));
    EXPECT_GT(size.cx, 0);
    SelectObject(dc, nullptr);
    DeleteObject(marlett);
    DeleteDC(dc);
}

// A font's ascent, descent and average width are read from its first face;
// they must be the figures the library's own, far dearer, metrics give for
// the families the faces map to, hinted or not, at the sizes fonts are made.
TEST(TextMeasuringFonts, FirstFaceMetricsAreTheLibrarysOwn) {
    const char* const families[] = {"DejaVu Sans,WenQuanYi Micro Hei", "Liberation Sans,WenQuanYi Micro Hei",
                                    "DejaVu Sans Mono,WenQuanYi Micro Hei", "No Such Face,DejaVu Sans"};
    int compared = 0;
    for (bool antialias : {true, false}) {
        for (const char* family : families) {
            for (int weight : {FW_NORMAL, FW_BOLD}) {
                for (double size = 6.0; size < 40.0; size += 1.37) {
                    text::FaceFigures quick;
                    text::FaceFigures library;
                    ASSERT_TRUE(text::measureFaceBothWays(family, weight, size > 20, size, antialias, quick, library));
                    const std::string label = std::string(family) + " " + std::to_string(size) +
                                              (antialias ? " antialiased" : " aliased");
                    EXPECT_EQ(quick.ascent, library.ascent) << label;
                    EXPECT_EQ(quick.descent, library.descent) << label;
                    EXPECT_EQ(quick.average, library.average) << label;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 300);
}

}  // namespace
