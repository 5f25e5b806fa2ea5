// TrackInfo: the tags of one track (title, artist, album, year, genre,
// comment, track number), its length and an embedded cue sheet, filled from
// the tag blocks the audio library hands out.
//
// The record belongs to the thread that fills it until it is shown (on the
// GUI thread). A value-initialised record is empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/text_buffer.h"
#include "platform/win_types.h"

struct TrackInfo {
    TrackInfo() = default;
    ~TrackInfo() { release(); }
    TrackInfo(const TrackInfo&) = delete;
    TrackInfo& operator=(const TrackInfo&) = delete;

    TextBuffer sourcePath;  // the file the record describes
    TextBuffer album;
    TextBuffer artist;
    TextBuffer comment;     // for internet streams: the stream's address
    TextBuffer genre;
    TextBuffer title;
    TextBuffer trackNumber;
    TextBuffer year;
    std::int32_t length = 0;        // milliseconds
    char* sheetText = nullptr;      // embedded cue sheet and three zero bytes, or null
    std::uint32_t sheetBytes = 0;   // bytes of the sheet before the zeros
    bool sheetIsUtf8 = false;

    // Frees every text and the sheet; the record is empty again.
    void release();
    void clear() { release(); }
};

enum class KeyStyle {
    Id3v2,  // frame names: "TIT2", "TT2", ...
    Text,   // "TITLE", "ARTIST", "WM/AlbumTitle", ...
};

// Decodes one tag value and stores it in the field its key names. Encoding
// 1200/1201 is UTF-16 little/big-endian, anything else a code page. Trailing
// spaces go, CR LF becomes two spaces, a tab one space; an empty result
// stores nothing. The key "cuesheet" stores the raw bytes as the sheet.
void storeField(const char* key, const char* value, std::size_t length, UINT encoding, KeyStyle style,
                TrackInfo& record);

// Genre values: "(17)" names table entry 17, anything else stays as text.
std::u16string genreFromReference(std::u16string_view value);
// A genre number: its table name below 148, otherwise "(%i)".
std::u16string genreFromNumber(int number);

// The captions shown for a track without tags.
void fillPlaceholders(TrackInfo& record);
// The title row of the placeholders: the panel shows it until a track's
// information arrives.
constexpr const char16_t* PlaceholderTitleRow = u"标题.№";

// The six rows of the track information panel: title (with "." and the
// track number when there is one), artist, album, year, genre, comment (a
// single space when empty).
std::array<std::u16string, 6> trackInfoRows(const TrackInfo& record);

// Where records are shown: the main window implements it; tests watch it.
class TrackInfoView {
public:
    virtual ~TrackInfoView() = default;
    // Called on the GUI thread with the six rows of trackInfoRows.
    virtual void showTrackRows(const std::array<std::u16string, 6>& rows) = 0;
};

void setTrackInfoView(TrackInfoView* view);
TrackInfoView* trackInfoView();
// Show record: hands the record's rows to the view (nothing without one).
void showRecord(const TrackInfo& record);
