// The shared body of the format plug-ins: each plug-in names its formats and
// the (container, codec) pairs it decodes; FFmpeg does the decoding.
//
// A plug-in source is a format table, a rule table and one
// QUELMOR_FFMPEG_PLUGIN line, which defines the exported entry point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/bass.h"
#include "platform/audio/plugin_api.h"

namespace plugin {

struct Rule {
    const char* container;  // FFmpeg's demuxer name; null matches any
    const char* codec;      // FFmpeg's codec name
    std::uint32_t ctype;
};

struct FormatTable {
    const QuelmorPluginFormat* formats;
    std::uint32_t formatCount;
    const Rule* rules;
    std::size_t ruleCount;
    std::uint32_t version;
};

// The plug-in description for `table` (which must outlive the plug-in), or
// null when the host speaks another interface version.
const QuelmorPlugin* describe(const FormatTable& table, std::uint32_t hostVersion);

}  // namespace plugin

#define QUELMOR_FFMPEG_PLUGIN(formats, rules)                                                                    \
    extern "C" __attribute__((visibility("default"))) const QuelmorPlugin* quelmor_plugin_entry(uint32_t host) { \
        static const plugin::FormatTable table{formats, sizeof(formats) / sizeof(formats[0]), rules,                    \
                                       sizeof(rules) / sizeof(rules[0]), 0x0100};                                \
        return plugin::describe(table, host);                                                                     \
    }
