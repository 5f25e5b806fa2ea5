#include "audio/cue_track.h"

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "audio/audio_engine.h"
#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "platform/code_page.h"

namespace {

std::atomic<CueTrackOpener> currentOpener{nullptr};

}  // namespace

std::size_t virtualTrackSlash(const char16_t* path) {
    if (!path || !path[0]) return std::u16string::npos;
    const std::u16string text(path);
    std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0 || slash + 1 == text.size()) return std::u16string::npos;
    struct stat info{};
    if (::stat(utf16ToPath(text).c_str(), &info) == 0) return std::u16string::npos;
    // The sheet is the nearest part of the path that exists. A title written
    // with a '/' of its own (a path handed in from outside, or saved so) puts
    // more than one component after it. The part that exists must be a file,
    // never a folder: a missing file in an existing folder is just missing.
    for (; slash != std::u16string::npos && slash > 0; slash = text.rfind(u'/', slash - 1)) {
        if (::stat(utf16ToPath(text.substr(0, slash)).c_str(), &info) != 0) continue;
        return S_ISREG(info.st_mode) ? slash : std::u16string::npos;
    }
    return std::u16string::npos;
}

bool isVirtualTrackPath(const char16_t* path) {
    return virtualTrackSlash(path) != std::u16string::npos;
}

void setCueTrackOpener(CueTrackOpener opener) {
    currentOpener = opener;
}

CueTrackOpener cueTrackOpener() {
    return currentOpener;
}

void placeCueTrack(std::int32_t startMs, std::int32_t lengthMs, bool wasRestarting) {
    AudioEngine& engine = audioEngine();
    EngineEvents& events = engineEvents();
    if (lengthMs <= 0) lengthMs = 1;
    engine.trackStartMs = startMs < 0 ? 0 : startMs;
    seekTo(0);
    events.setSeekBarLength(lengthMs);
    events.setSeekBarPosition(0);
    setTrackEnd(lengthMs);
    if (!wasRestarting || !engine.scanComplete) {
        engine.scanComplete = false;
        engine.restartInProgress = false;
        events.startWaveformScan();
    }
    events.repaintVisualiser();
}
