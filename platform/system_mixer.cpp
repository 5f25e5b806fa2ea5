/*
 * Drives the default card's ALSA simple mixer for two lines through one process-wide handle that
 * is opened lazily. handle() opens it on first use, and the tried flag stops a failed or dropped
 * mixer from being opened again until systemMixerReopen or systemMixerClose is called. open always
 * closes first, so the handle and its loop descriptors are replaced together. While the mixer is
 * open, its poll descriptors sit in the message loop. The loop's callback lets ALSA refresh its
 * cached values, closes the mixer on error and then calls the watcher. Volumes cross the boundary
 * through toRaw and fromRaw, which map 0…65535 onto the range that volumeRange has checked.
 */
#include "platform/system_mixer.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/message_queue.h"

namespace {

// Lets unique_ptr close the mixer, so each early return in open releases a handle that was only
// partly set up.
struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerPtr = std::unique_ptr<snd_mixer_t, MixerCloser>;

// The single mixer state; handle is null while the mixer is closed or was never opened.
struct SystemMixer {
    MixerPtr handle;
    std::vector<int> watched;  // descriptors joined to the message loop
    std::function<void()> watcher;
    bool tried = false;  // opening was tried since the last reopen
};

// Function-local static, built on the first call.
SystemMixer& mixer() {
    static SystemMixer instance;
    return instance;
}

// Speakers maps to the "Master" element; any other line maps to "PCM".
const char* elementName(SystemMixerLine line) {
    return line == SystemMixerLine::Speakers ? "Master" : "PCM";
}

// Declared ahead because watch registers it with the loop before its definition.
void onMixerReadable();

void unwatch(SystemMixer& m) {
    for (int fd : m.watched) removeLoopDescriptor(fd);
    m.watched.clear();
}

void watch(SystemMixer& m) {
    // A count of zero or less joins nothing. Only the filled entries are joined, since filled can
    // be smaller than count.
    const int count = snd_mixer_poll_descriptors_count(m.handle.get());
    if (count <= 0) return;
    std::vector<pollfd> fds(static_cast<std::size_t>(count));
    const int filled = snd_mixer_poll_descriptors(m.handle.get(), fds.data(), static_cast<unsigned>(count));
    for (int i = 0; i < filled; ++i) {
        m.watched.push_back(fds[static_cast<std::size_t>(i)].fd);
        addLoopDescriptor(fds[static_cast<std::size_t>(i)].fd, onMixerReadable);
    }
}

// Descriptors leave the loop before the handle that owns them is closed.
void close(SystemMixer& m) {
    unwatch(m);
    m.handle.reset();
}

// ALSA reports a card or server it cannot reach on stderr; here that is a
// line that reads -1.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool open(SystemMixer& m) {
    close(m);
    // Set before any step that can fail, so handle() does not retry a failed open on every read.
    m.tried = true;
    snd_lib_error_set_handler(ignoreAlsaError);
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return false;
    // Owned from here on, so each failing step below closes it on return.
    MixerPtr handle(raw);
    if (snd_mixer_attach(handle.get(), "default") < 0) return false;
    if (snd_mixer_selem_register(handle.get(), nullptr, nullptr) < 0) return false;
    if (snd_mixer_load(handle.get()) < 0) return false;
    // Stored only once loading succeeded; watch reads the descriptors through the stored handle.
    m.handle = std::move(handle);
    watch(m);
    return true;
}

snd_mixer_t* handle() {
    SystemMixer& m = mixer();
    // After a failed open or a close on error, tried stays set and this returns null until a
    // reopen.
    if (!m.handle && !m.tried) open(m);
    return m.handle.get();
}

snd_mixer_elem_t* element(SystemMixerLine line) {
    snd_mixer_t* h = handle();
    if (!h) return nullptr;
    snd_mixer_selem_id_t* id = nullptr;
    // The id lives on this function's stack. Only the element it finds, which belongs to the
    // mixer, is returned.
    snd_mixer_selem_id_alloca(&id);
    // Index 0 picks the first element with that name.
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, elementName(line));
    return snd_mixer_find_selem(h, id);
}

// A mono element gives just MONO. Otherwise the result holds each channel from front-left through
// LAST that the element has, in that order. A stereo element gives FRONT_LEFT, FRONT_RIGHT.
std::vector<snd_mixer_selem_channel_id_t> playbackChannels(snd_mixer_elem_t* e) {
    std::vector<snd_mixer_selem_channel_id_t> channels;
    if (snd_mixer_selem_is_playback_mono(e)) {
        channels.push_back(SND_MIXER_SCHN_MONO);
        return channels;
    }
    for (int c = SND_MIXER_SCHN_FRONT_LEFT; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        if (snd_mixer_selem_has_playback_channel(e, channel)) channels.push_back(channel);
    }
    return channels;
}

struct Range {
    long min = 0;
    long max = 0;
};

bool volumeRange(snd_mixer_elem_t* e, Range& range) {
    // A range with max > min is required, so fromRaw never divides by zero.
    if (!e || !snd_mixer_selem_has_playback_volume(e)) return false;
    if (snd_mixer_selem_get_playback_volume_range(e, &range.min, &range.max) < 0) return false;
    return range.max > range.min;
}

// Nearest step both ways: raw = min + v·span/65535, v = (raw − min)·65535/span.
long toRaw(std::uint32_t value, const Range& range) {
    const auto span = static_cast<std::int64_t>(range.max - range.min);
    const std::int64_t v = std::min<std::uint32_t>(value, 65535);
    // Example on 0…100: value 32768 gives (32768·100+32767)/65535 = 50. Values above 65535 are
    // clamped and land on max.
    return range.min + static_cast<long>((v * span + 32767) / 65535);
}

std::uint32_t fromRaw(long raw, const Range& range) {
    const auto span = static_cast<std::int64_t>(range.max - range.min);
    const std::int64_t offset = std::clamp<std::int64_t>(raw - range.min, 0, span);
    // Example on 0…100: raw 50 gives (50·65535+50)/100 = 32768, so the value from toRaw reads back
    // unchanged. A raw value outside the range is clamped first.
    return static_cast<std::uint32_t>((offset * 65535 + span / 2) / span);
}

void onMixerReadable() {
    SystemMixer& m = mixer();
    // A wakeup that arrives after close finds no handle and changes nothing.
    if (!m.handle) return;
    if (snd_mixer_handle_events(m.handle.get()) < 0) {
        // The server or the card went away: a descriptor that stays readable
        // would wake the loop for ever. Reads fail until the next reopen.
        close(m);
    }
    // Runs after a close too, so the watcher sees the reads start failing.
    if (m.watcher) m.watcher();
}

}  // namespace

bool systemMixerReopen() {
    return open(mixer());
}

void systemMixerClose() {
    SystemMixer& m = mixer();
    close(m);
    // With tried cleared, the next read opens the mixer again.
    m.tried = false;
}

bool systemMixerLineInfo(SystemMixerLine line, SystemMixerLineInfo& info) {
    snd_mixer_elem_t* e = element(line);
    // Cleared before the lookup, so a missing line leaves every field at its default.
    info = SystemMixerLineInfo{};
    if (!e) return false;
    info.volume = snd_mixer_selem_has_playback_volume(e) != 0;
    info.mute = snd_mixer_selem_has_playback_switch(e) != 0;
    info.channels = static_cast<std::uint32_t>(playbackChannels(e).size());
    return true;
}

bool systemMixerReadVolume(SystemMixerLine line, std::uint32_t* values, std::uint32_t count) {
    snd_mixer_elem_t* e = element(line);
    Range range;
    if (!values || count == 0 || count > 2 || !volumeRange(e, range)) return false;
    const std::vector<snd_mixer_selem_channel_id_t> channels = playbackChannels(e);
    if (channels.empty()) return false;
    if (count == 1) {
        // Starting at min, the highest raw value over all channels wins.
        long loudest = range.min;
        for (snd_mixer_selem_channel_id_t channel : channels) {
            long raw = 0;
            if (snd_mixer_selem_get_playback_volume(e, channel, &raw) < 0) return false;
            loudest = std::max(loudest, raw);
        }
        values[0] = fromRaw(loudest, range);
        return true;
    }
    // With count 2, a stereo line reads front-left into values[0] and front-right into values[1].
    const snd_mixer_selem_channel_id_t sides[2] = {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT};
    for (std::uint32_t i = 0; i < 2; ++i) {
        // A mono line answers for both sides.
        const snd_mixer_selem_channel_id_t channel = channels.size() == 1 ? channels[0] : sides[i];
        long raw = 0;
        if (snd_mixer_selem_get_playback_volume(e, channel, &raw) < 0) return false;
        values[i] = fromRaw(raw, range);
    }
    return true;
}

bool systemMixerWriteVolume(SystemMixerLine line, const std::uint32_t* values, std::uint32_t count) {
    snd_mixer_elem_t* e = element(line);
    Range range;
    if (!values || count == 0 || count > 2 || !volumeRange(e, range)) return false;
    const std::vector<snd_mixer_selem_channel_id_t> channels = playbackChannels(e);
    // A single value, or a mono line, sets every channel to values[0]; values[1] is not used for a
    // mono line.
    if (count == 1 || channels.size() == 1) {
        return snd_mixer_selem_set_playback_volume_all(e, toRaw(values[0], range)) >= 0;
    }
    // && skips the right side when writing the left side fails.
    return snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, toRaw(values[0], range)) >= 0 &&
           snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, toRaw(values[1], range)) >= 0;
}

bool systemMixerReadMute(SystemMixerLine line, bool& muted) {
    snd_mixer_elem_t* e = element(line);
    if (!e || !snd_mixer_selem_has_playback_switch(e)) return false;
    const std::vector<snd_mixer_selem_channel_id_t> channels = playbackChannels(e);
    int on = 0;
    // The first playback channel's switch stands for the whole line; an empty list falls back to
    // MONO.
    if (snd_mixer_selem_get_playback_switch(e, channels.empty() ? SND_MIXER_SCHN_MONO : channels[0], &on) < 0)
        return false;
    muted = on == 0;
    return true;
}

bool systemMixerWriteMute(SystemMixerLine line, bool muted) {
    snd_mixer_elem_t* e = element(line);
    if (!e || !snd_mixer_selem_has_playback_switch(e)) return false;
    // Muting writes 0 (switch off) to every channel.
    return snd_mixer_selem_set_playback_switch_all(e, muted ? 0 : 1) >= 0;
}

void setSystemMixerWatcher(std::function<void()> changed) {
    mixer().watcher = std::move(changed);
}

bool systemMixerHandleEvents() {
    SystemMixer& m = mixer();
    if (!m.handle) return false;
    // Unlike the loop callback, this never calls the watcher. It closes on error just the same.
    const int handled = snd_mixer_handle_events(m.handle.get());
    if (handled < 0) {
        close(m);
        return false;
    }
    return handled > 0;
}
