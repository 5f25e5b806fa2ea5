// Where the program keeps its files.
//
// Plugins/ and resources/ always live in the folder of the running executable.
// Settings.ini, PlayList.dcp and Scrobbler.dcp live there too when that folder
// is writable (a copy unpacked into a folder of its own carries its files with
// it); an installed copy keeps them in $XDG_CONFIG_HOME/quelmor/ (by default
// ~/.config/quelmor/) instead: one whose folder the user cannot write, and one
// in the folder an install makes (<prefix>/lib/quelmor/ beside
// <prefix>/bin/quelmor), also for root.
#pragma once

#include <string>

// The folder of /proc/self/exe, ending in '/'.
std::u16string programDirectory();

// The folder of Settings.ini, PlayList.dcp and Scrobbler.dcp, ending in '/'.
// Decided once per process (the first call may create the configuration
// folder, mode 0700); any thread.
std::u16string settingsDirectory();

// The decision behind settingsDirectory() for a given program folder: the
// program folder itself when this process may write into it and no install
// made it, otherwise the
// user's configuration folder, created (mode 0700, parents as needed) when
// missing. Both end in '/'. When no configuration folder can be found or made
// the program folder is answered, so saving fails as it would have there.
std::u16string settingsDirectoryFor(const std::u16string& programFolder);

// Tests point the program at a folder of their own: programDirectory() and
// settingsDirectory() both answer it. An empty text restores the real folders.
void setProgramDirectoryOverride(const std::u16string& folder);
