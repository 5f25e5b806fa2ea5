// ID3v2 tags of any version, flags and frame sizes, given with their size.
#include <cstddef>
#include <cstdint>

#include "audio/tag_readers.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TrackInfo record;
    readId3v2(data, size, CP_UTF8, record);
    TrackInfo ansi;
    readId3v2(data, size, 1251, ansi);
    return 0;
}
