#include "platform/audio/mixer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/audio/pacing.h"

namespace audio {

struct MixState {
    SwrContext* resampler = nullptr;  // null when the channel already has the output format
    std::vector<std::int16_t> converted;  // output-format frames waiting to be mixed
    std::size_t offset = 0;               // samples of `converted` already mixed
    std::vector<std::int16_t> input;

    ~MixState() { swr_free(&resampler); }
};

void MixStateDeleter::operator()(MixState* state) const {
    delete state;
}

void resetMixState(MixState* state) {
    state->converted.clear();
    state->offset = 0;
    if (state->resampler) swr_init(state->resampler);
}

namespace {

std::atomic<std::uint32_t> publishedRate{0};
std::atomic<std::uint32_t> publishedChannels{2};
// The steady-clock instant (in nanoseconds) at which everything written so
// far will have been heard; 0 while resting. Published once per block, read
// as a delay that shrinks with the clock in between, so the heard position
// moves smoothly instead of in block-sized steps.
std::atomic<std::int64_t> publishedDrainedAt{0};
std::atomic<float> publishedCpu{0.0f};

std::int64_t nanosecondsOf(std::chrono::steady_clock::time_point instant) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
}

std::int64_t nanosecondsFor(std::int64_t frames, std::uint32_t rate) {
    return frames * 1'000'000'000 / rate;
}

// Wake-ups of a resting mixer: the count moves on every wakeMixer().
std::mutex wakeLock;
std::condition_variable wakeSignal;
std::uint64_t wakeCount = 0;  // under wakeLock

std::uint64_t currentWakeCount() {
    std::lock_guard guard(wakeLock);
    return wakeCount;
}

SwrContext* makeResampler(std::uint32_t inRate, std::uint32_t inChannels, std::uint32_t outRate,
                          std::uint32_t outChannels) {
    AVChannelLayout in{};
    AVChannelLayout out{};
    av_channel_layout_default(&in, static_cast<int>(inChannels));
    av_channel_layout_default(&out, static_cast<int>(outChannels));
    SwrContext* resampler = nullptr;
    int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, static_cast<int>(outRate), &in,
                                   AV_SAMPLE_FMT_S16, static_cast<int>(inRate), 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return nullptr;
    }
    return resampler;
}

std::size_t pendingFrames(const MixState& state, std::uint32_t outChannels) {
    return (state.converted.size() - state.offset) / outChannels;
}

// sum += samples * gain, the gain moving by `step` from one frame to the
// next. A steady gain (the usual case) is one flat loop the compiler turns
// into vector instructions.
void addScaled(float* __restrict sum, const std::int16_t* __restrict samples, std::size_t frames,
               std::uint32_t channels, float gain, float step) {
    const std::size_t count = frames * channels;
    if (step == 0.0f) {
        for (std::size_t i = 0; i < count; ++i) sum[i] += static_cast<float>(samples[i]) * gain;
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float frameGain = gain + step * static_cast<float>(i);
        for (std::uint32_t c = 0; c < channels; ++c) sum[i * channels + c] += samples[i * channels + c] * frameGain;
    }
}

// Rounds half away from zero, then clips: the sum of several channels may
// leave the 16-bit range.
void toSamples(const float* __restrict sum, std::int16_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float value = std::min(std::max(sum[i], -32768.0f), 32767.0f);
        out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(value + (value < 0.0f ? -0.5f : 0.5f)));
    }
}

// Adds `frames` output frames of one playing channel to the sum, with its
// volume moving from the block's start to its end.
void mixChannel(Channel& channel, float* sum, std::uint32_t frames, std::uint32_t outRate, std::uint32_t outChannels) {
    const std::uint32_t inRate = channel.format.rate;
    const std::uint32_t inChannels = channel.format.channels;
    if (!channel.mix) {
        channel.mix.reset(new MixState);
        if (inRate != outRate || inChannels != outChannels) {
            channel.mix->resampler = makeResampler(inRate, inChannels, outRate, outChannels);
            if (!channel.mix->resampler) {
                channel.state = PlayState::Stopped;  // a format the resampler refuses cannot be played
                return;
            }
        }
    }
    MixState& state = *channel.mix;
    while (pendingFrames(state, outChannels) < frames && channel.state == PlayState::Playing) {
        auto missing = static_cast<std::uint64_t>(frames - pendingFrames(state, outChannels));
        auto want = static_cast<std::int32_t>(std::clamp<std::uint64_t>(missing * inRate / outRate + 16, 64, 8192));
        state.input.resize(static_cast<std::size_t>(want) * inChannels);
        std::int32_t got = channel.readFrames(state.input.data(), want);
        if (got <= 0) break;
        if (state.offset > 0) {
            state.converted.erase(state.converted.begin(), state.converted.begin() + static_cast<std::ptrdiff_t>(state.offset));
            state.offset = 0;
        }
        if (!state.resampler) {
            state.converted.insert(state.converted.end(), state.input.begin(),
                                   state.input.begin() + static_cast<std::ptrdiff_t>(got) * inChannels);
            continue;
        }
        int capacity = swr_get_out_samples(state.resampler, got);
        if (capacity <= 0) continue;
        std::size_t old = state.converted.size();
        state.converted.resize(old + static_cast<std::size_t>(capacity) * outChannels);
        auto* target = reinterpret_cast<std::uint8_t*>(state.converted.data() + old);
        const auto* source = reinterpret_cast<const std::uint8_t*>(state.input.data());
        int produced = swr_convert(state.resampler, &target, capacity, &source, got);
        state.converted.resize(old + static_cast<std::size_t>(std::max(produced, 0)) * outChannels);
    }
    std::size_t take = std::min<std::size_t>(frames, pendingFrames(state, outChannels));
    if (take == 0) return;
    auto now = SlidingValue::Clock::now();
    auto blockLength = std::chrono::microseconds(static_cast<std::int64_t>(frames) * 1000000 / outRate);
    const float gainStart = channel.volume.valueAt(now);
    const float gainEnd = channel.volume.valueAt(now + blockLength);
    addScaled(sum, state.converted.data() + state.offset, take, outChannels, gainStart,
              (gainEnd - gainStart) / static_cast<float>(frames));
    state.offset += take * outChannels;
}

}  // namespace

Mixer::Mixer(std::unique_ptr<Output> output)
    : output_(std::move(output)), rate_(output_->rate()), channels_(output_->channels()),
      latencyMs_(output_->bufferFrames() * 1000 / std::max(1u, output_->rate())) {
    publishedRate = rate_;
    publishedChannels = channels_;
    publishedDrainedAt = 0;
    publishedCpu = 0.0f;
    thread_ = std::thread([this] { run(); });
}

Mixer::~Mixer() {
    {
        std::lock_guard guard(wakeLock);
        stopping_ = true;
    }
    wakeSignal.notify_all();
    if (thread_.joinable()) thread_.join();
    publishedRate = 0;
    publishedDrainedAt = 0;
    publishedCpu = 0.0f;
}

bool Mixer::mixBlock(std::uint32_t frames) {
    std::vector<float>& sum = sum_;
    sum.assign(static_cast<std::size_t>(frames) * channels_, 0.0f);
    std::vector<DWORD> finished;
    bool active = false;
    auto now = SlidingValue::Clock::now();
    for (const ChannelPtr& channel : allChannels()) {
        if (channel->decodeOnly()) continue;
        std::lock_guard lock(channel->lock);
        if (channel->freed) continue;
        if (channel->volume.finishIfDue(now)) channel->syncs.fire(channel->handle, BASS_SYNC_SLIDE, BASS_ATTRIB_VOL);
        if (channel->state == PlayState::Playing) mixChannel(*channel, sum.data(), frames, rate_, channels_);
        if (channel->state == PlayState::Stopped && channel->ended && (channel->flags & BASS_STREAM_AUTOFREE)) {
            finished.push_back(channel->handle);
        }
        if (channel->state == PlayState::Playing || channel->volume.sliding()) active = true;
    }
    for (DWORD handle : finished) freeChannel(handle);
    block_.resize(sum.size());
    toSamples(sum.data(), block_.data(), sum.size());
    return active || !finished.empty();
}

void Mixer::waitForWork(std::uint64_t seen) {
    std::unique_lock guard(wakeLock);
    wakeSignal.wait(guard, [&] { return wakeCount != seen || stopping_; });
}

void Mixer::run() {
    // Blocks of half the device's buffer (at most 50 ms): every wake-up of
    // this thread costs more than mixing a few more milliseconds, and half
    // the buffer still holds the other half's worth of time to the next one.
    const std::uint32_t frames =
        std::clamp(std::max(output_->blockFrames(), output_->bufferFrames() / 2), rate_ / 200, rate_ / 20);
    Pacer pacer(rate_, output_->bufferFrames());
    double busy = 0.0;
    auto windowStart = std::chrono::steady_clock::now();
    while (!stopping_) {
        // Taken before the block: a channel started while it is mixed wakes
        // the rest that may follow it.
        const std::uint64_t seen = currentWakeCount();
        // The share of time spent mixing, by the monotonic clock: reading the
        // thread's CPU clock costs a system call per block.
        auto mixStart = std::chrono::steady_clock::now();
        const bool active = mixBlock(frames);
        const auto mixEnd = std::chrono::steady_clock::now();
        busy += std::chrono::duration<double>(mixEnd - mixStart).count();
        if (active) {
            // The block just mixed has left its channels' positions and is
            // heard after everything written before it: counted in at once,
            // the heard positions go on smoothly through the write (which
            // may block) until the device's word comes.
            const std::int64_t drainedAt = publishedDrainedAt;
            publishedDrainedAt = std::max(drainedAt, nanosecondsOf(mixEnd)) + nanosecondsFor(frames, rate_);
        }

        if (!output_->write(block_.data(), frames)) {
            output_ = openNullOutput(rate_, channels_);  // the device is gone: keep time without it
            outputFailed_ = true;
        }
        if (!active) {
            // Nothing plays: the block just written ends what was heard.
            // Rest until a channel starts, then count time afresh.
            output_->rest();
            publishedDrainedAt = 0;
            publishedCpu = 0.0f;
            waitForWork(seen);
            if (stopping_) break;
            output_->resume();
            pacer = Pacer(rate_, output_->bufferFrames());
            busy = 0.0;
            windowStart = std::chrono::steady_clock::now();
            continue;
        }
        std::int64_t delay = output_->delayFrames();
        pacer.afterWrite(frames, delay);
        if (delay < 0) delay = pacer.leadFrames();
        auto now = std::chrono::steady_clock::now();
        publishedDrainedAt = nanosecondsOf(now) + nanosecondsFor(delay, rate_);

        double wall = std::chrono::duration<double>(now - windowStart).count();
        if (wall >= 0.5) {
            publishedCpu = static_cast<float>(busy / wall * 100.0);
            busy = 0.0;
            windowStart = now;
        }
    }
}

void wakeMixer() {
    {
        std::lock_guard guard(wakeLock);
        ++wakeCount;
    }
    wakeSignal.notify_all();
}

std::uint32_t mixerRate() {
    return publishedRate;
}

std::int64_t mixerDelayFrames() {
    const std::int64_t drainedAt = publishedDrainedAt;
    const std::uint32_t rate = publishedRate;
    if (drainedAt == 0 || rate == 0) return 0;
    const std::int64_t left = drainedAt - nanosecondsOf(std::chrono::steady_clock::now());
    return left > 0 ? left * rate / 1'000'000'000 : 0;
}

float mixerCpuPercent() {
    return publishedCpu;
}

std::uint64_t heardPosition(const Channel& channel) {
    if (channel.decodeOnly()) return channel.position;
    if (channel.state == PlayState::Paused && channel.frozenPosition >= 0) {
        return static_cast<std::uint64_t>(channel.frozenPosition);
    }
    std::uint32_t outRate = mixerRate();
    std::uint32_t inRate = channel.format.rate;
    std::int64_t behind = 0;
    if (outRate && channel.mix) {
        const MixState& state = *channel.mix;
        std::int64_t waiting = static_cast<std::int64_t>(state.converted.size() - state.offset) /
                               std::max<std::int64_t>(1, static_cast<std::int64_t>(publishedChannels.load()));
        behind += waiting * inRate / outRate;
        if (state.resampler) behind += swr_get_delay(state.resampler, inRate);
        if (channel.state == PlayState::Playing) behind += mixerDelayFrames() * inRate / outRate;
    }
    auto position = static_cast<std::int64_t>(channel.position) - behind;
    position = std::max(position, static_cast<std::int64_t>(channel.heardFloor));
    const auto heard = static_cast<std::uint64_t>(std::min(position, static_cast<std::int64_t>(channel.position)));
    if (channel.state == PlayState::Playing) channel.heardFloor = heard;
    return heard;
}

}  // namespace audio
