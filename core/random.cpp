/*
 * Produces 32-bit MT19937 numbers: seed() fills the 624-word state from one value and marks it
 * used up, and next() regenerates the whole state once every word has been drawn, then tempers one
 * word per call. randomGenerator() hands out one shared instance.
 */
#include "core/random.h"

namespace {

constexpr int MiddleDistance = 397;
constexpr std::uint32_t MatrixA = 0x9908B0DFu;
constexpr std::uint32_t UpperMask = 0x80000000u;
constexpr std::uint32_t LowerMask = 0x7FFFFFFFu;

}  // namespace

void RandomGenerator::seed(std::uint32_t value) {
    state_[0] = value;
    for (int i = 1; i < StateSize; ++i) {
        std::uint32_t previous = state_[i - 1];
        state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    // Marking the state used up makes the first draw after seeding regenerate it before reading
    // any word.
    index_ = StateSize;
}

std::uint32_t RandomGenerator::next() {
    if (index_ > StateSize) seed(5489u);
    if (index_ >= StateSize) {
        for (int i = 0; i < StateSize; ++i) {
            std::uint32_t y = (state_[i] & UpperMask) | (state_[(i + 1) % StateSize] & LowerMask);
            state_[i] = state_[(i + MiddleDistance) % StateSize] ^ (y >> 1) ^ ((y & 1u) ? MatrixA : 0u);
        }
        index_ = 0;
    }
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

RandomGenerator& randomGenerator() {
    static RandomGenerator generator;
    return generator;
}
