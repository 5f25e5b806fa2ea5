// Scrobbler.dcp as the loader reads it: any bytes must load without reading
// past the data, and whatever loaded must save and load back to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/play_statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end is caught.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    StatLog log;
    decodeStatistics(log, std::string_view(bytes.data(), bytes.size()));
    std::string saved = encodeStatistics(log);
    StatLog again;
    if (!decodeStatistics(again, saved) || again.entries.count != log.entries.count) std::abort();
    if (encodeStatistics(again) != saved) std::abort();
    return 0;
}
