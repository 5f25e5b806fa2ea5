/*
 * Keeps a process-wide registry that maps handles to shared Channel objects, and reads sample data
 * for each channel. readFrames pulls frames from the channel's decoder in slices that end at the
 * next position sync. It records played frames in a History ring, advances the frame position, and
 * fires POS, END, STALL, META and OGG_CHANGE syncs along the way. seekFrame resets the position,
 * the heard floor, the history and the mixer state together so they stay in step. Errors go into a
 * per-thread code that lastError reports. freeChannel first unregisters the handle, then marks the
 * channel freed under its lock, and releases the decoder after unlocking.
 */
#include "platform/audio/channel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>

namespace audio {

namespace {

// Per-thread, so a failure on one thread never overwrites the code another thread is about to
// read; each new thread starts at BASS_OK.
thread_local int threadError = BASS_OK;

// Every lookup, insertion and removal takes this mutex; the map holds shared pointers, so a caller
// keeps a channel alive after the mutex is released.
struct Registry {
    std::mutex mutex;
    std::map<DWORD, ChannelPtr> channels;
    DWORD nextHandle = 0x10000;  // 0 is failure and 1 the player's placeholder
};

// A function-local static, so the registry is built on first use and its construction is
// thread-safe under C++11 rules.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

// Called by seekFrame so the mixer's state matches the new position.
void resetMixState(MixState* state);  // mixer.cpp

// Changes only the calling thread's code; success must be set explicitly, as withChannel does
// before each operation.
void setError(int code) {
    threadError = code;
}

int lastError() {
    return threadError;
}

// Sizes the ring to Frames frames of `channels` interleaved samples, all zero, and makes
// `position` the number of the next frame to be pushed; the zeroed ring makes frames just before
// `position` read back as silence instead of data from before a seek.
void History::reset(std::uint32_t channels, std::uint64_t position) {
    channels_ = channels;
    end_ = position;
    ring_.assign(static_cast<std::size_t>(Frames) * channels, 0);
}

// Writes frame n at slot n % Frames and advances end_; an empty ring (reset never called, as for a
// decode-only channel) makes this a no-op.
void History::push(const std::int16_t* samples, std::uint32_t frames) {
    if (ring_.empty()) return;
    // Only the newest Frames frames can survive, so the older ones are skipped but still counted
    // in end_. Example: 20000 frames at end_ 0 skips 3616, sets end_ to 3616, then writes 16384
    // frames from slot 3616 on, wrapping to the start.
    if (frames > Frames) {
        samples += static_cast<std::size_t>(frames - Frames) * channels_;
        end_ += frames - Frames;
        frames = Frames;
    }
    // At most two runs: up to the ring's end, then from its start.
    while (frames > 0) {
        // Example: end_ 16000 and 1000 frames gives slot 16000 and a first run of 384 frames, then
        // slot 0 and a run of 616.
        auto slot = static_cast<std::uint32_t>(end_ % Frames);
        std::uint32_t run = std::min(frames, Frames - slot);
        std::memcpy(&ring_[static_cast<std::size_t>(slot) * channels_], samples,
                    static_cast<std::size_t>(run) * channels_ * sizeof(std::int16_t));
        samples += static_cast<std::size_t>(run) * channels_;
        end_ += run;
        frames -= run;
    }
}

// Zero-fills the output first so every frame outside the ring's window stays silent; `end` is
// clamped to end_, so a request past the newest frame returns the frames ending at end_ instead.
void History::copyEndingAt(std::uint64_t end, std::int16_t* out, std::uint32_t frames) const {
    std::memset(out, 0, static_cast<std::size_t>(frames) * channels_ * sizeof(std::int16_t));
    if (ring_.empty()) return;
    // The first frame number still in the ring; until the ring has wrapped, every frame from 0 on
    // is held.
    std::uint64_t oldest = end_ > Frames ? end_ - Frames : 0;
    end = std::min(end, end_);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Output slot i holds frame end - frames + i; slots whose frame number would be negative
        // stay zero. Example: end 100 and 256 frames leave slots 0..155 zero and put frame 0 in
        // slot 156.
        if (end < frames - i) continue;
        std::uint64_t frame = end - (frames - i);
        // Already overwritten by newer frames.
        if (frame < oldest) continue;
        auto slot = static_cast<std::size_t>(frame % Frames) * channels_;
        std::memcpy(out + static_cast<std::size_t>(i) * channels_, &ring_[slot], channels_ * sizeof(std::int16_t));
    }
}

// The format is read from the decoder in the initializer list, which relies on `decoder` being
// declared, and so initialized, before `format`; the decoder must be non-null.
Channel::Channel(DWORD handle, std::unique_ptr<Decoder> source, DWORD creationFlags, bool isMusic, HPLUGIN plugin,
                 std::string file)
    : handle(handle), music(isMusic), plugin(plugin), filename(std::move(file)), decoder(std::move(source)),
      format(decoder->format()), flags(creationFlags) {
    // Takes the current serials so only changes after creation fire META and OGG_CHANGE syncs.
    metaSeen_ = decoder->metaSerial();
    oggSeen_ = decoder->oggSerial();
    // Decode-only channels get no history; readFrames never pushes for them and the empty ring
    // keeps push a no-op.
    if (!decodeOnly()) history.reset(format.channels, 0);
}

// Fires one sync per counter that differs from the last seen value, however many times it changed
// since the previous check.
void Channel::checkMetadataSerials() {
    if (decoder->metaSerial() != metaSeen_) {
        metaSeen_ = decoder->metaSerial();
        syncs.fire(handle, BASS_SYNC_META, 0);
    }
    if (decoder->oggSerial() != oggSeen_) {
        oggSeen_ = decoder->oggSerial();
        syncs.fire(handle, BASS_SYNC_OGG_CHANGE, 0);
    }
}

// The loop ends when `frames` frames are produced, when the channel is freed, ended or without a
// decoder, when a non-decode channel is no longer Playing (a sync handler may pause or stop it),
// or when the decoder stalls.
std::int32_t Channel::readFrames(std::int16_t* out, std::int32_t frames) {
    std::int32_t produced = 0;
    // Counts restarts at 0 without data in between, so a looping stream that yields nothing after
    // seeking back ends instead of looping forever.
    int emptyLoops = 0;
    const QWORD bpf = bytesPerFrame();
    while (produced < frames && !freed && !ended && decoder) {
        if (!decodeOnly() && state != PlayState::Playing) break;
        // Compared in bytes because POS syncs carry byte positions in their param.
        QWORD before = position * bpf;
        std::int32_t limit = frames - produced;
        // Caps this read at the next sync position. Example: stereo 16-bit gives bpf 4; before
        // 4000 and a sync at 4010 give gap (10 + 3) / 4 = 3 frames, so the read ends at byte 4012,
        // just past the sync; a gap of 0 is raised to 1 so every pass can move on.
        QWORD next = syncs.nextPosition(before);
        if (next != std::numeric_limits<QWORD>::max()) {
            QWORD gap = (next - before + bpf - 1) / bpf;  // stop exactly at the sync position
            limit = static_cast<std::int32_t>(std::min<QWORD>(static_cast<QWORD>(limit), std::max<QWORD>(gap, 1)));
        }
        ReadResult result = decoder->read(out + static_cast<std::size_t>(produced) * format.channels, limit);
        // Checked after each read, including one that stalls or ends.
        checkMetadataSerials();
        if (result.status == ReadStatus::Data && result.frames > 0) {
            // The first data after a stall fires STALL with 1, pairing the 0 fired when the stall
            // began.
            if (stalled) {
                stalled = false;
                syncs.fire(handle, BASS_SYNC_STALL, 1);
            }
            if (!decodeOnly()) {
                history.push(out + static_cast<std::size_t>(produced) * format.channels,
                             static_cast<std::uint32_t>(result.frames));
            }
            position += static_cast<std::uint64_t>(result.frames);
            produced += result.frames;
            QWORD after = position * bpf;
            // Fires each POS sync whose byte position lies in (before, after].
            syncs.fire(handle, BASS_SYNC_POS, 0,
                       [&](const Sync& sync) { return sync.param > before && sync.param <= after; });
            emptyLoops = 0;
            continue;
        }
        // Reports a stall once and returns what was produced so far; the next call asks the
        // decoder again.
        if (result.status == ReadStatus::Stalled) {
            if (!stalled) {
                stalled = true;
                syncs.fire(handle, BASS_SYNC_STALL, 0);
            }
            break;
        }
        // The end (or an undecodable rest): loop, or stop.
        if ((flags & BASS_SAMPLE_LOOP) && position > 0 && ++emptyLoops < 2 && decoder->seek(0)) {
            position = 0;
            // Reported positions go back to 0 after a loop, so the floor goes with them.
            heardFloor = 0;
            // History restarts at frame 0 to match the new frame numbering.
            if (!decodeOnly()) history.reset(format.channels, 0);
            // END fires on every loop as well as at the final end.
            syncs.fire(handle, BASS_SYNC_END, 0);
            continue;
        }
        ended = true;
        syncs.fire(handle, BASS_SYNC_END, 0);
        // Rechecked because END handlers run inside this call with the lock held and may seek, and
        // seekFrame clears ended; reading then continues from the new position.
        if (ended) {
            // Only a playing channel turns Stopped; a decode-only channel keeps its state and
            // reports stopped through ended.
            if (!decodeOnly() && state == PlayState::Playing) state = PlayState::Stopped;
            break;
        }
        // A MIXTIME handler moved the position: read on from there.
    }
    return produced;
}

// Changes nothing if there is no decoder or its seek fails; on success every position-related
// field is set from `frame` together, so reports, history and mixer state agree.
bool Channel::seekFrame(std::uint64_t frame) {
    if (!decoder || !decoder->seek(frame)) return false;
    position = frame;
    heardFloor = frame;
    ended = false;
    // A paused channel shows the seek target from now on; a value of -1 (not paused) stays -1.
    if (frozenPosition >= 0) frozenPosition = static_cast<std::int64_t>(frame);
    if (!decodeOnly()) history.reset(format.channels, frame);
    if (mix) resetMixState(mix.get());
    return true;
}

// Handles count up under the registry mutex, so two threads never get the same new number.
DWORD registerChannel(std::unique_ptr<Decoder> decoder, DWORD flags, bool music, HPLUGIN plugin,
                      const std::string& filename) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    DWORD handle = r.nextHandle++;
    // DWORD overflow wraps the counter to 0; this puts it back at 0x10000.
    if (r.nextHandle < 0x10000) r.nextHandle = 0x10000;
    r.channels[handle] = std::make_shared<Channel>(handle, std::move(decoder), flags, music, plugin, filename);
    return handle;
}

// The shared pointer is copied under the mutex so the channel outlives a concurrent free; the
// freed flag is not checked here, and withChannel checks it after locking.
ChannelPtr findChannel(DWORD handle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.channels.find(handle);
    if (found == r.channels.end()) {
        setError(BASS_ERROR_HANDLE);
        return nullptr;
    }
    return found->second;
}

// A snapshot for iterating without the mutex; channels freed meanwhile still appear, marked freed.
std::vector<ChannelPtr> allChannels() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<ChannelPtr> list;
    list.reserve(r.channels.size());
    for (auto& [handle, channel] : r.channels) list.push_back(channel);
    return list;
}

bool freeChannel(DWORD handle) {
    ChannelPtr channel;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.channels.find(handle);
        if (found == r.channels.end()) {
            setError(BASS_ERROR_HANDLE);
            return false;
        }
        // This reference keeps the channel alive after the erase for the steps below.
        channel = found->second;
        // Erased before the channel lock is taken, so new lookups fail at once and the registry
        // mutex is never held while waiting for a channel lock.
        r.channels.erase(found);
    }
    std::unique_ptr<Decoder> decoder;
    {
        std::lock_guard lock(channel->lock);
        channel->state = PlayState::Stopped;
        channel->freed = true;
        // FREE handlers run with the channel lock held, after state and freed are set.
        channel->syncs.fire(handle, BASS_SYNC_FREE, 0);
        // Leaves channel->decoder null, which readFrames and withChannel-based calls see on a
        // channel they already hold.
        decoder = std::move(channel->decoder);
    }
    // Outside the lock: an internet stream joins its threads here, and their
    // callbacks may still ask about this channel.
    decoder.reset();
    return true;
}

// Runs on a snapshot, so the predicate and freeChannel run without the registry mutex; the
// predicate also runs without the channel lock. A channel freed meanwhile by another thread makes
// freeChannel fail with BASS_ERROR_HANDLE, and that result is ignored.
void freeChannelsWhere(const std::function<bool(const Channel&)>& predicate) {
    for (const ChannelPtr& channel : allChannels()) {
        if (predicate(*channel)) freeChannel(channel->handle);
    }
}

}  // namespace audio
