// Format plug-in: Tom's lossless Audio Kompressor.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_TAK, "TAK", "*.tak"},
};

constexpr plugin::Rule rules[] = {
    {"tak", "tak", BASS_CTYPE_STREAM_TAK},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
