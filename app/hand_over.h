// Carrying out a request to open or add a path: the command line of the
// first process, a second start's hand-over, dropped files; and the location
// box's typed path or address. GUI thread only.
#pragma once

#include <string>

#include "app/instance.h"

// Carries out one request (all four modes, the quick-succession rule, cue
// sheets, Ctrl held turning a replacement into an add).
void processHandOver(const HandOverRecord& record);

// Empties the PlayList before it is replaced: inverts its selection and,
// unless Ctrl is held, the list is empty or a folder scan runs, deletes the
// selected rows.
void emptyPlayListForReplacement();

// Enter in the location box: plays an address, opens a typed folder in the
// FileList, or plays a typed file.
void openTypedLocation(const std::u16string& text);
