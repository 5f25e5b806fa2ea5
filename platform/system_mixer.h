// The system's mixer: the simple mixer of the default sound card, as the
// system volume sees it. Not the audio library's own sample mixer
// (platform/audio/mixer.h), which sums the player's channels.
//
// Two lines: the speakers line is the "Master" element, the wave line the
// "PCM" element. Volumes are 0 … 65535 per channel, mapped linearly onto the
// element's own range (rounded to the nearest step both ways, so a value
// written reads back the same on a range of 65535 steps or more). A line is
// muted when its playback switch is off.
//
// The mixer is opened on first use and kept; systemMixerReopen() lets go of
// it and opens it again (a new default card, a sound server that restarted).
// Its poll descriptors are joined to the GUI thread's message loop while it is
// open: a change made by another program updates the values read here and
// calls the watcher set with setSystemMixerWatcher. A mixer whose server went
// away is closed; every read then fails until the next reopen.
//
// GUI thread only. Reads and writes return false when the mixer, the line or
// the control is missing.
#pragma once

#include <cstdint>
#include <functional>

enum class SystemMixerLine { Speakers, Wave };

struct SystemMixerLineInfo {
    std::uint32_t channels = 0;  // playback channels of the volume (1 when mono)
    bool volume = false;         // the line has a playback volume
    bool mute = false;           // the line has a playback switch
};

// Closes the mixer and opens the default card's mixer again. False when
// there is none.
bool systemMixerReopen();
// Lets go of the mixer (and its loop descriptors).
void systemMixerClose();
// What the line offers; false when the mixer or the line is missing.
bool systemMixerLineInfo(SystemMixerLine line, SystemMixerLineInfo& info);

// count 1: one uniform value (read: the loudest channel; write: every
// channel). count 2: left and right.
bool systemMixerReadVolume(SystemMixerLine line, std::uint32_t* values, std::uint32_t count);
bool systemMixerWriteVolume(SystemMixerLine line, const std::uint32_t* values, std::uint32_t count);
bool systemMixerReadMute(SystemMixerLine line, bool& muted);
bool systemMixerWriteMute(SystemMixerLine line, bool muted);

// Called on the GUI thread after another program changed the mixer (and
// after our own writes, which come back as events too). Empty: none.
void setSystemMixerWatcher(std::function<void()> changed);
// Handles the mixer's pending events without waiting; true when there were
// any. The loop does this by itself; for callers without a loop.
bool systemMixerHandleEvents();
