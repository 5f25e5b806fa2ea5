// Mixer: the output thread of the initialised device.
//
// Every block (about 10 ms) it takes the playing channels' next samples,
// converts them to the output's rate and channel count, applies each
// channel's volume (sliding within the block), sums, writes the block to
// the output and paces itself against the clock. It also ends slides (and
// fires their syncs), frees auto-free channels that ended, and measures the
// share of real time it spends working (BASS_GetCPU).
//
// While no channel plays and no slide runs, the mixer lets the device drain
// and sleeps until a channel starts or a slide begins (wakeMixer); its load
// then reads 0.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/channel.h"
#include "platform/audio/output.h"

namespace audio {

class Mixer {
public:
    explicit Mixer(std::unique_ptr<Output> output);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::uint32_t rate() const { return rate_; }
    std::uint32_t channels() const { return channels_; }
    std::uint32_t latencyMs() const { return latencyMs_; }
    // The device failed for good; the mixer keeps time without it.
    bool outputFailed() const { return outputFailed_; }

private:
    void run();
    // True while a channel plays, a slide runs or a channel waits to be freed.
    bool mixBlock(std::uint32_t frames);
    // Sleeps until wakeMixer() was called after `seen` or the mixer stops.
    void waitForWork(std::uint64_t seen);

    std::unique_ptr<Output> output_;
    std::uint32_t rate_;
    std::uint32_t channels_;
    std::uint32_t latencyMs_;
    std::vector<std::int16_t> block_;
    std::vector<float> sum_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> outputFailed_{false};
    std::thread thread_;
};

// What the running mixer publishes for the channel code: 0 and 0 when no
// device is initialised.
std::uint32_t mixerRate();
// A channel started playing or a slide began: a resting mixer goes on.
void wakeMixer();
// Frames written to the device and not heard yet, now.
std::int64_t mixerDelayFrames();
float mixerCpuPercent();

// The position being heard now of a channel (its lock held), in frames.
std::uint64_t heardPosition(const Channel& channel);
// Samples converted for the output but not mixed yet are dropped.
void resetMixState(MixState* state);

}  // namespace audio
