/*
 * Computes a magnitude spectrum through libavutil's real FFT. The constructor allocates
 * av_malloc'd window, input and output buffers, sets up a float real-to-complex transform and
 * fills a Hann window. magnitudes() windows the samples, runs the transform and scales each bin.
 * If allocation or setup fails, context_ stays null and valid() reports false.
 */
#include "platform/audio/fft.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <numbers>

namespace audio {

void Spectrum::AvFree::operator()(float* buffer) const {
    av_free(buffer);
}

namespace {

float* allocateFloats(int count) {
    return static_cast<float*>(av_malloc(static_cast<std::size_t>(count) * sizeof(float)));
}

}  // namespace

Spectrum::Spectrum(int size) : size_(size) {
    window_.reset(allocateFloats(size));
    input_.reset(allocateFloats(size));
    // The output holds size+2 floats, that is size/2+1 complex bins including the Nyquist bin.
    output_.reset(allocateFloats(size + 2));
    if (!window_ || !input_ || !output_) return;
    float scale = 1.0f;
    av_tx_fn function = nullptr;
    // A scale of 1 leaves the output unnormalised; magnitudes() applies 4/N itself.
    if (av_tx_init(&context_, &function, AV_TX_FLOAT_RDFT, 0, size, &scale, 0) < 0) {
        // Cleared so that valid() reports the failure.
        context_ = nullptr;
        return;
    }
    transform_ = function;
    for (int i = 0; i < size; ++i) {
        // Symmetric Hann window over size-1 intervals, zero at both ends. For size 256, i=0 and
        // i=255 both give 0.
        window_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (size - 1)));
    }
}

Spectrum::~Spectrum() {
    av_tx_uninit(&context_);
}

void Spectrum::magnitudes(const float* samples, float* out) {
    for (int i = 0; i < size_; ++i) {
        auto at = static_cast<std::size_t>(i);
        input_[at] = samples[at] * window_[at];
    }
    // A forward real transform takes the stride of its real input.
    transform_(context_, output_.get(), input_.get(), sizeof(float));
    // The Hann window halves a sine's amplitude; 4/N brings the peak to 1.
    float scale = 4.0f / static_cast<float>(size_);
    // Only size/2 bins go out; the Nyquist bin at index size/2 is dropped.
    for (int k = 0; k < size_ / 2; ++k) {
        float re = output_[static_cast<std::size_t>(2 * k)];
        float im = output_[static_cast<std::size_t>(2 * k + 1)];
        out[k] = std::sqrt(re * re + im * im) * scale;
    }
}

}  // namespace audio
