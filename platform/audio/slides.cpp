/*
 * Keeps a float that moves linearly from a start value to a target over a set time, computed from
 * the clock on each read rather than stepped. slideTo starts a slide, valueAt interpolates, and
 * finishIfDue snaps to the target once time is up.
 */
#include "platform/audio/slides.h"

namespace audio {

void SlidingValue::set(float value) {
    value_ = value;
    target_ = value;
    sliding_ = false;
}

void SlidingValue::slideTo(float target, std::uint32_t milliseconds, Clock::time_point now) {
    // Taken before the fields change, so a new slide begun mid-slide starts from where the old one
    // had reached, with no jump.
    float from = valueAt(now);
    if (milliseconds == 0) {
        set(target);
        return;
    }
    from_ = from;
    value_ = from;
    target_ = target;
    start_ = now;
    length_ = std::chrono::milliseconds(milliseconds);
    sliding_ = true;
}

float SlidingValue::valueAt(Clock::time_point now) const {
    if (!sliding_) return value_;
    if (now <= start_) return from_;
    if (now - start_ >= length_) return target_;
    double part = std::chrono::duration<double>(now - start_).count() / std::chrono::duration<double>(length_).count();
    // From 1.0 to 0.0 over 1000 ms, at 250 ms part is 0.25 and the value 0.75.
    return static_cast<float>(from_ + (target_ - from_) * part);
}

bool SlidingValue::finishIfDue(Clock::time_point now) {
    if (!sliding_ || now - start_ < length_) return false;
    set(target_);
    return true;
}

}  // namespace audio
