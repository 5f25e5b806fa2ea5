// Format plug-in: AAC: raw ADTS streams and AAC in MP4 files.
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_AAC, "Advanced Audio Coding", "*.aac;*.adts"},
    {BASS_CTYPE_STREAM_MP4, "Advanced Audio Coding (MP4)", "*.m4a;*.m4b;*.mp4"},
};

constexpr plugin::Rule rules[] = {
    {"aac", "aac", BASS_CTYPE_STREAM_AAC},
    {"mov,mp4,m4a,3gp,3g2,mj2", "aac", BASS_CTYPE_STREAM_MP4},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
