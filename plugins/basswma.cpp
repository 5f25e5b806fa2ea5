// Format plug-in: Windows Media Audio: standard, professional, lossless and voice.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_WMA, "Windows Media Audio", "*.wma"},
};

constexpr plugin::Rule rules[] = {
    {"asf", "wmav1", BASS_CTYPE_STREAM_WMA},
    {"asf", "wmav2", BASS_CTYPE_STREAM_WMA},
    {"asf", "wmapro", BASS_CTYPE_STREAM_WMA},
    {"asf", "wmalossless", BASS_CTYPE_STREAM_WMA},
    {"asf", "wmavoice", BASS_CTYPE_STREAM_WMA},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
