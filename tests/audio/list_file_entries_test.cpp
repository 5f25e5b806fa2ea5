// Station list files: M3U lines and PLS sections as other programs write them.
#include "audio/list_file_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::u16string>;

// Entries must come out in this order. M3U comment lines, blank lines and blanks around lines are
// skipped, and so is a leading byte-order mark. PLS files are ordered by their File number, not by
// line. Keys are matched in any case, NumberOfEntries caps the count, and only the [playlist]
// section counts. File, File0, Filex and an empty File3 are ignored.
TEST(ListFileEntries, M3uLinesAndPlsFilesInTheirOrder) {
    const struct {
        const char* what;
        std::u16string text;
        Entries entries;
    } cases[] = {
        {"m3u", u"#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n\r\n  http://b/2  \r\n", {u"http://a/1", u"http://b/2"}},
        {"pls by number, not by line", u"\xFEFF[playlist]\r\nFile2=http://b/2\r\nTitle2=B\r\nFile10=http://c/10\r\n"
                                       u"File1=http://a/1\r\nLength1=-1\r\nNumberOfEntries=10\r\nVersion=2\r\n",
         {u"http://a/1", u"http://b/2", u"http://c/10"}},
        {"keys in any case, blanks around", u"\n[Playlist]\nfile1 = http://a/1\nFILE2=http://b/2\n", {u"http://a/1", u"http://b/2"}},
        {"NumberOfEntries bounds the files", u"[playlist]\nNumberOfEntries=1\nFile1=http://a/1\nFile2=http://b/2\n",
         {u"http://a/1"}},
        {"only the playlist section counts", u"[playlist]\nFile1=http://a/1\n[other]\nFile2=http://x/2\n", {u"http://a/1"}},
        {"keys that are no file", u"[playlist]\nFile=http://x\nFile0=http://x/0\nFilex=http://x/x\nFile3=\nFile4=http://d/4\n",
         {u"http://d/4"}},
        {"empty", u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listFileEntries(c.text), c.entries);
    }
}

}  // namespace
