/*
 * Turns raw tag values into a TrackInfo. A key is looked up in one of two tables of field
 * pointers, and the decoded, tidied UTF-16 value replaces that field. "cuesheet" bytes go to a
 * heap copy instead, and ID3v2 genre references such as "(17)" become names. A filled record
 * becomes six display rows, which showRecord hands to the view last registered through an atomic
 * pointer.
 */
#include "audio/track_info.h"

#include <atomic>
#include <cstring>
#include <strings.h>

#include "core/heap.h"
#include "audio/genres.h"
#include "platform/code_page.h"

namespace {

// The view is not owned here: setTrackInfoView only stores the pointer and showRecord only calls
// through it.
std::atomic<TrackInfoView*> currentView{nullptr};

struct KeyField {
    const char* key;
    // A pointer to member, so one table row names the same field in any record.
    TextBuffer TrackInfo::*field;
};

// The four-letter frame names and the three-letter ID3v2.2 names map to the same fields.
constexpr KeyField Id3v2Keys[] = {
    {"TIT2", &TrackInfo::title},       {"TT2", &TrackInfo::title},  {"TPE1", &TrackInfo::artist},
    {"TP1", &TrackInfo::artist},       {"TALB", &TrackInfo::album}, {"TAL", &TrackInfo::album},
    {"TYER", &TrackInfo::year},        {"TYE", &TrackInfo::year},   {"TCON", &TrackInfo::genre},
    {"TCO", &TrackInfo::genre},        {"TRCK", &TrackInfo::trackNumber}, {"TRK", &TrackInfo::trackNumber},
    {"COMM", &TrackInfo::comment},     {"COM", &TrackInfo::comment},
};

constexpr KeyField TextKeys[] = {
    {"TITLE", &TrackInfo::title},         {"ARTIST", &TrackInfo::artist},
    {"AUTHOR", &TrackInfo::artist},       {"ALBUM", &TrackInfo::album},
    {"WM/AlbumTitle", &TrackInfo::album}, {"YEAR", &TrackInfo::year},
    {"date", &TrackInfo::year},           {"WM/Year", &TrackInfo::year},
    {"GENRE", &TrackInfo::genre},         {"WM/Genre", &TrackInfo::genre},
    {"TRACK", &TrackInfo::trackNumber},   {"tracknumber", &TrackInfo::trackNumber},
    {"WM/TrackNumber", &TrackInfo::trackNumber}, {"COMMENT", &TrackInfo::comment},
    {"DESCRIPTION", &TrackInfo::comment},
};

// Linear scan where the first match wins and case is ignored ("date" matches "DATE"); null when
// the key is not in the given table.
template <std::size_t N>
TextBuffer TrackInfo::*fieldFor(const char* key, const KeyField (&table)[N]) {
    for (const KeyField& entry : table) {
        if (strcasecmp(entry.key, key) == 0) return entry.field;
    }
    return nullptr;
}

// The decoded value with the panel's clean-up applied.
std::u16string decodeValue(const char* value, std::size_t length, UINT encoding) {
    std::u16string text;
    std::string_view bytes(value, length);
    // UTF-16 needs whole code units, so an odd length loses its last byte: 7 bytes decode as 6.
    if (encoding == CP_UTF16LE || encoding == CP_UTF16BE) bytes = bytes.substr(0, length & ~std::size_t{1});
    if (!decodeCodePage(encoding, bytes, text)) return {};
    auto zero = text.find(u'\0');
    if (zero != std::u16string::npos) text.resize(zero);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    std::u16string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            clean += u"  ";
            ++i;
        } else {
            clean.push_back(text[i] == u'\t' ? u' ' : text[i]);
        }
    }
    return clean;
}

void storeSheet(const char* value, std::size_t length, TrackInfo& record) {
    const void* zero = std::memchr(value, 0, length);
    std::size_t bytes = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - value) : length;
    // The copy stops at the first zero byte of the value. The old sheet is freed only after the
    // new one is allocated, so a failed allocation leaves the record's sheet unchanged.
    auto* sheet = static_cast<char*>(heapAlloc(bytes + 3));  // followed by three zero bytes
    if (!sheet) return;
    std::memcpy(sheet, value, bytes);
    heapFree(record.sheetText);
    record.sheetText = sheet;
    record.sheetBytes = static_cast<std::uint32_t>(bytes);
    record.sheetIsUtf8 = true;
}

}  // namespace

void TrackInfo::release() {
    for (TextBuffer* text : {&sourcePath, &album, &artist, &comment, &genre, &title, &trackNumber, &year}) {
        text->release();
    }
    heapFree(sheetText);
    sheetText = nullptr;
    sheetBytes = 0;
    sheetIsUtf8 = false;
    length = 0;
}

std::u16string genreFromNumber(int number) {
    if (const char* name = genreName(number)) return utf8ToUtf16(name);
    return utf8ToUtf16("(" + std::to_string(number) + ")");
}

std::u16string genreFromReference(std::u16string_view value) {
    if (value.size() < 3 || value.front() != u'(' || value.back() != u')') return std::u16string(value);
    int number = 0;
    for (char16_t unit : value.substr(1, value.size() - 2)) {
        // Stops as soon as number exceeds GenreCount, so a long digit run cannot overflow.
        // "(0017)" still reads as 17, while "(Rock)" and "(17a)" stay as text.
        if (unit < u'0' || unit > u'9' || number > GenreCount) return std::u16string(value);
        number = number * 10 + (unit - u'0');
    }
    if (number >= GenreCount) return std::u16string(value);
    return genreFromNumber(number);
}

void storeField(const char* key, const char* value, std::size_t length, UINT encoding, KeyStyle style,
                TrackInfo& record) {
    if (!key || !value) return;
    // Checked before the key tables, for either style, ignoring case.
    if (strcasecmp(key, "cuesheet") == 0) {
        storeSheet(value, length, record);
        return;
    }
    TextBuffer TrackInfo::*field = style == KeyStyle::Id3v2 ? fieldFor(key, Id3v2Keys) : fieldFor(key, TextKeys);
    if (!field) return;
    std::u16string text = decodeValue(value, length, encoding);
    // An empty decoded value leaves the field's earlier value in place.
    if (text.empty()) return;
    if (style == KeyStyle::Id3v2 && field == &TrackInfo::genre) text = genreFromReference(text);
    (record.*field).assign(std::u16string_view(text));
}

void fillPlaceholders(TrackInfo& record) {
    record.title.assign(u"标题");
    record.artist.assign(u"艺术家");
    record.album.assign(u"专辑");
    record.year.assign(u"年份");
    record.genre.assign(u"流派");
    record.comment.assign(u"注释");
    record.trackNumber.assign(u"№");
}

std::array<std::u16string, 6> trackInfoRows(const TrackInfo& record) {
    std::array<std::u16string, 6> rows;
    rows[0] = record.title.view();
    // Title "Song" with track number "3" gives "Song.3"; the placeholders give
    // PlaceholderTitleRow.
    if (!record.trackNumber.empty()) {
        rows[0] += u".";
        rows[0] += record.trackNumber.view();
    }
    rows[1] = record.artist.view();
    rows[2] = record.album.view();
    rows[3] = record.year.view();
    rows[4] = record.genre.view();
    rows[5] = record.comment.empty() ? std::u16string(u" ") : std::u16string(record.comment.view());
    return rows;
}

void setTrackInfoView(TrackInfoView* view) {
    currentView = view;
}

TrackInfoView* trackInfoView() {
    return currentView;
}

void showRecord(const TrackInfo& record) {
    // The pointer is loaded once, so the call uses one view even if another thread swaps it
    // meanwhile.
    if (TrackInfoView* view = currentView.load()) view->showTrackRows(trackInfoRows(record));
}
