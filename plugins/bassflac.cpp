// Format plug-in: FLAC: native FLAC files and FLAC in Ogg.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_FLAC, "FLAC", "*.flac;*.fla"},
    {BASS_CTYPE_STREAM_FLAC_OGG, "FLAC (Ogg)", "*.oga"},
};

constexpr plugin::Rule rules[] = {
    {"flac", "flac", BASS_CTYPE_STREAM_FLAC},
    {"ogg", "flac", BASS_CTYPE_STREAM_FLAC_OGG},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
