// Format plug-in: Monkey's Audio.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_APE, "Monkey's Audio", "*.ape;*.mac"},
};

// A file is matched only when the demuxer is "ape" and the codec is also "ape".
constexpr plugin::Rule rules[] = {
    {"ape", "ape", BASS_CTYPE_STREAM_APE},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
