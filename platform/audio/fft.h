// Magnitude spectrum of a block of samples through libavutil's real FFT.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

struct AVTXContext;

namespace audio {

class Spectrum {
public:
    // size: a power of two from 256 to 8192.
    explicit Spectrum(int size);
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    bool valid() const { return context_ != nullptr; }
    // Hann-windowed transform of `size` mono samples (-1 to 1) into size/2
    // magnitudes, scaled so that a full-scale sine peaks near 1.
    void magnitudes(const float* samples, float* out);

private:
    int size_;
    AVTXContext* context_ = nullptr;
    void (*transform_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    std::vector<float> window_;
    std::vector<float> input_;
    std::vector<float> output_;  // size/2 + 1 complex values
};

}  // namespace audio
