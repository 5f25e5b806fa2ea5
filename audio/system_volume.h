// The system volume beside the player's own: the master (speakers) line and
// the wave line of the system mixer, their mute switches and the balance of
// the master line. Volumes are 0 … 65535; the balance runs from -16 to 16 in
// sixteenths, positive when the left side is louder.
//
// The record keeps what the last refresh found; a missing line or control
// keeps the id -1, and every operation on it reads -1 or does nothing.
// GUI thread only.
#pragma once

#include <cstdint>

struct SystemVolume {
    bool useCoreAudio = false;  // the endpoint interface is never present here
    std::uint32_t masterChannels = 0;
    std::int32_t masterVolumeControl = -1;
    std::int32_t masterMuteControl = -1;
    std::int32_t waveVolumeControl = -1;
    std::int32_t waveMuteControl = -1;
    std::int32_t balance = 0;
};

SystemVolume& systemVolume();

// Looks the lines and controls up again (the mixer is reopened) and reads the
// balance. Called at start-up and before mute changes.
void refreshSystemVolume();
// Master when wave is false; -1 when it cannot be read.
std::int32_t getSystemVolume(bool wave);
void setSystemVolume(bool wave, std::uint32_t value);
bool isSystemMuted(bool wave);
void toggleSystemMute(bool wave);
// One sixteenth toward the left or right side.
void shiftBalance(bool towardLeft);

// The balance of two channel values, in sixteenths.
std::int32_t balanceOf(std::uint32_t left, std::uint32_t right);
