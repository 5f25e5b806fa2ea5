// File arguments of the BASS_* calls: UTF-8 text, or UTF-16 with BASS_UNICODE.
#pragma once

#include <string>

#include "platform/audio/bass.h"
#include "platform/code_page.h"

namespace audio {

inline std::string pathArgument(const void* file, DWORD flags) {
    if (flags & BASS_UNICODE) return utf16ToPath(static_cast<const char16_t*>(file));
    return static_cast<const char*>(file);
}

}  // namespace audio
