// Pacer: keeps the mixer from running ahead of real time.
//
// A device that takes samples faster than it plays them (the "No sound"
// device, ALSA's null plug-in) would let the mixer decode a whole track in
// a second. After every block the pacer sleeps until the frames written are
// at most `allowance` frames ahead of the monotonic clock. A device that
// blocks never lets the mixer get ahead, so the pacer never sleeps for it.
#pragma once

#include <chrono>
#include <cstdint>

namespace audio {

class Pacer {
public:
    Pacer(std::uint32_t rate, std::uint32_t allowanceFrames);

    // Counts a written block, then sleeps as long as needed.
    void afterWrite(std::uint32_t frames);
    // Frames written beyond the clock (0 when behind).
    std::int64_t leadFrames() const;

private:
    using Clock = std::chrono::steady_clock;
    std::int64_t elapsedFrames(Clock::time_point now) const;

    std::uint32_t rate_;
    std::uint32_t allowance_;
    Clock::time_point start_;
    std::int64_t written_ = 0;
};

}  // namespace audio
