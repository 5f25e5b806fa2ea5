// Format plug-in: Speex in Ogg.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_SPX, "Speex", "*.spx"},
};

constexpr plugin::Rule rules[] = {
    {"ogg", "speex", BASS_CTYPE_STREAM_SPX},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
