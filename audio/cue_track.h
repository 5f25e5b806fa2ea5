// Cue tracks on the playback channel: recognising a track's virtual path,
// handing it to the cue sheet code that resolves it, and placing the channel
// on the track's span inside its audio file.
//
// A cue track is addressed as <sheet path>/<NN Title>.<ext>: the path does
// not exist, its parent (the .cue file, or the audio file whose tag holds the
// sheet) does. The engine cannot read sheets itself; the media library
// installs the opener that does. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the path does not exist but its parent is an existing file.
// The track's own name may hold '/' (a title with one, written as such):
// then the nearest existing part of the path must be that file.
bool isVirtualTrackPath(const char16_t* path);
// Where the sheet's path ends in a virtual path: the index of the '/' after
// it, npos when the path is no cue track.
std::size_t virtualTrackSlash(const char16_t* path);

// Opens the cue track at a virtual path for playback (not started) and
// reports whether it plays. Installed by the media library.
using CueTrackOpener = bool (*)(const char16_t* virtualPath);
void setCueTrackOpener(CueTrackOpener opener);
CueTrackOpener cueTrackOpener();

// Places the channel that openTrack just opened (without a waveform scan) on
// a track: the start becomes the position origin, the channel goes to the
// track's start, the seek bar shows the track's length and the channel stops
// (or loops) at its end; then the waveform scan and the visualiser restart.
// A length that is not positive plays as 1 ms. wasRestarting is the engine's
// restartInProgress from before the open: a restart that reopens the same
// track keeps a finished waveform.
void placeCueTrack(std::int32_t startMs, std::int32_t lengthMs, bool wasRestarting);
