// Tracker modules (MOD, MTM, S3M, XM, IT, and the UMX and MO3 packings)
// rendered by libopenmpt as 16-bit stereo.
#pragma once

#include <string>

#include "platform/audio/decoder.h"

namespace audio {

// Loads a module file (UTF-8 path) rendered at `rate`. `flags` are the
// BASS_MusicLoad flags (BASS_MUSIC_RAMP switches volume ramping on).
// Other formats libopenmpt knows are refused, as are files above 64 MB.
OpenResult openModuleFile(const std::string& path, std::uint32_t rate, DWORD flags);

}  // namespace audio
