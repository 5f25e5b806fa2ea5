// Format plug-in: WavPack.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_WV, "WavPack", "*.wv"},
};

// One rule: only the "wv" demuxer paired with the "wavpack" codec is accepted.
constexpr plugin::Rule rules[] = {
    {"wv", "wavpack", BASS_CTYPE_STREAM_WV},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
