// The output devices as the audio page of the settings dialog shows them:
// the device list (a state glyph, the name and the driver of every device
// from 1 on) and the capability list of the device in use. GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/bass.h"

class ListGrid;

// Glyphs of the device list's first column.
constexpr int DeviceGlyphDefault = 3;         // the system default
constexpr int DeviceGlyphEnabled = 2;         // any other usable device
constexpr int DeviceGlyphDisabled = -100000;  // no glyph: the device cannot be chosen

// Refills both lists: the device list keeps its top row and takes the focus on
// the device in use without notifying; the capability list shows what
// BASS_GetInfo reports (nothing when no device is initialised).
void fillDeviceLists(ListGrid& devices, ListGrid& capabilities);

// The capability list's rows, caption then value, in the order shown.
std::vector<std::pair<std::u16string, std::u16string>> deviceCapabilityRows(const BASS_INFO& info);
