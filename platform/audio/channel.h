// Channel: one stream or module with its decoder, play state, volume, syncs
// and the record of what was played lately (for levels and FFT data), and
// the registry that maps handles to channels.
//
// Every field below `lock` is guarded by it. The lock is recursive because
// MIXTIME sync handlers run with it held and call back into the library.
// The registry hands out shared pointers, so a channel freed by one thread
// stays valid for another thread that is in the middle of using it; such a
// channel is marked `freed` and further operations fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/decoder.h"
#include "platform/audio/slides.h"
#include "platform/audio/syncs.h"

namespace audio {

// The calling thread's last error (BASS_ErrorGetCode).
void setError(int code);
int lastError();

enum class PlayState { Stopped, Playing, Paused };

// The last few seconds of sample data a playing channel handed to the mixer,
// indexed by frame number.
class History {
public:
    void reset(std::uint32_t channels, std::uint64_t position);
    void push(const std::int16_t* samples, std::uint32_t frames);
    // The `frames` frames that end at frame number `end`; frames the ring no
    // longer (or not yet) holds are zero.
    void copyEndingAt(std::uint64_t end, std::int16_t* out, std::uint32_t frames) const;
    std::uint64_t endPosition() const { return end_; }

private:
    static constexpr std::uint32_t Frames = 16384;
    std::vector<std::int16_t> ring_;
    std::uint32_t channels_ = 0;
    std::uint64_t end_ = 0;  // frame number after the newest frame
};

struct MixState;  // the mixer's resampler and converted samples (mixer.cpp)
struct MixStateDeleter {
    void operator()(MixState* state) const;
};

class Channel {
public:
    Channel(DWORD handle, std::unique_ptr<Decoder> decoder, DWORD flags, bool music, HPLUGIN plugin,
            std::string filename);

    const DWORD handle;
    const bool music;
    const HPLUGIN plugin;
    const std::string filename;
    std::recursive_mutex lock;

    std::unique_ptr<Decoder> decoder;
    StreamFormat format;
    DWORD flags;
    PlayState state = PlayState::Stopped;
    bool ended = false;
    bool stalled = false;
    bool freed = false;
    std::uint64_t position = 0;         // frames taken from the decoder
    // Reported positions never go below this: the last seek, or while
    // playing the last position reported (estimates of what is heard may
    // differ by a few milliseconds from one block to the next).
    mutable std::uint64_t heardFloor = 0;
    std::int64_t frozenPosition = -1;   // the position shown while paused
    SlidingValue volume{1.0f};
    SyncList syncs;
    History history;
    std::unique_ptr<MixState, MixStateDeleter> mix;

    bool decodeOnly() const { return (flags & BASS_STREAM_DECODE) != 0; }
    std::uint32_t bytesPerFrame() const { return format.channels * 2; }

    // Takes up to `frames` frames from the decoder, looping when the loop flag
    // is set, and fires POS, END, META, OGG_CHANGE and STALL syncs on the way.
    // Fewer frames mean the end, a stall, or a sync that stopped the channel.
    std::int32_t readFrames(std::int16_t* out, std::int32_t frames);
    // Sets the decoder to `frame` and forgets buffered data.
    bool seekFrame(std::uint64_t frame);

private:
    void checkMetadataSerials();
    std::uint32_t metaSeen_ = 0;
    std::uint32_t oggSeen_ = 0;
};

using ChannelPtr = std::shared_ptr<Channel>;

// Registers a new channel for `decoder` and returns its handle.
DWORD registerChannel(std::unique_ptr<Decoder> decoder, DWORD flags, bool music, HPLUGIN plugin,
                      const std::string& filename);
// The channel, or null with BASS_ERROR_HANDLE.
ChannelPtr findChannel(DWORD handle);
std::vector<ChannelPtr> allChannels();
// Unregisters, stops and marks the channel freed; fires its FREE syncs.
bool freeChannel(DWORD handle);
void freeChannelsWhere(const std::function<bool(const Channel&)>& predicate);

}  // namespace audio
