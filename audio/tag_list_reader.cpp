// "key=value" tag lists (Ogg comments, APE, MP4, WMA) and internet stream
// metadata.
#include <cstring>
#include <string>

#include "audio/tag_readers.h"
#include "platform/code_page.h"

namespace {

// Drops at most one single quote from each end, so "'Song'" becomes "Song"; quotes inside the
// value stay.
std::string_view withoutQuotes(std::string_view value) {
    if (!value.empty() && value.front() == '\'') value.remove_prefix(1);
    if (!value.empty() && value.back() == '\'') value.remove_suffix(1);
    return value;
}

// Empty bytes, a failed decode or a value of only spaces leave the field as it was, so an earlier
// value is not wiped.
void storeDecoded(TextBuffer& field, std::string_view bytes, UINT codePage) {
    std::u16string text;
    if (bytes.empty() || !decodeCodePage(codePage, bytes, text)) return;
    while (!text.empty() && text.back() == u' ') text.pop_back();
    if (!text.empty()) field.assign(std::u16string_view(text));
}

}  // namespace

// Walks text by text to the empty one and counts its zero too: "a=1\0b=2\0\0" gives 9. A null
// block gives 0.
std::size_t tagListSize(const char* block) {
    if (!block) return 0;
    std::size_t at = 0;
    while (block[at]) at += std::strlen(block + at) + 1;
    return at + 1;
}

void readTagList(const char* block, std::size_t size, TrackInfo& record) {
    if (!block) return;
    std::size_t at = 0;
    while (at < size && block[at]) {
        // The search is bounded by size; an item with no zero before the end runs to the end of
        // the block.
        const void* zero = std::memchr(block + at, 0, size - at);
        std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - block) : size;
        std::string_view item(block + at, end - at);
        auto equals = item.find('=');
        // Items without "=" or with an empty key are skipped; the key is copied only to get a
        // zero-terminated string for storeField.
        if (equals != std::string_view::npos && equals > 0) {
            std::string key(item.substr(0, equals));
            std::string_view value = item.substr(equals + 1);
            storeField(key.c_str(), value.data(), value.size(), CP_UTF8, KeyStyle::Text, record);
        }
        at = end + 1;
    }
}

void readStreamMetadata(std::string_view text, UINT codePage, TrackInfo& record) {
    auto zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    // Stations send UTF-8 today and their own 8-bit code page in older
    // set-ups: valid UTF-8 is taken as such, anything else is legacy text.
    if (isValidUtf8(text)) codePage = CP_UTF8;
    std::size_t start = 0;
    // Using <= lets the text after the last ';' be read; a trailing ';' yields an empty piece,
    // skipped for lacking "=".
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        auto equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = piece.substr(0, equals);
        std::string_view value = withoutQuotes(piece.substr(equals + 1));
        if (key == "StreamTitle") {
            std::string_view title = value;
            // The last "(" splits the value: "Artist - Song (Live)" gives album "Live" and title
            // "Artist - Song".
            auto open = value.rfind('(');
            if (open != std::string_view::npos) {
                std::string_view album = value.substr(open + 1);
                if (!album.empty() && album.back() == ')') album.remove_suffix(1);
                storeDecoded(record.album, album, codePage);
                title = value.substr(0, open);
                if (!title.empty() && title.back() == ' ') title.remove_suffix(1);
            }
            storeDecoded(record.title, title, codePage);
        } else if (key == "StreamUrl") {
            storeDecoded(record.comment, value, codePage);
        }
    }
}
