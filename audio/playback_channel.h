// The playback channel: opening files, modules and internet addresses,
// transport, seeking, volume, loop, the end of a cue track, and probing
// files for tags and length without playing them.
//
// Everything here runs on the GUI thread except the two sync handlers
// (the smooth-pause handler and trackEndReached), which the library calls
// on its own threads.
#pragma once

#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/track_info.h"

// Channel creation shared by playback, the probes and the waveform scan.
// An address starting with "http" is handed to the stream connector for
// playback and gives the placeholder handle; 0 on failure.
DWORD createChannel(const char16_t* path, bool decodeOnly, bool loop);

bool openChannel(const char16_t* path);
bool openTrack(const char16_t* path, bool refreshUi, bool noScan);
bool playNowPlaying(bool refreshUi);
void startPlayback();
void smoothPause();
// Pauses the way the isSmoothPause option asks: with the fade, or at once.
void pausePlayback();
void closeChannel();
void seekTo(std::int32_t milliseconds);
std::int32_t positionMs();
void setVolume(std::uint32_t level);
void setLoop(bool on);
void setTrackEnd(std::int32_t lengthMs);
void trackEndReached();
// 0 playing, 1 paused (or opened and never started), 2 stopped or no
// channel, -1 stalled.
int playbackStatus();

bool probeTags(const char16_t* path, TrackInfo& record);
std::int32_t probeLengthMs(const char16_t* path);
void readTags(DWORD channel, TrackInfo& record);

// The path of the file now playing (the first entry of the now-playing
// file category); empty when nothing plays.
const char16_t* nowPlayingPath();
void setNowPlayingPath(const char16_t* path);
