// Tags and length of a local file read straight from its own headers, for
// adding thousands of files to the play list without opening a decoder for
// each one.
//
// MPEG audio: the first frame header and its Xing/Info, LAME or VBRI header.
// FLAC: STREAMINFO and the Vorbis comment block. Ogg Vorbis: the first two
// header packets and the last page's granule position. WAV: the fmt and data
// chunks. Tags outside the stream (ID3v1, ID3v2, APE) go through the same
// readers the decoder's tag blocks go through, in the same order, so a record
// filled here equals the one probeTags fills. Everything else (and an MPEG
// stream without a frame count) falls back to probeTags.
//
// Safe to call from several threads at once: it only reads the file and
// appState's code page.
#pragma once

#include <cstdint>

#include "audio/track_info.h"

// What probeTags does, by the fastest route: source path, tags and length.
// False when the file does not open as audio.
bool fastProbe(const char16_t* path, TrackInfo& record);

// The header route alone: true when the file's headers gave its format and
// length (the record then holds tags and length); false when the caller has
// to ask the decoder. The record may hold tags either way.
bool probeFromHeaders(const char16_t* path, TrackInfo& record);
