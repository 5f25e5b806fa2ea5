// Format plug-in: Musepack, stream versions 7 and 8.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_MPC, "Musepack", "*.mpc;*.mpp;*.mp+"},
};

// Versions 7 and 8 have different demuxer and codec names, so each needs its own rule; both give
// one ctype.
constexpr plugin::Rule rules[] = {
    {"mpc", "musepack7", BASS_CTYPE_STREAM_MPC},
    {"mpc8", "musepack8", BASS_CTYPE_STREAM_MPC},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
