// Code pages: the lossless conversion of system names, the strict one of file
// contents, and the iconv names of code page numbers.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CodePage, SystemNamesSurviveTheRoundTripWhateverTheirBytes) {
    struct Case {
        std::string bytes;
        std::u16string wide;
        bool valid = false;
    } cases[] = {
        {"plain/name.mp3", u"plain/name.mp3", true},
        {"Caf\xC3\xA9", u"Caf\u00E9", true},                             // valid UTF-8 reads as usual
        {"Caf\xE9", u"Caf\xDCE9"},                                        // Latin-1
        {"\xFF\xFE/\xE9t\xE9", u"\xDCFF\xDCFE/\xDCE9t\xDCE9"},
        {"\xC3", u"\xDCC3"},                                               // cut at the end
        {"\xE2\x82x", u"\xDCE2\xDC82x"},                                   // cut in the middle
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                                     // overlong
        {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},                           // an encoded surrogate
        {"\xF0\x9F\x8E\xB5\x80", std::u16string(u"\U0001F3B5") + u"\xDC80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(pathToUtf16(c.bytes), c.wide);
        EXPECT_EQ(utf16ToPath(c.wide), c.bytes);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        // CP_ACP is the system's text and converts the same way.
        std::u16string wide;
        std::string bytes;
        EXPECT_TRUE(decodeCodePage(CP_ACP, c.bytes, wide));
        EXPECT_TRUE(encodeCodePage(CP_ACP, wide, bytes));
        EXPECT_EQ(bytes, c.bytes);
    }
    // Every byte value on its own.
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf16ToPath(pathToUtf16(all)), all);
}

TEST(CodePage, FileContentsStayValidUtf8) {
    // The content conversion never writes a lone surrogate's bytes back: what
    // lands in a settings or play list file is always valid UTF-8.
    EXPECT_EQ(utf8ToUtf16("Caf\xE9"), u"Caf\uFFFD");
    EXPECT_EQ(utf16ToUtf8(u"Caf\xDCE9"), "Caf\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    std::u16string wide;
    ASSERT_TRUE(decodeCodePage(CP_UTF8, "\xFF", wide));
    EXPECT_EQ(wide, u"\uFFFD");
    // Surrogates that are not escapes are not bytes of a name either.
    EXPECT_EQ(utf16ToPath(u"a\xDC7F\xD800"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePage, NumbersIconvKnowsByOtherNamesConvert) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {20866, "\xC1", u"\u0430"},      // KOI8-R а
        {21866, "\xA4", u"\u0454"},      // KOI8-U є
        {28591, "\xE9", u"\u00E9"},      // ISO-8859-1
        {28592, "\xB1", u"\u0105"},      // ISO-8859-2 ą
        {28595, "\xD0", u"\u0430"},      // ISO-8859-5 а
        {28597, "\xE1", u"\u03B1"},      // ISO-8859-7 α
        {28599, "\xFD", u"\u0131"},      // ISO-8859-9 ı
        {28603, "\xE0", u"\u0105"},      // ISO-8859-13 ą
        {28605, "\xA4", u"\u20AC"},      // ISO-8859-15 €
        {54936, "\x81\x30\x81\x30", u"\u0080"},
        {10000, "\x8E", u"\u00E9"},      // Mac Roman é
        {51932, "\xA4\xA2", u"\u3042"},  // EUC-JP あ
        {65000, "+BDAEMQ-", u"\u0430\u0431"},
        {1251, "\xE0", u"\u0430"},
        {936, "\xC4\xE3", u"\u4F60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::u16string wide;
        EXPECT_TRUE(decodeCodePage(c.codePage, c.bytes, wide));
        EXPECT_EQ(wide, c.wide);
        std::string bytes;
        EXPECT_TRUE(encodeCodePage(c.codePage, c.wide, bytes));
        EXPECT_EQ(bytes, c.bytes);
    }
    std::u16string wide;
    EXPECT_FALSE(decodeCodePage(28602, "x", wide));  // there is no ISO-8859-12
    EXPECT_FALSE(decodeCodePage(12345, "x", wide));
}

}  // namespace
