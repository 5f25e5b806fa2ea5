// Engine start-up, the format list, restarting on another device, shutdown
// and the load text. All on the GUI thread.
#pragma once

#include <string>

#include "audio/audio_engine.h"
#include "core/text_buffer.h"

// The device number that means "the device in use" for restartEngine.
constexpr int DeviceInUse = -100000;

// Starts opening the default output on a thread of its own, so that it
// overlaps the making of the main window; the next startEngine takes its
// answer. Nothing else uses the library in between.
void openOutputAhead();
bool startEngine(AudioEngine& engine);
// Rebuilds the format list and the three media extension lists from the
// built-in formats and the plug-ins in Plugins/ beside the executable.
void loadFormats();
void restartEngine(AudioEngine& engine, int device);
// The tick's check of the output: when the device in use has failed (it was
// unplugged, its sound server went away), the engine restarts on the system
// default, else on "No sound", keeps the track playing at its position and
// says so in a message box. True when it did.
bool recoverLostOutput(AudioEngine& engine);
void stopEngine();
// The library's load as "12.3%" with `decimals` decimals (one more below 10 %).
void cpuLoadText(TextBuffer& buffer, int decimals);
// The same text for a given load in percent.
std::u16string formatCpuLoad(double percent, int decimals);
