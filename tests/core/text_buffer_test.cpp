/*
 * Checks TextBuffer, a UTF-16 string held as a text pointer and a capacity counted in units
 * including the terminator. The tests cover exact growth, reserve, and assigning or appending from
 * null, empty or the buffer's own text. A failed allocation is reported once by a message box and
 * keeps the old text. Also covered are code-page conversions, path helpers, split into
 * NUL-separated pieces, trimming, cutting, comparisons and moves.
 */
#include "core/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/heap.h"
#include "platform/code_page.h"
#include "tests/support/test_support.h"

namespace {

std::u16string pieces(const TextBuffer& buffer, int count) {
    // Joins packed pieces with '|' so a split reads at a glance.
    std::u16string joined;
    const char16_t* p = buffer.text;
    for (int i = 0; i < count; ++i) {
        if (i) joined += u'|';
        joined += p;
        // Steps past the piece and its NUL to reach the next one; count must not exceed the number
        // of pieces split produced.
        p += std::char_traits<char16_t>::length(p) + 1;
    }
    return joined;
}

TEST(TextBuffer, ZeroFilledBufferIsEmptyAndGrowsExactly) {
    TextBuffer buffer;
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.charAt(0), 0);
    buffer.append(u"abc");
    // Capacity counts the terminator: "abc" needs 4, and one more unit grows it to exactly 5.
    EXPECT_EQ(buffer.capacity, 4);
    EXPECT_EQ(buffer.view(), u"abc");
    buffer.appendChar(u'd');
    EXPECT_EQ(buffer.capacity, 5);
    EXPECT_EQ(buffer.charAt(3), u'd');
    EXPECT_EQ(buffer.charAt(4), 0);
}

TEST(TextBuffer, ReserveNeverShrinksAndIgnoresNonPositive) {
    TextBuffer buffer;
    buffer.reserve(0);
    buffer.reserve(-5);
    EXPECT_EQ(buffer.text, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    buffer.reserve(10);
    EXPECT_EQ(buffer.capacity, 10);
    // A reserve from nothing gives a terminated empty text.
    EXPECT_EQ(buffer.text[0], 0);
    buffer.reserve(3);
    EXPECT_EQ(buffer.capacity, 10);
}

TEST(TextBuffer, AssignPrefixAndNullSources) {
    TextBuffer buffer;
    buffer.assignPrefix(u"abcdef", 3);
    EXPECT_EQ(buffer.view(), u"abc");
    EXPECT_EQ(buffer.capacity, 5);
    // A count beyond the source stops at its terminator, and -1 takes the whole source.
    buffer.assignPrefix(u"xy", 10);
    EXPECT_EQ(buffer.view(), u"xy");
    buffer.assignPrefix(u"whole", -1);
    EXPECT_EQ(buffer.view(), u"whole");
    // Null and empty sources leave the text as it was.
    buffer.assign(static_cast<const char16_t*>(nullptr));
    buffer.append(static_cast<const char16_t*>(nullptr));
    buffer.append(u"");
    EXPECT_EQ(buffer.view(), u"whole");
    // An empty view with no data pointer (an empty buffer's view) empties the text.
    buffer.assign(std::u16string_view());
    EXPECT_EQ(buffer.view(), u"");
}

TEST(TextBuffer, AssignFromItselfIsSafe) {
    TextBuffer buffer(u"hello world");
    // The source points into the buffer itself, and the result shows that it is still read
    // correctly.
    buffer.assign(buffer.text + 6);
    EXPECT_EQ(buffer.view(), u"world");
    buffer.append(buffer.text);
    EXPECT_EQ(buffer.view(), u"worldworld");
}

TEST(TextBuffer, FailedReserveKeepsOldTextAndReportsOnce) {
    test::MessageBoxRecorder boxes;
    TextBuffer buffer(u"keep");
    // heapFailNext(1) makes the next allocation fail. The append keeps "keep" and capacity 5, and
    // one system-modal box with no owner reports the failure.
    heapFailNext(1);
    buffer.append(u" this longer tail");
    EXPECT_EQ(buffer.view(), u"keep");
    EXPECT_EQ(buffer.capacity, 5);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Not enough memory");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Information");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_SYSTEMMODAL | MB_ICONINFORMATION);
    EXPECT_EQ(boxes.boxes()[0].owner, 0u);
}

TEST(TextBuffer, BrokenInvariantReportsLenGreaterThanAllocated) {
    test::MessageBoxRecorder boxes;
    TextBuffer buffer(u"abc");
    buffer.capacity = 3;  // as if someone wrote past the reserved size
    EXPECT_EQ(buffer.length(), 3);
    // length() notices that the capacity does not exceed the length. It reports "len > allocated"
    // once and still returns the real length of 3.
    EXPECT_EQ(boxes.countWithText(u"len > allocated"), 1);
    // Puts back a consistent capacity before the buffer is destroyed.
    buffer.capacity = 4;
}

TEST(TextBuffer, NarrowConversionsRoundTrip) {
    TextBuffer buffer;
    buffer.assignNarrow("Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD", -1, CP_UTF8);
    EXPECT_EQ(buffer.view(), u"Grüß 中");
    EXPECT_STREQ(buffer.toNarrow(CP_UTF8), "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD");
    // Windows-1251 and GBK through the converter.
    buffer.assignNarrow("\xCF\xF0\xE8\xE2\xE5\xF2", -1, 1251);
    EXPECT_EQ(buffer.view(), u"Привет");
    EXPECT_STREQ(buffer.toNarrow(1251), "\xCF\xF0\xE8\xE2\xE5\xF2");
    buffer.assignNarrow("\xD6\xD0\xCE\xC4", -1, 936);
    EXPECT_EQ(buffer.view(), u"中文");
    // Byte count limits the source; UTF-16 code pages.
    buffer.assignNarrow("abcdef", 2, CP_UTF8);
    EXPECT_EQ(buffer.view(), u"ab");
    // For the UTF-16 code pages, 4 bytes are two units in either byte order.
    buffer.assignNarrow("a\0b\0", 4, CP_UTF16LE);
    EXPECT_EQ(buffer.view(), u"ab");
    buffer.assignNarrow("\0a\0b", 4, CP_UTF16BE);
    EXPECT_EQ(buffer.view(), u"ab");
    // appendAnsi decodes these bytes as UTF-8 here, adding " é".
    buffer.appendAnsi(" \xC3\xA9");
    EXPECT_EQ(buffer.view(), u"ab é");
}

TEST(TextBuffer, MalformedNarrowTextNeverReadsPastItsBytes) {
    TextBuffer buffer;
    const char truncated[] = {'o', 'k', '\xE4', '\xB8'};
    // A 3-byte UTF-8 sequence cut after 2 bytes gives one U+FFFD for each stray byte, and nothing
    // past the 4 bytes is read.
    buffer.assignNarrow(truncated, 4, CP_UTF8);
    EXPECT_EQ(buffer.view(), u"ok\uFFFD\uFFFD");
    // An unknown code page gives empty text.
    buffer.assignNarrow("\xFF\xFE", -1, 999999);  // unknown code page
    EXPECT_EQ(buffer.view(), u"");
}

TEST(TextBuffer, PathJoining) {
    TextBuffer path;
    // joinPath adds a '/' only when the folder lacks one and adds none for an empty folder. A
    // third argument becomes the extension after a dot. A null folder leaves the old text.
    path.joinPath(u"/music", u"a.mp3");
    EXPECT_EQ(path.view(), u"/music/a.mp3");
    path.joinPath(u"/music/", u"a.mp3");
    EXPECT_EQ(path.view(), u"/music/a.mp3");
    path.joinPath(u"", u"a.mp3");
    EXPECT_EQ(path.view(), u"a.mp3");
    path.joinPath(u"/m", u"b", u"flac");
    EXPECT_EQ(path.view(), u"/m/b.flac");
    path.joinPath(nullptr, u"x");
    EXPECT_EQ(path.view(), u"/m/b.flac");
    // A second call adds no second '/'.
    path.ensureTrailingSeparator();
    EXPECT_EQ(path.view(), u"/m/b.flac/");
    path.ensureTrailingSeparator();
    EXPECT_EQ(path.view(), u"/m/b.flac/");
}

TEST(TextBuffer, TrimCutAndSwap) {
    TextBuffer path(u"/a/b///");
    // Every trailing slash goes, even when nothing is left.
    path.trimTrailing(u'/');
    EXPECT_EQ(path.view(), u"/a/b");
    TextBuffer only(u"///");
    only.trimTrailing(u'/');
    EXPECT_EQ(only.view(), u"");

    TextBuffer name(u"song.mp3");
    // cutAt(4) ends the text at index 4 and returns what follows, without the unit at that index.
    // Once the length is 4, or for a negative index, it returns null.
    char16_t* extension = name.cutAt(4);
    EXPECT_EQ(name.view(), u"song");
    EXPECT_EQ(std::u16string(extension), u"mp3");
    EXPECT_EQ(name.cutAt(4), nullptr);
    EXPECT_EQ(name.cutAt(-1), nullptr);

    // Units 0x4100 and 0x4200 become 'A' and 'B' once their bytes are swapped.
    TextBuffer swapped(u"\x4100\x4200");
    swapped.swapByteOrder();
    EXPECT_EQ(swapped.view(), u"AB");
}

TEST(TextBuffer, SplitWithAndWithoutTrim) {
    TextBuffer list(u" a , b ,c\r");
    // With trim, the spaces and the trailing CR are removed from each piece, and the count of
    // pieces is returned.
    ASSERT_EQ(list.split(u',', true), 3);
    EXPECT_EQ(pieces(list, 3), u"a|b|c");

    TextBuffer plain(u"x;;y");
    // Without trim, the empty piece between two ';' is kept.
    ASSERT_EQ(plain.split(u';', false), 3);
    EXPECT_EQ(pieces(plain, 3), u"x||y");

    TextBuffer single(u"alone");
    EXPECT_EQ(single.split(u',', true), 1);
    TextBuffer none;
    EXPECT_EQ(none.split(u',', true), 0);
}

TEST(TextBuffer, NormaliseInteger) {
    TextBuffer number(u"  -0042xyz");
    // Leading spaces, leading zeros and trailing junk go, and the sign stays; with no digits the
    // text becomes "0".
    number.normaliseInteger();
    EXPECT_EQ(number.view(), u"-42");
    TextBuffer junk(u"abc");
    junk.normaliseInteger();
    EXPECT_EQ(junk.view(), u"0");
}

TEST(TextBuffer, Comparisons) {
    TextBuffer abc(u"abc");
    TextBuffer abd(u"abd");
    TextBuffer empty;
    // Against an empty buffer, compareExactly returns 0 in both directions.
    EXPECT_EQ(abc.compareExactly(abd), -1);
    EXPECT_EQ(abd.compareExactly(abc), 1);
    EXPECT_EQ(abc.compareExactly(empty), 0);
    EXPECT_EQ(empty.compareExactly(abc), 0);

    TextBuffer cyrillic(u"ПРИВЕТ");
    EXPECT_TRUE(cyrillic.equalsIgnoringCase(u"привет"));
    EXPECT_FALSE(abc.equalsIgnoringCase(u"abcd"));
    // A null argument, or an empty buffer, counts as a match.
    EXPECT_TRUE(abc.equalsIgnoringCase(nullptr));
    EXPECT_TRUE(empty.equalsIgnoringCase(u"anything"));

    // differsFrom compares only as many units as the buffer holds, ignoring case, so "abc" matches
    // the start of "ABCDEF".
    EXPECT_FALSE(abc.differsFrom(u"ABCDEF"));
    EXPECT_TRUE(abc.differsFrom(u"abX"));
}

TEST(TextBuffer, MoveLeavesSourceEmpty) {
    TextBuffer a(u"moved");
    // After the move, the source holds a null text and capacity 0.
    TextBuffer b(std::move(a));
    EXPECT_EQ(b.view(), u"moved");
    EXPECT_EQ(a.text, nullptr);
    EXPECT_EQ(a.capacity, 0);
    a = std::move(b);
    EXPECT_EQ(a.view(), u"moved");
}

}  // namespace
