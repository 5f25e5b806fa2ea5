// The decoding libraries (FFmpeg's and libopenmpt) are loaded on first use,
// not at start: together with what they pull in they are over a hundred
// shared objects, and most starts never decode anything before the window
// is up. The library's own code calls them by their usual names; those names
// are defined here and forward to the loaded library.
#pragma once

namespace audio {

// Loads FFmpeg's libraries (once; later calls only answer). False when one
// of them is missing: then every FFmpeg call fails as on unreadable input.
bool ffmpegLoaded();

// The same for libopenmpt.
bool openmptLoaded();

}  // namespace audio
