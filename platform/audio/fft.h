// Magnitude spectrum of a block of samples through libavutil's real FFT.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>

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
    // The transform's SIMD code loads and stores with the alignment of the
    // widest vector unit, so its buffers come from av_malloc.
    struct AvFree {
        void operator()(float* buffer) const;
    };
    using Buffer = std::unique_ptr<float[], AvFree>;

    int size_;
    AVTXContext* context_ = nullptr;
    void (*transform_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    Buffer window_;
    Buffer input_;
    Buffer output_;  // size/2 + 1 complex values
};

}  // namespace audio
