// Format plug-in: The True Audio lossless format.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_TTA, "TTA", "*.tta"},
};

constexpr plugin::Rule rules[] = {
    {"tta", "tta", BASS_CTYPE_STREAM_TTA},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
