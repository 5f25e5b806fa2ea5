// BASS_Channel* operations on the channel registry: transport, state,
// positions, attributes, flags, information, tags and syncs.
#include <cmath>
#include <limits>

#include "platform/audio/bass.h"
#include "platform/audio/channel.h"
#include "platform/audio/mixer.h"

using namespace audio;

namespace {

// All bits set; the QWORD calls return it on failure, and BASS_ChannelBytes2Seconds refuses it as
// input.
constexpr QWORD Failed = std::numeric_limits<QWORD>::max();
// The only bits BASS_ChannelFlags may change after creation; all other bits of `flags` and `mask`
// are ignored.
constexpr DWORD ChangeableFlags = BASS_SAMPLE_LOOP | BASS_STREAM_AUTOFREE;

// Runs `operation` with the channel locked; a missing or freed channel fails
// with BASS_ERROR_HANDLE and gives `failure`.
template <typename Result, typename Operation>
Result withChannel(DWORD handle, Result failure, Operation operation) {
    // Lookup, then lock, then recheck freed, because freeChannel can run between the lookup and
    // the lock; the error is reset to BASS_OK before the operation so a success leaves no stale
    // code.
    ChannelPtr channel = findChannel(handle);
    if (!channel) return failure;
    std::lock_guard lock(channel->lock);
    if (channel->freed) {
        setError(BASS_ERROR_HANDLE);
        return failure;
    }
    setError(BASS_OK);
    return operation(*channel);
}

// Sets the thread's error and returns FALSE, so operations can fail in one line.
BOOL fail(int code) {
    setError(code);
    return false;
}

}  // namespace

// With restart the channel seeks to 0 and fails if that seek fails; an ended channel also tries to
// seek to 0, but a failed seek there is ignored and the channel is set playing anyway.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (channel.decodeOnly()) return fail(BASS_ERROR_DECODE);
        if (mixerRate() == 0) return fail(BASS_ERROR_START);
        if ((restart || channel.ended) && !channel.seekFrame(0)) {
            if (restart) return fail(BASS_ERROR_NOTAVAIL);
        }
        // Resuming from pause: the floor is raised to the frozen position so the reported position
        // does not dip below what was shown while paused.
        if (channel.state == PlayState::Paused && channel.frozenPosition >= 0) {
            channel.heardFloor = static_cast<std::uint64_t>(channel.frozenPosition);
        }
        channel.frozenPosition = -1;
        channel.state = PlayState::Playing;
        // Called after the state change, with the channel lock still held.
        wakeMixer();
        return true;
    });
}

BOOL BASS_ChannelPause(DWORD handle) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (channel.decodeOnly()) return fail(BASS_ERROR_DECODE);
        if (channel.state == PlayState::Paused) return fail(BASS_ERROR_ALREADY);
        if (channel.state != PlayState::Playing) return fail(BASS_ERROR_NOPLAY);
        // Freezes the heard position, which can lag position, so BASS_ChannelGetPosition shows a
        // steady value while paused.
        channel.frozenPosition = static_cast<std::int64_t>(heardPosition(channel));
        channel.state = PlayState::Paused;
        return true;
    });
}

BOOL BASS_ChannelStop(DWORD handle) {
    bool autoFree = false;
    BOOL done = withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (!channel.decodeOnly()) {
            // What was buffered for the output is dropped; a later play goes on from here.
            std::uint64_t heard = heardPosition(channel);
            channel.state = PlayState::Stopped;
            channel.frozenPosition = -1;
            if (heard != channel.position && !channel.ended && channel.decoder->seekable()) {
                channel.seekFrame(heard);
            } else if (channel.mix) {
                resetMixState(channel.mix.get());
                channel.heardFloor = channel.position;
            }
        }
        // Read under the lock, but freeChannel runs after withChannel returns, since freeChannel
        // takes the registry mutex and the channel lock itself.
        autoFree = (channel.flags & BASS_STREAM_AUTOFREE) != 0;
        return true;
    });
    if (done && autoFree) freeChannel(handle);
    return done;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    // Decode-only channels have no play state; they count as playing until ended is set.
    return withChannel(handle, BASS_ACTIVE_STOPPED, [](Channel& channel) -> DWORD {
        if (channel.decodeOnly()) return channel.ended ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
        switch (channel.state) {
        case PlayState::Playing:
            return channel.stalled ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
        case PlayState::Paused:
            return BASS_ACTIVE_PAUSED;
        default:
            return BASS_ACTIVE_STOPPED;
        }
    });
}

// `mask` selects the bits to change. Example: flags LOOP with mask LOOP|DECODE sets LOOP and
// leaves DECODE unchanged. Returns the resulting flags, or -1 cast to DWORD for a bad handle.
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask) {
    return withChannel(handle, static_cast<DWORD>(-1), [&](Channel& channel) -> DWORD {
        DWORD changing = mask & ChangeableFlags;
        channel.flags = (channel.flags & ~changing) | (flags & changing);
        return channel.flags;
    });
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    // Checked before the handle, so a null pointer fails with ILLPARAM even for a bad handle.
    if (!info) return fail(BASS_ERROR_ILLPARAM);
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        *info = BASS_CHANNELINFO{};
        info->freq = channel.format.rate;
        info->chans = channel.format.channels;
        info->flags = channel.flags;
        info->ctype = channel.format.ctype;
        info->origres = channel.format.origres;
        info->plugin = channel.plugin;
        // Points into the channel's own string, so it is valid only while the channel object
        // lives; an empty name gives null.
        info->filename = channel.filename.empty() ? nullptr : channel.filename.c_str();
        return true;
    });
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    return withChannel(handle, static_cast<const char*>(nullptr), [&](Channel& channel) -> const char* {
        // A decoder already released by freeChannel gives null and BASS_ERROR_NOTAVAIL.
        const char* block = channel.decoder ? channel.decoder->tags(tags) : nullptr;
        if (!block) setError(BASS_ERROR_NOTAVAIL);
        return block;
    });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    return withChannel(handle, Failed, [&](Channel& channel) -> QWORD {
        if (mode != BASS_POS_BYTE) {
            setError(BASS_ERROR_ILLTYPE);
            return Failed;
        }
        // A length of 0 is treated as unknown.
        if (channel.format.lengthFrames == 0) {
            setError(BASS_ERROR_NOTAVAIL);
            return Failed;
        }
        // Example: 44100 frames of stereo 16-bit data are 176400 bytes.
        return channel.format.lengthFrames * channel.bytesPerFrame();
    });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    return withChannel(handle, Failed, [&](Channel& channel) -> QWORD {
        if (mode != BASS_POS_BYTE) {
            setError(BASS_ERROR_ILLTYPE);
            return Failed;
        }
        // Based on the heard position, not on the decoder's read position.
        return heardPosition(channel) * channel.bytesPerFrame();
    });
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (mode != BASS_POS_BYTE) return fail(BASS_ERROR_ILLTYPE);
        // Bytes are floored to whole frames: for stereo 16-bit, byte 1003 gives frame 250. Seeking
        // to exactly the length is allowed, past it fails, and an unknown length skips that check.
        std::uint64_t frame = pos / channel.bytesPerFrame();
        if (channel.format.lengthFrames && frame > channel.format.lengthFrames) return fail(BASS_ERROR_POSITION);
        if (!channel.decoder->seekable()) return fail(BASS_ERROR_NOTAVAIL);
        if (!channel.seekFrame(frame)) return fail(BASS_ERROR_POSITION);
        return true;
    });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    return withChannel(handle, -1.0, [&](Channel& channel) -> double {
        if (pos == Failed) {  // a failed length or position stays a failure
            setError(BASS_ERROR_ILLPARAM);
            return -1.0;
        }
        // Partial frames are dropped before dividing by the rate. Example: 176402 bytes of stereo
        // 16-bit at 44100 Hz gives 44100 frames, 1.0 s.
        return static_cast<double>(pos / channel.bytesPerFrame()) / channel.format.rate;
    });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds) {
    return withChannel(handle, Failed, [&](Channel& channel) -> QWORD {
        // The negated comparison also rejects NaN.
        if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
            setError(BASS_ERROR_ILLPARAM);
            return Failed;
        }
        // Rounded to the nearest frame: 0.5 s at 44100 Hz gives 22050 frames, 88200 bytes for
        // stereo 16-bit.
        auto frames = static_cast<QWORD>(std::llround(seconds * channel.format.rate));
        return frames * channel.bytesPerFrame();
    });
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
        if (!std::isfinite(value)) return fail(BASS_ERROR_ILLPARAM);
        // Setting the value ends a running slide, and whoever waits for the
        // slide's end (a fade before a pause) hears of it.
        bool wasSliding = channel.volume.sliding();
        // Values outside 0..1 are clamped rather than refused.
        channel.volume.set(std::clamp(value, 0.0f, 1.0f));
        if (wasSliding) channel.syncs.fire(channel.handle, BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        return true;
    });
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
        if (!value) return fail(BASS_ERROR_ILLPARAM);
        *value = channel.volume.valueAt();
        return true;
    });
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
        // Negative targets are refused here while BASS_ChannelSetAttribute clamps them; targets
        // above 1 are lowered to 1.
        if (!std::isfinite(value) || value < 0.0f) return fail(BASS_ERROR_ILLPARAM);
        // If finishIfDue reports that the running slide completed, its SLIDE sync fires before a
        // new slide replaces it.
        if (channel.volume.finishIfDue()) channel.syncs.fire(channel.handle, BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        channel.volume.slideTo(std::min(value, 1.0f), time);
        // An instant slide has ended already; a timed one ends in the mixer's tick.
        if (!channel.volume.sliding()) {
            channel.syncs.fire(channel.handle, BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        } else {
            wakeMixer();
        }
        return true;
    });
}

BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
        // A slide whose time is up is finished here, so a caller polling this sees it end and gets
        // its SLIDE sync.
        if (channel.volume.finishIfDue()) channel.syncs.fire(channel.handle, BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        return channel.volume.sliding();
    });
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    return withChannel(handle, HSYNC{0}, [&](Channel& channel) -> HSYNC {
        // Only the low 24 bits are compared with the known kinds; the full type, higher bits
        // included, goes to syncs.add.
        DWORD kind = type & 0xFFFFFF;
        bool known = kind == BASS_SYNC_POS || kind == BASS_SYNC_END || kind == BASS_SYNC_META ||
                     kind == BASS_SYNC_SLIDE || kind == BASS_SYNC_STALL || kind == BASS_SYNC_FREE ||
                     kind == BASS_SYNC_OGG_CHANGE;
        if (!known) {
            setError(BASS_ERROR_ILLTYPE);
            return 0;
        }
        if (!proc) {
            setError(BASS_ERROR_ILLPARAM);
            return 0;
        }
        return channel.syncs.add(type, param, proc, user);
    });
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    return withChannel(handle, BOOL{false}, [&](Channel& channel) -> BOOL {
        // A sync handle that is not in this channel's list fails with BASS_ERROR_HANDLE.
        return channel.syncs.remove(sync) ? BOOL{true} : fail(BASS_ERROR_HANDLE);
    });
}
