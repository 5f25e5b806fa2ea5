// The player's life: start-up in its fixed order, the message loop, and the
// ending that saves everything. GUI thread only.
#pragma once

#include <string>

struct CommandLine;

// Builds the player, runs the message loop and ends; returns the exit code.
int runPlayer(const CommandLine& commandLine, const std::u16string& title);

// The ending (WM_CLOSE, WM_DESTROY, the session's end): saves the settings,
// the play list and the statistics, stops playback, frees the engine and
// posts the quit message. Runs once; later calls do nothing.
void endPlayer();

// WM_QUERYENDSESSION: saves the settings (with the play list) and the
// statistics, nothing else.
void saveSessionFiles();
