// Read tag block: which reader a tag kind of the audio library goes to.
#include <cstring>

#include "core/app_state.h"
#include "audio/tag_readers.h"
#include "platform/audio/bass.h"

void readTagBlock(const char* block, DWORD kind, TrackInfo& record) {
    if (!block) return;
    const UINT codePage = appState().globalCP;
    switch (kind) {
    case BASS_TAG_ID3:
        readId3v1(block, 128, codePage, record);  // the library's ID3v1 block is always whole
        break;
    case BASS_TAG_ID3V2: {
        // The library pads a cut-off tag to the size its header declares.
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        readId3v2(bytes, id3v2DeclaredSize(bytes, 10), codePage, record);
        break;
    }
    case BASS_TAG_OGG:
    case BASS_TAG_APE:
    case BASS_TAG_MP4:
    case BASS_TAG_WMA:
        readTagList(block, tagListSize(block), record);
        break;
    case BASS_TAG_META:
        readStreamMetadata(std::string_view(block, std::strlen(block)), codePage, record);
        break;
    default:
        break;
    }
}
