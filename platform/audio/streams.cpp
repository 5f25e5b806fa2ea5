// Creating and freeing channels: file streams (built-in formats first, then
// the plug-ins), tracker modules and internet streams.
#include <limits>

#include "platform/audio/bass.h"
#include "platform/audio/channel.h"
#include "platform/audio/decoder_ffmpeg.h"
#include "platform/audio/decoder_openmpt.h"
#include "platform/audio/mixer.h"
#include "platform/audio/path_argument.h"
#include "platform/audio/plugins.h"
#include "platform/audio/stream_url.h"

using namespace audio;

namespace {

// BASS_UNICODE only tells how to read the path argument, so the registered channel keeps every
// other flag.
constexpr DWORD KeptFlags = ~BASS_UNICODE;

// A playing channel needs a device; a decoding one does not.
bool deviceReadyFor(DWORD flags) {
    // A nonzero mixer rate is taken as a sign that an output device is running.
    if ((flags & BASS_STREAM_DECODE) || mixerRate() != 0) return true;
    setError(BASS_ERROR_INIT);
    return false;
}

DWORD finish(std::unique_ptr<Decoder> decoder, DWORD flags, bool music, HPLUGIN plugin, const std::string& name) {
    DWORD handle = registerChannel(std::move(decoder), flags & KeptFlags, music, plugin, name);
    // Set after registration, so a successful create always leaves BASS_OK.
    setError(BASS_OK);
    return handle;
}

}  // namespace

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    // Only on-disk paths opened from the start are supported; memory, offset and length are
    // rejected.
    if (mem || !file || offset || length) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    if (!deviceReadyFor(flags)) return 0;
    std::string path = pathArgument(file, flags);
    FfmpegOpenOptions options;
    options.prescan = (flags & BASS_STREAM_PRESCAN) != 0;
    OpenResult builtin = openFfmpegFile(path, options);
    if (builtin.decoder) return finish(std::move(builtin.decoder), flags, false, 0, path);
    // The file could not be opened at all, so the plug-ins are not tried.
    if (builtin.error == BASS_ERROR_FILEOPEN) {
        setError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    // The plug-ins receive the container and codec that the built-in probe found.
    PluginStream fromPlugin = openWithPlugins(path, builtin.container, builtin.codec);
    if (fromPlugin.decoder) return finish(std::move(fromPlugin.decoder), flags, false, fromPlugin.plugin, path);
    // NOTAUDIO from the probe is kept; every other failure is reported as FILEFORM.
    setError(builtin.error == BASS_ERROR_NOTAUDIO ? BASS_ERROR_NOTAUDIO : BASS_ERROR_FILEFORM);
    return 0;
}

HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
    if (!url) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    if (!deviceReadyFor(flags)) return 0;
    UrlOpenResult opened = openUrlStream(url, offset, flags, proc, user);
    if (!opened.decoder) {
        setError(opened.error);
        return 0;
    }
    return finish(std::move(opened.decoder), flags, false, 0, url);
}

void BASS_StreamCancelURL() {
    cancelUrlOpens();
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq) {
    if (mem || !file || offset || length) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    if (!deviceReadyFor(flags)) return 0;
    std::string path = pathArgument(file, flags);
    // With freq 0 and a mixer at 48000 the module renders at 48000; a decoding load with no device
    // falls back to 44100.
    std::uint32_t rate = freq ? freq : (mixerRate() ? mixerRate() : 44100);
    OpenResult module = openModuleFile(path, rate, flags);
    if (!module.decoder) {
        setError(module.error);
        return 0;
    }
    return finish(std::move(module.decoder), flags, true, 0, path);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    // On failure this returns false without setting an error here.
    if (!freeChannel(handle)) return false;
    setError(BASS_OK);
    return true;
}

BOOL BASS_MusicFree(HMUSIC handle) {
    // Modules are freed through the same path as streams.
    return BASS_StreamFree(handle);
}

QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
    // Returned both for a bad handle and for a mode the decoder cannot report.
    constexpr QWORD Unknown = std::numeric_limits<QWORD>::max();
    ChannelPtr channel = findChannel(handle);
    if (!channel) return Unknown;
    std::lock_guard lock(channel->lock);
    // A channel that was found but freed by another thread before the lock was taken is rejected
    // here.
    if (channel->freed || !channel->decoder) {
        setError(BASS_ERROR_HANDLE);
        return Unknown;
    }
    QWORD position = channel->decoder->filePosition(mode);
    // A decoder that returns Unknown for this mode produces NOTAVAIL instead of a handle error.
    setError(position == Unknown ? BASS_ERROR_NOTAVAIL : BASS_OK);
    return position;
}
