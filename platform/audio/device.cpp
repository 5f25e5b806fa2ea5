// The output device: BASS_Init and BASS_Free, the device list, the output's
// capabilities and load, the version and the error code.
#include <algorithm>
#include <mutex>
#include <set>

#include "platform/audio/bass.h"
#include "platform/audio/channel.h"
#include "platform/audio/mixer.h"
#include "platform/audio/output.h"
#include "platform/audio/stream_url.h"

using namespace audio;

namespace {

constexpr DWORD MaxOutputRate = 48000;  // higher rates only cost resampling work
// Asked for more than the maximum ("the best the device can do"), the output
// runs at the rate most music has, so that a CD-rate track passes through
// without any rate conversion here or in ALSA.
constexpr DWORD PreferredRate = 44100;
constexpr DWORD OutputChannels = 2;

struct DeviceState {
    std::mutex mutex;
    std::unique_ptr<Mixer> mixer;
    int device = -1;
    DWORD initFlags = 0;
    std::vector<OutputDevice> list;  // devices 1...; refreshed when a listing starts
    std::set<std::string> texts;     // names handed out stay valid for the process
};

DeviceState& state() {
    static DeviceState instance;
    return instance;
}

const char* keep(DeviceState& s, const std::string& text) {
    return s.texts.insert(text).first->c_str();
}

}  // namespace

DWORD BASS_GetVersion() {
    return (BASSVERSION << 16) | 0x0100;
}

int BASS_ErrorGetCode() {
    return lastError();
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND, const void*) {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.mixer) {
        setError(BASS_ERROR_ALREADY);
        return false;
    }
    if (device == -1) device = 1;
    if (device < 0) {
        setError(BASS_ERROR_DEVICE);
        return false;
    }
    DWORD rate = freq && freq <= MaxOutputRate ? std::max<DWORD>(freq, 8000) : PreferredRate;
    std::unique_ptr<Output> output;
    if (device == 0) {
        output = openNullOutput(rate, OutputChannels);
    } else {
        s.list = listAlsaDevices();
        if (static_cast<std::size_t>(device) > s.list.size()) {
            setError(BASS_ERROR_DEVICE);
            return false;
        }
        int error = BASS_ERROR_DEVICE;
        output = openAlsaOutput(s.list[static_cast<std::size_t>(device) - 1].driver, rate, OutputChannels, error);
        if (!output) {
            setError(error);
            return false;
        }
    }
    s.mixer = std::make_unique<Mixer>(std::move(output));
    s.device = device;
    s.initFlags = flags;
    setError(BASS_OK);
    return true;
}

BOOL BASS_Free() {
    cancelUrlOpens();
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.mixer) {
        setError(BASS_ERROR_INIT);
        return false;
    }
    freeChannelsWhere([](const Channel&) { return true; });
    s.mixer.reset();
    s.device = -1;
    setError(BASS_OK);
    return true;
}

DWORD BASS_GetDevice() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.mixer) {
        setError(BASS_ERROR_INIT);
        return static_cast<DWORD>(-1);
    }
    setError(BASS_OK);
    return static_cast<DWORD>(s.device);
}

BOOL BASS_IsStarted() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    return s.mixer && !s.mixer->outputFailed();
}

BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    if (!info) {
        setError(BASS_ERROR_ILLPARAM);
        return false;
    }
    DWORD inUse = (s.mixer && s.device == static_cast<int>(device)) ? BASS_DEVICE_INIT : 0;
    if (device == 0) {
        *info = {"No sound", "", BASS_DEVICE_ENABLED | inUse};
        setError(BASS_OK);
        return true;
    }
    // A listing walks 1, 2, 3, ...: read the system's list when it starts.
    if (device == 1 || s.list.empty()) s.list = listAlsaDevices();
    if (device > s.list.size()) {
        setError(BASS_ERROR_DEVICE);
        return false;
    }
    const OutputDevice& entry = s.list[device - 1];
    *info = {keep(s, entry.name), keep(s, entry.driver), entry.flags | inUse};
    setError(BASS_OK);
    return true;
}

BOOL BASS_GetInfo(BASS_INFO* info) {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.mixer) {
        setError(BASS_ERROR_INIT);
        return false;
    }
    if (!info) {
        setError(BASS_ERROR_ILLPARAM);
        return false;
    }
    *info = BASS_INFO{};
    info->flags = DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                  DSCAPS_SECONDARY16BIT;
    if (s.device == 0) info->flags |= DSCAPS_EMULDRIVER;  // nothing real behind "No sound"
    info->minrate = 8000;
    info->maxrate = MaxOutputRate;
    info->minbuf = s.mixer->latencyMs();
    info->latency = s.mixer->latencyMs();
    info->initflags = s.initFlags;
    info->speakers = s.mixer->channels();
    info->freq = s.mixer->rate();
    setError(BASS_OK);
    return true;
}

float BASS_GetCPU() {
    return mixerCpuPercent();
}
