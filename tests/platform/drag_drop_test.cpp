// Reading a dropped text/uri-list: which items are local files and how their
// names are decoded. The XDND exchange itself is tested with the main window
// (tests/app/drop_files_test.cpp).
#include "platform/drag_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"

namespace {

TEST(DragDrop, UriListItems) {
    struct Case {
        const char* list;
        std::vector<std::string> paths;  // as file name bytes
    };
    const Case cases[] = {
        {"file:///music/a.mp3\r\nfile:///music/b.mp3\r\n", {"/music/a.mp3", "/music/b.mp3"}},
        {"file:///a%20b/%C3%A9t%C3%A9.flac\n", {"/a b/\xC3\xA9t\xC3\xA9.flac"}},
        {"FILE://LocalHost/x.ogg", {"/x.ogg"}},
        {"file:/one/slash.wav", {"/one/slash.wav"}},
        // An 8-bit name keeps its byte.
        {"file:///caf%E9.wav", {"/caf\xE9.wav"}},
        // Comments, blank lines, other hosts and schemes, broken escapes, a
        // NUL and relative names are skipped.
        {"# comment\r\n\r\nfile://server/x.wav\r\nhttp://host/y.mp3\r\nfile:///bad%zz\r\nfile:///cut%4\r\n"
         "file:///nul%00.wav\r\nfile:relative.wav\r\nfile:///kept.wav",
         {"/kept.wav"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<std::string> paths;
        for (const std::u16string& path : pathsFromUriList(c.list)) paths.push_back(utf16ToPath(path));
        EXPECT_EQ(paths, c.paths);
    }
    // The program's form of an 8-bit name is a lone surrogate for the byte.
    EXPECT_EQ(pathsFromUriList("file:///caf%E9.wav"), std::vector<std::u16string>{u"/caf\xDCE9.wav"});
}

TEST(DragDrop, UnknownHandlesReadAsEmpty) {
    char16_t buffer[8] = {u'x'};
    EXPECT_EQ(DragQueryFileW(12345, 0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFileW(12345, 0, buffer, 8), 0u);
    POINT point{};
    EXPECT_FALSE(DragQueryPoint(12345, &point));
    DragFinish(12345);
}

}  // namespace
