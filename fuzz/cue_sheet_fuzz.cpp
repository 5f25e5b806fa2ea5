// Cue sheets from arbitrary bytes: listing, track times, durations and audio
// file names of every track number the first bytes can name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/heap.h"
#include "media/cue_listing.h"
#include "media/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TrackInfo record;
    record.sheetText = static_cast<char*>(heapAlloc(size + 3));
    if (!record.sheetText) return 0;
    std::memcpy(record.sheetText, data, size);
    record.sheetBytes = static_cast<std::uint32_t>(size);
    record.sheetIsUtf8 = size > 0 && (data[0] & 1);
    record.sourcePath.assign(u"/music/album.cue");
    record.length = 300000;
    CueListing listing = readCueListing(record);
    countCueFiles(record);
    for (const CueListEntry& track : listing.tracks) {
        std::u16string name = cueVirtualName(track.numberText, track.title, listing.extension);
        cueTrackDuration(name, record);
        std::u16string audio;
        cueTrackAudioFile(name, record, audio);
    }
    return 0;
}
