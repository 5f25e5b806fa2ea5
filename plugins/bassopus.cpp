// Format plug-in: Opus in Ogg and WebM.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_OPUS, "Opus", "*.opus"},
};

constexpr plugin::Rule rules[] = {
    {"ogg", "opus", BASS_CTYPE_STREAM_OPUS},
    {"matroska,webm", "opus", BASS_CTYPE_STREAM_OPUS},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
