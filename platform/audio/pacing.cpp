#include "platform/audio/pacing.h"

#include <thread>

namespace audio {

Pacer::Pacer(std::uint32_t rate, std::uint32_t allowanceFrames)
    : rate_(rate ? rate : 44100), allowance_(allowanceFrames), start_(Clock::now()) {}

std::int64_t Pacer::elapsedFrames(Clock::time_point now) const {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
    return micros * static_cast<std::int64_t>(rate_) / 1000000;
}

void Pacer::afterWrite(std::uint32_t frames, std::int64_t deviceDelay) {
    written_ += frames;
    auto now = Clock::now();
    if (deviceDelay >= 0) {
        // The device's word is the truth: count time from where it is.
        written_ = deviceDelay;
        start_ = now;
    } else if (written_ + static_cast<std::int64_t>(rate_) < elapsedFrames(now)) {
        // Far behind (a blocking device stalled, or the machine slept):
        // start counting afresh instead of racing to catch up.
        start_ = now;
        written_ = 0;
        return;
    }
    std::int64_t ahead = written_ - elapsedFrames(now) - static_cast<std::int64_t>(allowance_);
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::microseconds(ahead * 1000000 / rate_));
}

std::int64_t Pacer::leadFrames() const {
    std::int64_t lead = written_ - elapsedFrames(Clock::now());
    return lead > 0 ? lead : 0;
}

}  // namespace audio
