// The lyrics search of the track information list: the query, its
// encoding and the address that is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_state.h"
#include "ui/lyrics_search.h"

namespace {

TEST(LyricsSearch, QueryDropsTheTrackNumberEndingOnly) {
    struct Case {
        std::u16string artist, title;
        bool fresh;
        std::u16string query;
    };
    const std::vector<Case> cases{
        {u"Band", u"Song.3", false, u"Band - Song lyrics"},
        {u"Band", u"Song.3/12", false, u"Band - Song lyrics"},
        {u"Band", u"Song", false, u"Band - Song lyrics"},
        // A fresh (group 1) title cell keeps its text.
        {u"Band", u"Song.3", true, u"Band - Song.3 lyrics"},
        // Dots inside the title, or in the artist, are not a track ending.
        {u"E.L.O", u"Mr. Blue Sky", false, u"E.L.O - Mr. Blue Sky lyrics"},
        {u"Dr. Who", u"Theme.1", false, u"Dr. Who - Theme lyrics"},
        {u"", u"", false, u" -  lyrics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title.begin(), c.title.end()));
        EXPECT_EQ(lyricsQuery(c.artist, c.title, c.fresh), c.query);
    }
}

TEST(LyricsSearch, EveryByteButBlanksIsPercentEncoded) {
    EXPECT_EQ(encodeLyricsQuery(u"Band - Song lyrics"), "%42%61%6E%64+%2D+%53%6F%6E%67+%6C%79%72%69%63%73");
    // A Chinese title goes as its UTF-8 bytes, upper-case digits.
    EXPECT_EQ(encodeLyricsQuery(u"歌 x"), "%E6%AD%8C+%78");
    EXPECT_EQ(encodeLyricsQuery(u"%+&"), "%25%2B%26");
    EXPECT_EQ(encodeLyricsQuery(u""), "");
}

TEST(LyricsSearch, AddressOnTheDefaultOrTheConfiguredHost) {
    const std::string tail = "/search?&q=%61+%62&ie=utf-8&oe=utf-8&btnI=I%27m+Feeling+Lucky";
    EXPECT_EQ(lyricsSearchAddress(u"", u"a b"), "https://www.google.com" + tail);
    EXPECT_EQ(lyricsSearchAddress(u"search.example.org/", u"a b"), "https://search.example.org" + tail);
    EXPECT_EQ(lyricsSearchAddress(u"http://127.0.0.1:8080", u"a b"), "http://127.0.0.1:8080" + tail);
    EXPECT_EQ(lyricsSearchAddress(u"  ", u"a b"), "https://www.google.com" + tail);
}

}  // namespace
