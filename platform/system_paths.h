// The process's own executable (the program directory is program_directory.h).
#pragma once

#include <string>

#include "platform/win_types.h"

// The full path of the executable (/proc/self/exe), or the override.
std::string executablePath();
// Tests: pretend the executable is this path ("" restores the real one).
void overrideExecutablePath(const std::string& path);

// GetModuleFileNameW(null, ...): the executable path as UTF-16, at most
// size - 1 units and a terminator. Returns the units written (size when cut).
DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD size);
