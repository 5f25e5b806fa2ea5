// The "No sound" device: every block is taken at once and dropped. The
// mixer's pacer holds the clock, so positions, slides and syncs advance in
// real time as with a sound card.
#include "platform/audio/output.h"

namespace audio {

namespace {

class NullOutput final : public Output {
public:
    NullOutput(std::uint32_t rate, std::uint32_t channels) : rate_(rate), channels_(channels) {}

    std::uint32_t rate() const override { return rate_; }
    std::uint32_t channels() const override { return channels_; }
    std::uint32_t blockFrames() const override { return rate_ / 100; }   // 10 ms
    std::uint32_t bufferFrames() const override { return rate_ / 20; }   // 50 ms
    bool write(const std::int16_t*, std::uint32_t) override { return true; }
    std::int64_t delayFrames() override { return -1; }
    bool isClocked() const override { return false; }

private:
    std::uint32_t rate_;
    std::uint32_t channels_;
};

}  // namespace

std::unique_ptr<Output> openNullOutput(std::uint32_t rate, std::uint32_t channels) {
    return std::make_unique<NullOutput>(rate, channels);
}

}  // namespace audio
