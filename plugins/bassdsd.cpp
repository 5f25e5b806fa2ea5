// Format plug-in: Direct Stream Digital files (DSF and DSDIFF).
#include "plugins/ffmpeg_plugin.h"

namespace {

constexpr QuelmorPluginFormat formats[] = {
    {BASS_CTYPE_STREAM_DSD, "Direct Stream Digital", "*.dsf;*.dff"},
};

constexpr plugin::Rule rules[] = {
    {"dsf", "dsd_lsbf_planar", BASS_CTYPE_STREAM_DSD},
    {"iff", "dsd_msbf", BASS_CTYPE_STREAM_DSD},
    {"iff", "dsd_msbf_planar", BASS_CTYPE_STREAM_DSD},
};

}  // namespace

QUELMOR_FFMPEG_PLUGIN(formats, rules)
