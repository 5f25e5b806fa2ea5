/*
 * Copies an ID3v1 block's fixed-width fields into the track record. fieldText cuts each field at
 * its first zero byte and drops leading spaces. storeText then decodes it from the code page,
 * drops trailing spaces and stores it only when text remains. An empty or undecodable field
 * therefore leaves whatever another reader stored.
 */
#include <cstring>
#include <string>

#include "audio/tag_readers.h"
#include "platform/code_page.h"

namespace {

constexpr std::size_t Id3v1Size = 128;

// A fixed-width field: cut at its first zero, leading spaces skipped.
std::string fieldText(const char* block, std::size_t offset, std::size_t width) {
    std::string text(block + offset, width);
    auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    auto start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

void storeText(TextBuffer& field, const std::string& bytes, UINT codePage) {
    std::u16string text;
    if (bytes.empty() || !decodeCodePage(codePage, bytes, text)) return;
    while (!text.empty() && text.back() == u' ') text.pop_back();
    if (!text.empty()) field.assign(std::u16string_view(text));
}

}  // namespace

void readId3v1(const char* block, std::size_t size, UINT codePage, TrackInfo& record) {
    if (!block || size < Id3v1Size || std::memcmp(block, "TAG", 3) != 0) return;
    storeText(record.title, fieldText(block, 3, 30), codePage);
    storeText(record.artist, fieldText(block, 33, 30), codePage);
    storeText(record.album, fieldText(block, 63, 30), codePage);
    storeText(record.year, fieldText(block, 93, 4), codePage);
    record.genre.assign(std::u16string_view(genreFromNumber(static_cast<unsigned char>(block[127]))));
    bool hasComment = false;
    // Bytes 97 to 126 all zero means no comment. Otherwise byte 126 is also read as the track
    // number, written as decimal text, so 7 becomes "7".
    for (std::size_t i = 97; i < 127; ++i) hasComment = hasComment || block[i] != 0;
    if (hasComment) {
        storeText(record.comment, fieldText(block, 97, 28), codePage);
        record.trackNumber.assign(std::u16string_view(utf8ToUtf16(std::to_string(static_cast<unsigned char>(block[126])))));
    }
}
