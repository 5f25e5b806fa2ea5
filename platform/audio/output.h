// Output: where the mixer's blocks of 16-bit interleaved samples go.
//
// The mixer thread is the only caller. write() may block until the device
// takes the block (ALSA) or return at once (the "No sound" device, ALSA's
// null plug-in); the mixer's pacer keeps either from running ahead of what
// is heard, by the device's delay where it reports one. Implementations: output_null.cpp, output_alsa.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace audio {

class Output {
public:
    virtual ~Output() = default;
    virtual std::uint32_t rate() const = 0;
    virtual std::uint32_t channels() const = 0;
    // Frames per block the mixer should produce.
    virtual std::uint32_t blockFrames() const = 0;
    // Frames the device holds beyond what is heard; the mixer may write this
    // far ahead of the clock.
    virtual std::uint32_t bufferFrames() const = 0;
    // False when the device failed for good; the mixer then keeps time alone.
    virtual bool write(const std::int16_t* samples, std::uint32_t frames) = 0;
    // Frames written but not yet heard, or -1 when the device cannot say.
    virtual std::int64_t delayFrames() = 0;
    // Whether the device itself sets the pace (blocking writes).
    virtual bool isClocked() const = 0;
    // Nothing plays: let what was written be heard, then stop the device
    // until resume(), so that silence costs no wake-ups.
    virtual void rest() {}
    // Ready to take blocks again after rest().
    virtual void resume() {}
};

// Device 0: accepts everything and plays nothing.
std::unique_ptr<Output> openNullOutput(std::uint32_t rate, std::uint32_t channels);

// An ALSA PCM by name ("default", "hw:0,0", "null", ...). Null when it
// cannot be opened or configured; error gets the library error code.
std::unique_ptr<Output> openAlsaOutput(const std::string& pcmName, std::uint32_t rate, std::uint32_t channels,
                                       int& error);

struct OutputDevice {
    std::string name;    // description shown to the user
    std::string driver;  // the PCM name passed to openAlsaOutput
    DWORD flags = 0;     // BASS_DEVICE_ENABLED, BASS_DEVICE_DEFAULT
};

// Device 1 is the system default, then the other playback outputs a person
// picks (pickableOutput; a card without any of those by its "plughw"
// entries); none at all when the default leads nowhere (no sound card).
std::vector<OutputDevice> listAlsaDevices();
// Whether an ALSA device (name and description) is one a person picks as
// an output: a card's default and its digital outputs, and the devices
// without a card (the sound servers, "null") except the helper plug-ins
// (rate converters, channel mixers).
bool pickableOutput(std::string_view name, std::string_view description);

}  // namespace audio
