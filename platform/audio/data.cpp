// Sample data, FFT magnitudes and peak levels of a channel.
//
// A decoding channel is read (and advanced) by these calls; a playing
// channel answers from its history, ending at the sample being heard, so
// the visualiser shows what the listener hears.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/audio/channel.h"
#include "platform/audio/fft.h"
#include "platform/audio/mixer.h"

using namespace audio;

namespace {

constexpr DWORD Failed = static_cast<DWORD>(-1);
constexpr DWORD FftFlag = 0x80000000u;
constexpr std::uint32_t MaxFrames = 1u << 22;  // bounds one call's scratch memory

// Fetches `frames` frames into `out`: advancing a decoding channel, from the
// history of any other. Returns the frames that hold data.
std::uint32_t fetchFrames(Channel& channel, std::vector<std::int16_t>& out, std::uint32_t frames) {
    out.assign(static_cast<std::size_t>(frames) * channel.format.channels, 0);
    if (channel.decodeOnly()) {
        return static_cast<std::uint32_t>(channel.readFrames(out.data(), static_cast<std::int32_t>(frames)));
    }
    channel.history.copyEndingAt(heardPosition(channel), out.data(), frames);
    return frames;
}

// Scratch buffers of the calling thread, kept between calls: the visualiser
// asks many times a second. A buffer grown far beyond what the frequent calls
// need is given back after use.
constexpr std::size_t KeptScratchBytes = 1u << 20;

template <typename T>
void releaseIfLarge(std::vector<T>& buffer) {
    if (buffer.capacity() * sizeof(T) > KeptScratchBytes) std::vector<T>().swap(buffer);
}

// The thread's sample buffer for one call.
struct ScratchSamples {
    std::vector<std::int16_t>& buffer = kept();
    ~ScratchSamples() { releaseIfLarge(buffer); }

    static std::vector<std::int16_t>& kept() {
        thread_local std::vector<std::int16_t> samples;
        return samples;
    }
};

Spectrum* spectrumFor(int size) {
    thread_local std::map<int, std::unique_ptr<Spectrum>> cache;
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Spectrum>(size);
    return slot->valid() ? slot.get() : nullptr;
}

DWORD fail(int code) {
    setError(code);
    return Failed;
}

}  // namespace

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    ChannelPtr channel = findChannel(handle);
    if (!channel) return Failed;
    std::lock_guard lock(channel->lock);
    if (channel->freed) return fail(BASS_ERROR_HANDLE);
    setError(BASS_OK);
    Channel& ch = *channel;
    const std::uint32_t channels = ch.format.channels;
    const DWORD bytesPerFrame = ch.bytesPerFrame();

    if (length == BASS_DATA_AVAILABLE) {
        if (ch.decodeOnly()) return 0;
        return static_cast<DWORD>(std::min<std::uint64_t>(heardPosition(ch), 16384)) * bytesPerFrame;
    }
    if (!buffer) return fail(BASS_ERROR_ILLPARAM);
    if (ch.decodeOnly() && ch.ended) return fail(BASS_ERROR_ENDED);
    if (!ch.decodeOnly() && ch.state == PlayState::Stopped && ch.history.endPosition() == 0) {
        return fail(BASS_ERROR_NOPLAY);
    }

    ScratchSamples scratch;
    std::vector<std::int16_t>& samples = scratch.buffer;
    if (length & FftFlag) {
        int size = 256 << (length & 7);
        if (size > 8192) return fail(BASS_ERROR_ILLPARAM);
        Spectrum* spectrum = spectrumFor(size);
        if (!spectrum) return fail(BASS_ERROR_UNKNOWN);
        std::uint32_t got = fetchFrames(ch, samples, static_cast<std::uint32_t>(size));
        if (got == 0 && ch.decodeOnly()) return fail(BASS_ERROR_ENDED);
        thread_local std::vector<float> mono;
        mono.assign(static_cast<std::size_t>(size), 0.0f);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            float total = 0.0f;
            for (std::uint32_t c = 0; c < channels; ++c) total += samples[i * channels + c];
            mono[i] = total / (32768.0f * static_cast<float>(channels));
        }
        spectrum->magnitudes(mono.data(), static_cast<float*>(buffer));
        return static_cast<DWORD>(size) * bytesPerFrame;
    }
    bool asFloat = (length & BASS_DATA_FLOAT) != 0;
    DWORD bytes = length & ~BASS_DATA_FLOAT;
    DWORD sampleBytes = asFloat ? 4 : 2;
    auto frames = std::min<std::uint32_t>(bytes / (sampleBytes * channels), MaxFrames);
    if (frames == 0) return 0;
    std::uint32_t got = fetchFrames(ch, samples, frames);
    if (got == 0 && ch.decodeOnly()) return fail(BASS_ERROR_ENDED);
    std::size_t count = static_cast<std::size_t>(got) * channels;
    if (asFloat) {
        auto* out = static_cast<float*>(buffer);
        for (std::size_t i = 0; i < count; ++i) out[i] = samples[i] / 32768.0f;
    } else {
        std::copy_n(samples.data(), count, static_cast<std::int16_t*>(buffer));
    }
    return static_cast<DWORD>(count) * sampleBytes;
}

namespace {

// The loudest sample of the left (even) and the right (odd) channels; a
// mono channel is both. The waveform scan asks for every 20 ms of a track,
// so the usual layouts get a loop without a division per sample.
std::pair<DWORD, DWORD> peakLevels(const std::int16_t* samples, std::uint32_t frames, std::uint32_t channels) {
    int even = 0;
    int odd = 0;
    const std::size_t count = static_cast<std::size_t>(frames) * channels;
    if (channels == 1) {
        for (std::size_t i = 0; i < count; ++i) even = std::max(even, std::abs(static_cast<int>(samples[i])));
        odd = even;
    } else if (channels == 2) {
        for (std::size_t i = 0; i < count; i += 2) {
            even = std::max(even, std::abs(static_cast<int>(samples[i])));
            odd = std::max(odd, std::abs(static_cast<int>(samples[i + 1])));
        }
    } else {
        for (std::size_t frame = 0; frame < count; frame += channels) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                int& side = c % 2 == 0 ? even : odd;
                side = std::max(side, std::abs(static_cast<int>(samples[frame + c])));
            }
        }
    }
    return {static_cast<DWORD>(even), static_cast<DWORD>(odd)};
}

}  // namespace

DWORD BASS_ChannelGetLevel(DWORD handle) {
    ChannelPtr channel = findChannel(handle);
    if (!channel) return Failed;
    std::lock_guard lock(channel->lock);
    if (channel->freed) return fail(BASS_ERROR_HANDLE);
    setError(BASS_OK);
    Channel& ch = *channel;
    if (ch.decodeOnly() && ch.ended) return fail(BASS_ERROR_ENDED);
    if (!ch.decodeOnly() && ch.state != PlayState::Playing) return fail(BASS_ERROR_NOPLAY);
    const std::uint32_t channels = ch.format.channels;
    std::uint32_t frames = std::max<std::uint32_t>(1, ch.format.rate / 50);  // 20 ms
    ScratchSamples scratch;
    std::vector<std::int16_t>& samples = scratch.buffer;
    std::uint32_t got = fetchFrames(ch, samples, frames);
    if (got == 0 && ch.decodeOnly()) return fail(BASS_ERROR_ENDED);
    const auto [left, right] = peakLevels(samples.data(), got, channels);
    return left | (right << 16);
}
