// Tags into TrackInfo: Store field, genres, ID3v1, ID3v2 (2.2, 2.3, 2.4,
// unsynchronisation, damaged frames), tag lists, stream metadata, the rows
// of the panel and placeholders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/tag_readers.h"
#include "audio/track_info.h"
#include "platform/audio/bass.h"
#include "platform/code_page.h"

namespace {

// Converts the record's UTF-16 text to UTF-8, so each expectation can be written as a plain UTF-8
// literal.
std::string u8(const TextBuffer& text) {
    return utf16ToUtf8(text.view());
}

// An ID3v2 tag of the given version around frames already encoded.
std::string id3v2(int major, const std::string& frames, unsigned char flags = 0, std::size_t padding = 0) {
    // The size field counts the frames plus the padding, not the 10-byte header. It is written as
    // four 7-bit groups, high first. For example, 200 bytes become 0, 0, 1, 0x48.
    std::size_t size = frames.size() + padding;
    std::string tag = "ID3";
    tag += static_cast<char>(major);
    tag += '\0';
    tag += static_cast<char>(flags);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
    return tag + frames + std::string(padding, '\0');
}

// Writes a 2.3/2.4 frame header: the four-letter name, a four-byte size, and two zero flag bytes.
// With syncSafe the shifts 24, 16, 8, 0 become 21, 14, 7, 0 and each byte keeps 7 bits. For 200
// bytes that gives 0, 0, 1, 0x48 instead of 0, 0, 0, 0xC8.
std::string frame(const std::string& name, const std::string& data, bool syncSafe = false) {
    std::string out = name;
    std::size_t size = data.size();
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>(syncSafe ? (size >> (shift * 7 / 8)) & 0x7F : (size >> shift) & 0xFF);
    return out + std::string(2, '\0') + data;
}

// A 2.2 frame has a three-letter name, a three-byte big-endian size and no flag bytes.
std::string frame22(const std::string& name, const std::string& data) {
    std::string out = name;
    for (int shift : {16, 8, 0}) out += static_cast<char>((data.size() >> shift) & 0xFF);
    return out + data;
}

// Every tag here is read with UTF-8 as the code page for text in the single-byte encoding.
void readV2(const std::string& tag, TrackInfo& record) {
    readId3v2(reinterpret_cast<const unsigned char*>(tag.data()), tag.size(), CP_UTF8, record);
}

TEST(StoreField, MapsKeysOfBothStylesAndCleansValues) {
    struct Case {
        const char* key;
        std::string value;
        KeyStyle style;
        TextBuffer TrackInfo::*field;
        std::string expected;
    };
    const Case cases[] = {
        {"TIT2", "Song", KeyStyle::Id3v2, &TrackInfo::title, "Song"},
        {"tp1", "Band", KeyStyle::Id3v2, &TrackInfo::artist, "Band"},
        {"TCON", "(17)", KeyStyle::Id3v2, &TrackInfo::genre, "Rock"},
        {"TCON", "(200)", KeyStyle::Id3v2, &TrackInfo::genre, "(200)"},
        {"TCON", "Trance", KeyStyle::Id3v2, &TrackInfo::genre, "Trance"},
        {"GENRE", "(17)", KeyStyle::Text, &TrackInfo::genre, "(17)"},
        {"GENRE", "Jazz", KeyStyle::Text, &TrackInfo::genre, "Jazz"},
        {"WM/AlbumTitle", "Album", KeyStyle::Text, &TrackInfo::album, "Album"},
        {"date", "1999", KeyStyle::Text, &TrackInfo::year, "1999"},
        {"tracknumber", "7", KeyStyle::Text, &TrackInfo::trackNumber, "7"},
        {"DESCRIPTION", "line one\r\nline\ttwo   ", KeyStyle::Text, &TrackInfo::comment, "line one  line two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TrackInfo record;
        storeField(c.key, c.value.data(), c.value.size(), CP_UTF8, c.style, record);
        EXPECT_EQ(u8(record.*c.field), c.expected);
    }
    // A later non-empty value replaces an earlier one, as the UTF-16BE store below shows. A blank
    // value, or a key that does not fit the style, leaves the title as it was.
    TrackInfo record;
    storeField("TITLE", "first", 5, CP_UTF8, KeyStyle::Text, record);
    storeField("TITLE", "   ", 3, CP_UTF8, KeyStyle::Text, record);   // empty after clean-up: stores nothing
    storeField("TIT2", "x", 1, CP_UTF8, KeyStyle::Text, record);      // frame names are not text keys
    EXPECT_EQ(u8(record.title), "first");
    // Big-endian UTF-16: each high zero byte comes before its letter.
    const char utf16be[] = {0, 'H', 0, 'i'};
    storeField("TITLE", utf16be, 4, CP_UTF16BE, KeyStyle::Text, record);
    EXPECT_EQ(u8(record.title), "Hi");
}

TEST(StoreField, CueSheetKeepsRawBytesWithZeroPadding) {
    TrackInfo record;
    std::string sheet = "FILE \"a.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n";
    // The length passed includes the string's terminating NUL. The stored byte count must still
    // equal the text alone.
    storeField("CUESHEET", sheet.c_str(), sheet.size() + 1, CP_UTF8, KeyStyle::Text, record);
    ASSERT_NE(record.sheetText, nullptr);
    EXPECT_EQ(std::string(record.sheetText), sheet);
    EXPECT_EQ(record.sheetBytes, sheet.size());
    EXPECT_TRUE(record.sheetIsUtf8);
    // The copy is followed by zero bytes at least up to two past the text.
    EXPECT_EQ(record.sheetText[sheet.size() + 2], '\0');
    // clear() also drops the cue sheet buffer.
    record.clear();
    EXPECT_EQ(record.sheetText, nullptr);
}

TEST(Genres, TableEndsAndNumberMode) {
    // Numbers 0 to 147 name table entries. 148 and anything above come back as the number in
    // brackets.
    EXPECT_EQ(utf16ToUtf8(genreFromNumber(0)), "Blues");
    EXPECT_EQ(utf16ToUtf8(genreFromNumber(144)), "Trash Metal");
    EXPECT_EQ(utf16ToUtf8(genreFromNumber(147)), "Synthpop");
    EXPECT_EQ(utf16ToUtf8(genreFromNumber(148)), "(148)");
    EXPECT_EQ(utf16ToUtf8(genreFromReference(u"(147)")), "Synthpop");
    // A reference whose number is too large for the table is returned as written.
    EXPECT_EQ(utf16ToUtf8(genreFromReference(u"(9999999999999)")), "(9999999999999)");
}

TEST(Id3v1, FieldsCommentTrackAndGenre) {
    // Standard 128-byte layout: "TAG", title at 3, artist at 33, album at 63, year at 93, comment
    // at 97, then track at 126 and genre at 127.
    std::string block(128, '\0');
    block.replace(0, 3, "TAG");
    // Leading spaces here and trailing spaces in the artist are trimmed on reading.
    block.replace(3, 7, "  Title");
    block.replace(33, 9, "Artist   ");
    block.replace(63, 5, "Album");
    block.replace(93, 4, "2001");
    block.replace(97, 7, "Comment");
    block[126] = 5;
    // Genre 255 is past the table, so it reads back in number form.
    block[127] = static_cast<char>(255);
    TrackInfo record;
    readId3v1(block.data(), block.size(), CP_UTF8, record);
    EXPECT_EQ(u8(record.title), "Title");
    EXPECT_EQ(u8(record.artist), "Artist");
    EXPECT_EQ(u8(record.album), "Album");
    EXPECT_EQ(u8(record.year), "2001");
    EXPECT_EQ(u8(record.comment), "Comment");
    EXPECT_EQ(u8(record.trackNumber), "5");
    EXPECT_EQ(u8(record.genre), "(255)");

    TrackInfo noComment;
    // Zeroing bytes 97 to 126 also clears the track byte at 126, so no track number may be stored.
    block.replace(97, 30, std::string(30, '\0'));
    readId3v1(block.data(), block.size(), CP_UTF8, noComment);
    EXPECT_TRUE(noComment.trackNumber.empty());
    TrackInfo notATag;
    // Three bytes that are not "TAG" store nothing.
    readId3v1("TAX", 3, CP_UTF8, notATag);
    EXPECT_TRUE(notATag.title.empty());
}

TEST(Id3v2, ReadsVersionsEncodingsAndTheFirstComment) {
    TrackInfo v23;
    // Encoding byte 1 followed by the FF FE byte-order mark gives little-endian UTF-16.
    std::string utf16Title = std::string("\x01\xFF\xFE", 3) + std::string("T\0i\0t\0l\0e\0", 10);
    // Encoding 0, language "eng", an empty description ended by a zero, then the comment text.
    std::string comment = std::string("\x00" "eng" "\x00" "first", 10);
    // Encoding byte 3 is UTF-8. TCON "(17)" is looked up in the genre table. Of the two COMM
    // frames, only the first is kept.
    readV2(id3v2(3, frame("TIT2", utf16Title) + frame("TPE1", std::string("\x03") + "Art\xC3\xA9") +
                        frame("TCON", std::string("\x00" "(17)", 5)) + frame("COMM", comment) +
                        frame("COMM", std::string("\x00" "eng" "\x00" "second", 11)),
                  0, 32),
           v23);
    EXPECT_EQ(u8(v23.title), "Title");
    EXPECT_EQ(u8(v23.artist), "Art\xC3\xA9");
    EXPECT_EQ(u8(v23.genre), "Rock");
    EXPECT_EQ(u8(v23.comment), "first");

    TrackInfo v22;
    readV2(id3v2(2, frame22("TT2", std::string("\x00" "Old", 4)) + frame22("TAL", std::string("\x00" "Disc", 5))), v22);
    EXPECT_EQ(u8(v22.title), "Old");
    EXPECT_EQ(u8(v22.album), "Disc");

    // 2.4: synch-safe frame sizes and a frame with its own unsynchronisation.
    TrackInfo v24;
    std::string unsynced = std::string("\x03\xC3\xBF\x00", 4);  // UTF-8 "ÿ"
    std::string raw = std::string("\x03" "A\xFF\x00" "B", 5);
    std::string f = frame("TIT2", raw, true);
    // Byte 9 is the frame's second flag byte. 0x02 marks this one frame as unsynchronised, so the
    // 0xFF 0x00 pair reads as a lone 0xFF.
    f[9] = 0x02;  // unsynchronised frame
    readV2(id3v2(4, f + frame("TALB", unsynced, true)), v24);
    EXPECT_EQ(u8(v24.title), "A\xEF\xBF\xBD" "B");  // 0xFF alone is not UTF-8: a replacement character
    // The trailing zero ends the string and is not part of the album.
    EXPECT_EQ(u8(v24.album), "\xC3\xBF");
}

TEST(Id3v2, WholeTagUnsynchronisationAndDamagedFrames) {
    TrackInfo unsync;
    // "\xFF\x00" in the stream stands for a lone 0xFF byte.
    std::string frames = frame("TPE1", std::string("\x00" "Band", 5));
    std::string body = frame("TIT2", std::string("\x00" "X\xFF\x00" "Y", 5));
    body[7] = 4;  // the frame holds four bytes once resynchronised
    // Header flag 0x80 unsynchronises the whole tag. The frame after the resynchronised one must
    // still line up.
    readV2(id3v2(3, body + frames, 0x80), unsync);
    EXPECT_EQ(u8(unsync.artist), "Band");
    EXPECT_FALSE(unsync.title.empty());

    TrackInfo damaged;
    std::string past = frame("TIT2", std::string("\x00" "Good", 5)) + frame("TPE1", std::string("\x00" "Bad", 4));
    // The first frame takes 15 bytes, so offset 22 is the low size byte of TPE1. 127 is more than
    // its 4 data bytes and anything after them. The frame is dropped while the one before it
    // survives.
    past[10 + 5 + 7] = 0x7F;  // TPE1 claims far more than the tag holds
    readV2(id3v2(3, past), damaged);
    EXPECT_EQ(u8(damaged.title), "Good");
    EXPECT_TRUE(damaged.artist.empty());

    TrackInfo truncated;
    std::string whole = id3v2(3, frame("TIT2", std::string("\x00" "Whole", 6)));
    // The whole tag is 26 bytes. Sixteen bytes leave the header and only the frame header, with
    // none of the frame's data.
    readV2(whole.substr(0, 16), truncated);  // the block is shorter than the header says
    EXPECT_TRUE(truncated.title.empty());
    // A size byte with its high bit set is not a valid 7-bit group, so the declared size reads as
    // 0.
    EXPECT_EQ(id3v2DeclaredSize(reinterpret_cast<const unsigned char*>("ID3\x03\x00\x00\x80\x00\x00\x00"), 10), 0u);
}

TEST(TagList, KeyValueTextsAndEdgeCases) {
    // Zero-terminated "key=value" strings, ended by an empty string. The value runs from the first
    // '=', which is why "A=B" stays whole.
    const char list[] = "TITLE=Name\0GENRE=Jazz\0novalue\0=empty key\0ARTIST=A=B\0\0";
    TrackInfo record;
    readTagList(list, sizeof list, record);
    EXPECT_EQ(u8(record.title), "Name");
    EXPECT_EQ(u8(record.genre), "Jazz");
    EXPECT_EQ(u8(record.artist), "A=B");
    // The count runs through the empty string that ends the list but leaves out the literal's own
    // final NUL.
    EXPECT_EQ(tagListSize(list), sizeof list - 1);
    TrackInfo empty;
    // An empty list stores nothing. The unterminated entry is read only up to the given length and
    // still yields "x".
    readTagList("", 1, empty);
    const char unterminated[] = {'T', 'I', 'T', 'L', 'E', '=', 'x'};
    readTagList(unterminated, sizeof unterminated, empty);
    EXPECT_EQ(u8(empty.title), "x");
}

TEST(StreamMetadata, TitleAlbumAndUrl) {
    struct Case {
        const char* text;
        const char* title;
        const char* album;
        const char* comment;
    };
    const Case cases[] = {
        {"StreamTitle='Artist - Song (Album)';StreamUrl='http://x';", "Artist - Song", "Album", "http://x"},
        {"StreamTitle='Plain';", "Plain", "", ""},
        {"StreamTitle='Open (End';", "Open", "End", ""},
        {"garbage;;=;StreamTitle=", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TrackInfo record;
        readStreamMetadata(c.text, CP_UTF8, record);
        EXPECT_EQ(u8(record.title), c.title);
        EXPECT_EQ(u8(record.album), c.album);
        EXPECT_EQ(u8(record.comment), c.comment);
    }
}

TEST(StreamMetadata, Utf8TitlesReadAsUtf8AndLegacyTitlesInTheCodePage) {
    struct Case {
        const char* text;
        const char* title;
        const char* album;
    };
    // Under code page 1251: "Кино - Звезда (Альбом)" sent as UTF-8 and as 1251.
    const Case cases[] = {
        {"StreamTitle='\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x97\xD0\xB2\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xB0 "
         "(\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC)';",
         "Кино - Звезда", "Альбом"},
        {"StreamTitle='\xCA\xE8\xED\xEE - \xC7\xE2\xE5\xE7\xE4\xE0 (\xC0\xEB\xFC\xE1\xEE\xEC)';", "Кино - Звезда",
         "Альбом"},
        // One byte that is not UTF-8 makes the whole text legacy.
        {"StreamTitle='\xD0\x9A\xD0\xB8 (\xC0)';", "РљРё", "А"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TrackInfo record;
        // Code page 1251 is used only when the text is not valid UTF-8.
        readStreamMetadata(c.text, 1251, record);
        EXPECT_EQ(u8(record.title), c.title);
        EXPECT_EQ(u8(record.album), c.album);
    }
}

TEST(TrackInfoRows, PlaceholdersAndDispatch) {
    TrackInfo record;
    // The placeholders fill every row. Rows 0 and 5 are checked against their placeholder texts.
    fillPlaceholders(record);
    auto rows = trackInfoRows(record);
    EXPECT_EQ(utf16ToUtf8(rows[0]), "标题.№");
    EXPECT_EQ(utf16ToUtf8(rows[5]), "注释");
    TrackInfo bare;
    bare.title.assign(u"T");
    rows = trackInfoRows(bare);
    EXPECT_EQ(utf16ToUtf8(rows[0]), "T");
    // An empty comment row is shown as a single space.
    EXPECT_EQ(utf16ToUtf8(rows[5]), " ");

    struct View : TrackInfoView {
        std::array<std::u16string, 6> shown;
        void showTrackRows(const std::array<std::u16string, 6>& rows) override { shown = rows; }
    } view;
    // Registers the local view so showRecord can hand it the rows. It is unregistered before the
    // checks, so nothing keeps pointing at the local object.
    setTrackInfoView(&view);
    TrackInfo fromMeta;
    // A META block is routed to the stream metadata reader, so the quoted title lands in row 0.
    readTagBlock("StreamTitle='Live';", BASS_TAG_META, fromMeta);
    showRecord(fromMeta);
    setTrackInfoView(nullptr);
    EXPECT_EQ(utf16ToUtf8(view.shown[0]), "Live");
}

}  // namespace
