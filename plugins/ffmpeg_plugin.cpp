/*
 * Connects a plug-in's rule table to the host. describe records the table and returns a static
 * description whose open callback is openStream, so describe must succeed before any open.
 * openStream checks the host's probe hint against the rules, opens the file through the FFmpeg
 * decoder with ruleType choosing the ctype, and copies the decoder's format into the host's info.
 * It then hands back the decoder with a fixed set of callbacks, which cast the opaque pointer back
 * to the decoder; closeStream deletes it.
 */
#include "plugins/ffmpeg_plugin.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <limits>

#include "platform/audio/decoder_ffmpeg.h"

namespace plugin {

namespace {

// Stays null until describe succeeds, and openStream refuses every path while it is null.
const FormatTable* activeTable = nullptr;  // one plug-in per shared object

bool ruleMatches(const Rule& rule, const char* container, const char* codec) {
    // Codec names must be equal. A null rule container accepts any demuxer, even a null one, while
    // a named container needs an equal non-null name.
    if (!codec || std::strcmp(rule.codec, codec) != 0) return false;
    return !rule.container || (container && std::strcmp(rule.container, container) == 0);
}

DWORD ruleType(const AVFormatContext* format, const AVCodecParameters* codec, const void* context) {
    const auto* table = static_cast<const FormatTable*>(context);
    std::string container = audio::containerName(format);
    std::string name = audio::codecName(codec);
    for (std::size_t i = 0; i < table->ruleCount; ++i) {
        // The first matching rule in table order wins; 0 means no rule matched.
        if (ruleMatches(table->rules[i], container.c_str(), name.c_str())) return table->rules[i].ctype;
    }
    return 0;
}

audio::Decoder* decoderOf(void* stream) {
    return static_cast<audio::Decoder*>(stream);
}

int32_t readStream(void* stream, int16_t* out, int32_t frames) {
    audio::ReadResult result = decoderOf(stream)->read(out, frames);
    if (result.status == audio::ReadStatus::Data) return result.frames;
    // Maps decoder results onto the host's convention: a frame count for data, 0 at the end of the
    // stream, and -1 for any other status.
    return result.status == audio::ReadStatus::Ended ? 0 : -1;
}

int seekStream(void* stream, uint64_t frame) {
    return decoderOf(stream)->seek(frame) ? 1 : 0;
}

const char* streamTags(void* stream, uint32_t kind) {
    return decoderOf(stream)->tags(kind);
}

uint64_t streamFilePosition(void* stream, uint32_t mode) {
    return decoderOf(stream)->filePosition(mode);
}

void closeStream(void* stream) {
    delete decoderOf(stream);
}

constexpr QuelmorStreamOps streamOps{readStream, seekStream, streamTags, streamFilePosition, closeStream};

void* openStream(const char* path, const QuelmorProbeHint* hint, QuelmorStreamInfo* info,
                 const QuelmorStreamOps** ops) {
    if (!path || !info || !ops || !activeTable) return nullptr;
    // With no hint, or a hint that names no codec, the file is always opened and typed by
    // ruleType.
    if (hint && hint->codec) {
        // The host's demuxers already looked: refuse what is not ours without reopening.
        bool ours = false;
        for (std::size_t i = 0; i < activeTable->ruleCount && !ours; ++i) {
            ours = ruleMatches(activeTable->rules[i], hint->container, hint->codec);
        }
        if (!ours) return nullptr;
    }
    audio::FfmpegOpenOptions options;
    options.typer = ruleType;
    options.typerContext = activeTable;
    audio::OpenResult opened = audio::openFfmpegFile(path, options);
    if (!opened.decoder) return nullptr;
    const audio::StreamFormat& format = opened.decoder->format();
    info->rate = format.rate;
    info->channels = format.channels;
    info->origres = format.origres;
    info->ctype = format.ctype;
    info->length_frames = format.lengthFrames;
    *ops = &streamOps;
    // Ownership passes to the host, which hands the pointer back to closeStream for deletion.
    return opened.decoder.release();
}

}  // namespace

const QuelmorPlugin* describe(const FormatTable& table, std::uint32_t hostVersion) {
    static QuelmorPlugin description{};
    // On a version mismatch, null is returned and the active table is left as it was.
    if (hostVersion != QUELMOR_PLUGIN_API_VERSION) return nullptr;
    activeTable = &table;
    description.api_version = QUELMOR_PLUGIN_API_VERSION;
    description.version = table.version;
    description.format_count = table.formatCount;
    description.formats = table.formats;
    description.open = openStream;
    return &description;
}

}  // namespace plugin
