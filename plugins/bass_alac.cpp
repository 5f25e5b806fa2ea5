// Format plug-in: Apple Lossless in MP4 files.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_ALAC, "Apple Lossless", "*.m4a;*.alac"},
};

constexpr plugin::Rule rules[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", "alac", BASS_CTYPE_STREAM_ALAC},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
