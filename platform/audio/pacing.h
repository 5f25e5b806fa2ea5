// Pacer: keeps the mixer from running ahead of real time.
//
// A device that takes samples faster than it plays them (the "No sound"
// device, ALSA's null plug-in) would let the mixer decode a whole track in
// a second. After every block the pacer sleeps until the frames written are
// at most `allowance` frames ahead of what is being heard.
//
// What is being heard comes from the device itself whenever it can say
// (its delay): a sound card's clock never runs exactly at the machine's
// rate, and pacing a blocking device against the machine's clock would
// starve a card that runs a little fast. Only when the device cannot tell
// does the monotonic clock stand in, counted on from the last delay the
// device reported.
#pragma once

#include <chrono>
#include <cstdint>

namespace audio {

class Pacer {
public:
    Pacer(std::uint32_t rate, std::uint32_t allowanceFrames);

    // Counts a written block, then sleeps as long as needed. deviceDelay:
    // frames written but not yet heard as the device reports them, or -1.
    void afterWrite(std::uint32_t frames, std::int64_t deviceDelay = -1);
    // Frames written beyond what is heard (0 when behind).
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
