// Tag lists, ID3v1 blocks and stream metadata from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio/tag_readers.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    TrackInfo list;
    readTagList(text, size, list);
    TrackInfo id3v1;
    readId3v1(text, size, 1252, id3v1);
    TrackInfo meta;
    readStreamMetadata(std::string_view(text, size), CP_UTF8, meta);
    return 0;
}
