// An attribute that slides linearly from one value to another in real time.
//
// The value is a function of the clock, so every reader (the mixer for the
// gain of each block, BASS_ChannelGetAttribute) sees the same curve; the
// mixer's tick notices the end and fires the SLIDE syncs.
#pragma once

#include <chrono>
#include <cstdint>

namespace audio {

class SlidingValue {
public:
    using Clock = std::chrono::steady_clock;

    explicit SlidingValue(float value = 1.0f) : value_(value), target_(value) {}

    // Sets the value at once and ends any slide.
    void set(float value);
    // Starts from the present value; 0 ms sets at once.
    void slideTo(float target, std::uint32_t milliseconds, Clock::time_point now = Clock::now());
    float valueAt(Clock::time_point now = Clock::now()) const;
    bool sliding() const { return sliding_; }
    // Ends a slide whose time is up. True when it did (the caller fires the
    // SLIDE syncs).
    bool finishIfDue(Clock::time_point now = Clock::now());

private:
    float value_;
    float from_ = 0.0f;
    float target_;
    Clock::time_point start_{};
    Clock::duration length_{};
    bool sliding_ = false;
};

}  // namespace audio
