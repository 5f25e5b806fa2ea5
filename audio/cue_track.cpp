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

bool isVirtualTrackPath(const char16_t* path) {
    if (!path || !path[0]) return false;
    std::u16string text(path);
    std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0 || slash + 1 == text.size()) return false;
    struct stat info{};
    if (::stat(utf16ToPath(text).c_str(), &info) == 0) return false;
    // The parent is the sheet or the audio file that holds one, never a
    // folder: a missing file in an existing folder is just missing.
    return ::stat(utf16ToPath(text.substr(0, slash)).c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
