// Format plug-ins (plugin_api.h) loaded with dlopen, and the streams they open.
#pragma once

#include <string>

#include "platform/audio/decoder.h"

namespace audio {

struct PluginStream {
    std::unique_ptr<Decoder> decoder;
    HPLUGIN plugin = 0;
};

// Offers the file to every loaded plug-in in load order; the first that
// opens it wins. container and codec are what FFmpeg recognised ("" when it
// could not read the file at all).
PluginStream openWithPlugins(const std::string& path, const std::string& container, const std::string& codec);

}  // namespace audio
