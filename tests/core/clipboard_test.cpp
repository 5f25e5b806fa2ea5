// Putting and getting clipboard text through TextBuffers.
#include <gtest/gtest.h>

#include "core/clipboard.h"
#include "platform/clipboard.h"
#include "tests/support/xvfb.h"

namespace {

TEST(Clipboard, TextGoesOutAndComesBackWhole) {
    ASSERT_TRUE(test::ensureDisplay());
    // The text mixes Chinese, Cyrillic and a CR LF, and `in` starts as "old", so an exact match
    // shows that getClipboardText replaces the old text and loses none of these units.
    TextBuffer out(u"01 开场.flac\r\n02 Трек.mp3");
    ASSERT_TRUE(putClipboardText(out));
    TextBuffer in(u"old");
    getClipboardText(in);
    EXPECT_EQ(in.view(), out.view());
}

TEST(Clipboard, TextEndsAtItsTerminator) {
    ASSERT_TRUE(test::ensureDisplay());
    // The nine units hold a NUL after "path", and reading back stops there.
    ASSERT_TRUE(writeClipboardText(std::u16string(u"path\0rest", 9)));
    TextBuffer in;
    getClipboardText(in);
    EXPECT_EQ(in.view(), u"path");
}

}  // namespace
