// Format plug-in: Dolby Digital (AC-3, E-AC-3) and DTS elementary streams.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_AC3, "Dolby Digital AC-3", "*.ac3;*.eac3"},
    {BASS_CTYPE_STREAM_DTS, "DTS", "*.dts"},
};

constexpr plugin::Rule rules[] = {
    {"ac3", "ac3", BASS_CTYPE_STREAM_AC3},
    {"eac3", "eac3", BASS_CTYPE_STREAM_AC3},
    {"dts", "dts", BASS_CTYPE_STREAM_DTS},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
