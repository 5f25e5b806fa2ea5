/*
 * Reads and sets the system mixer's volume, mute and balance on two lines, the speakers (master)
 * and the wave line. refreshSystemVolume reopens the mixer and records in the shared SystemVolume
 * which controls exist (-1 when absent), along with the master's channel count and balance. Every
 * read and write passes through these ids, so an absent control fails without touching the mixer.
 * Operations wrapped in reviving reopen the mixer after a failure and try once more. Balance runs
 * from -16 to 16 in sixteenths; positive means the right side is quieter.
 */
#include "audio/system_volume.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/app_state.h"
#include "platform/system_mixer.h"

namespace {

// Control ids: two per line, the volume then the mute switch.
constexpr std::int32_t MasterVolumeId = 0;
// Ids of 2 and above belong to the wave line, as lineOf shows.
constexpr std::int32_t MasterMuteId = 1;
constexpr std::int32_t WaveVolumeId = 2;
constexpr std::int32_t WaveMuteId = 3;

// The mute state was last seen as on.
bool muteSeen = false;

SystemMixerLine lineOf(std::int32_t control) {
    return control >= WaveVolumeId ? SystemMixerLine::Wave : SystemMixerLine::Speakers;
}

bool readValues(std::int32_t control, std::uint32_t* values, std::uint32_t count) {
    // A control of -1 (absent) fails at once.
    return control >= 0 && systemMixerReadVolume(lineOf(control), values, count);
}

bool writeValues(std::int32_t control, const std::uint32_t* values, std::uint32_t count) {
    return control >= 0 && systemMixerWriteVolume(lineOf(control), values, count);
}

bool readMute(std::int32_t control, bool& muted) {
    return control >= 0 && systemMixerReadMute(lineOf(control), muted);
}

// The balance of the master line as its two channels stand; 0 unless the
// line has exactly two channels that can be read.
std::int32_t readBalance() {
    const SystemVolume& volume = systemVolume();
    // A master line seen with more than two channels has masterChannels 1, so it has no balance.
    if (volume.masterChannels != 2) return 0;
    std::uint32_t values[2] = {};
    if (!readValues(volume.masterVolumeControl, values, 2)) return 0;
    return balanceOf(values[0], values[1]);
}

// A mixer that stops answering (its sound server restarted, the card came
// back) is opened again and the operation tried once more; while it keeps
// failing, at most once a second.
bool reopenAfterFailure() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last{};
    const Clock::time_point now = Clock::now();
    // The first failure always reopens the mixer. Another failure within a second gives up without
    // reopening, and the static time is shared by every operation.
    if (last != Clock::time_point{} && now - last < std::chrono::seconds(1)) return false;
    last = now;
    refreshSystemVolume();
    return true;
}

template <class Operation>
bool reviving(Operation operation) {
    // The second try runs only when the reopen happened.
    return operation() || (reopenAfterFailure() && operation());
}

bool setVolumeOnce(bool wave, std::uint32_t value) {
    SystemVolume& volume = systemVolume();
    // Without auto-centre, the master line keeps its balance. Both channels get the value, then
    // the quieter side is scaled: balance 4 and value 32000 give the right side (12×32000+8)/16 =
    // 24000, while the left stays 32000.
    if (!wave && !appState().isVolumeAutoCenter) {
        std::uint32_t values[2] = {};
        if (!readValues(volume.masterVolumeControl, values, 2)) return false;
        volume.balance = readBalance();
        values[0] = values[1] = value;
        if (volume.masterChannels > 1 && volume.balance != 0) {
            // The quieter side keeps its share of the louder one.
            const std::uint32_t quieter =
                static_cast<std::uint32_t>(
                    (16 - std::abs(volume.balance)) * static_cast<std::int64_t>(value) + 8) /
                16;
            values[volume.balance > 0 ? 1 : 0] = quieter;
        }
        return writeValues(volume.masterVolumeControl, values, 2);
    }
    const std::int32_t control = wave ? volume.waveVolumeControl : volume.masterVolumeControl;
    std::uint32_t current = 0;
    // The single-value path reads first, so a control that cannot be read is not written.
    if (!readValues(control, &current, 1)) return false;
    return writeValues(control, &value, 1);
}

}  // namespace

SystemVolume& systemVolume() {
    static SystemVolume volume;
    return volume;
}

std::int32_t balanceOf(std::uint32_t left, std::uint32_t right) {
    const auto l = static_cast<std::int64_t>(left);
    const auto r = static_cast<std::int64_t>(right);
    if (l == r) return 0;
    // left 32000 and right 24000 give 16 − (384000+16000)/32000 = 16 − 12 = 4. A zero side with a
    // nonzero other gives ±16, and the divisor is never zero because the louder side is the one
    // divided by.
    if (r < l) return static_cast<std::int32_t>(16 - (16 * r + l / 2) / l);
    return static_cast<std::int32_t>((16 * l + r / 2) / r - 16);
}

void refreshSystemVolume() {
    SystemVolume& volume = systemVolume();
    volume.masterChannels = 0;
    volume.masterVolumeControl = volume.masterMuteControl = -1;
    volume.waveVolumeControl = volume.waveMuteControl = -1;
    systemMixerReopen();
    SystemMixerLineInfo info;
    if (systemMixerLineInfo(SystemMixerLine::Speakers, info)) {
        // More than two channels count as one, which turns balance handling off.
        volume.masterChannels = info.channels > 2 ? 1 : info.channels;
        if (info.volume) volume.masterVolumeControl = MasterVolumeId;
        if (info.mute) volume.masterMuteControl = MasterMuteId;
    }
    if (systemMixerLineInfo(SystemMixerLine::Wave, info)) {
        if (info.volume) volume.waveVolumeControl = WaveVolumeId;
        if (info.mute) volume.waveMuteControl = WaveMuteId;
    }
    volume.balance = readBalance();
}

std::int32_t getSystemVolume(bool wave) {
    std::uint32_t value = 0;
    const bool read = reviving([&] {
        const SystemVolume& volume = systemVolume();
        return readValues(wave ? volume.waveVolumeControl : volume.masterVolumeControl, &value, 1);
    });
    return read ? static_cast<std::int32_t>(value) : -1;
}

void setSystemVolume(bool wave, std::uint32_t value) {
    value = std::min<std::uint32_t>(value, 65535);
    reviving([&] { return setVolumeOnce(wave, value); });
}

bool isSystemMuted(bool wave) {
    bool muted = false;
    const bool read = reviving([&] {
        const SystemVolume& volume = systemVolume();
        return readMute(wave ? volume.waveMuteControl : volume.masterMuteControl, muted);
    });
    if (!read) return false;
    // Only the first read that finds mute on refreshes the mixer state; later reads while still
    // muted do not, until mute is seen off again.
    if (!muted) {
        muteSeen = false;
    } else if (!muteSeen) {
        refreshSystemVolume();
        muteSeen = true;
    }
    return muted;
}

void toggleSystemMute(bool wave) {
    refreshSystemVolume();
    const SystemVolume& volume = systemVolume();
    bool muted = false;
    // After a failed read the mixer is refreshed once more; if the read fails again, nothing is
    // toggled.
    if (!readMute(wave ? volume.waveMuteControl : volume.masterMuteControl, muted)) {
        refreshSystemVolume();
        if (!readMute(wave ? volume.waveMuteControl : volume.masterMuteControl, muted)) return;
    }
    const std::int32_t control = wave ? volume.waveMuteControl : volume.masterMuteControl;
    systemMixerWriteMute(lineOf(control), !muted);
}

void shiftBalance(bool towardLeft) {
    SystemVolume& volume = systemVolume();
    // With useCoreAudio set, the balance is not shifted.
    if (volume.useCoreAudio) return;
    std::uint32_t values[2] = {};
    if (!reviving([&] { return readValues(volume.masterVolumeControl, values, 2); })) return;
    // With fewer than two channels, the values read are written back unchanged.
    if (volume.masterChannels < 2) {
        writeValues(volume.masterVolumeControl, values, 2);
        return;
    }
    const std::int64_t loudest = std::max(values[0], values[1]);
    // Moving toward the left raises the balance, capped at 16, and the louder channel's value is
    // kept. At balance 16 the right side becomes 0.
    volume.balance = towardLeft ? std::min(volume.balance + 1, 16) : std::max(volume.balance - 1, -16);
    values[0] = values[1] = static_cast<std::uint32_t>(loudest);
    if (volume.balance > 0) values[1] = static_cast<std::uint32_t>((16 - volume.balance) * loudest / 16);
    if (volume.balance < 0) values[0] = static_cast<std::uint32_t>((volume.balance + 16) * loudest / 16);
    writeValues(volume.masterVolumeControl, values, 2);
}
