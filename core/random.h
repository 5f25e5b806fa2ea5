// The process-wide MT19937 generator (used on the GUI thread only).
#pragma once

#include <array>
#include <cstdint>

class RandomGenerator {
public:
    void seed(std::uint32_t value);
    std::uint32_t next();

private:
    static constexpr int StateSize = 624;
    std::array<std::uint32_t, StateSize> state_{};
    int index_ = StateSize + 1;  // unseeded: the first draw seeds with 5489
};

RandomGenerator& randomGenerator();
