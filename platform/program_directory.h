// Where the program keeps its files: the folder of the running executable
// (Settings.ini, PlayList.dcp, Scrobbler.dcp and Plugins/ live there).
#pragma once

#include <string>

// The folder of /proc/self/exe, ending in '/'.
std::u16string programDirectory();

// Tests point the program at a folder of their own; an empty text restores
// the real folder.
void setProgramDirectoryOverride(const std::u16string& folder);
