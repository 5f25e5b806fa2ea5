// Launcher hotkeys: user-defined key bindings that start a program. Entry i
// answers hotkey identifier LauncherFirstId + i. Stored in the HotKeysManager
// section of Settings.ini.
#pragma once

#include <cstdint>

#include "core/ptr_array.h"
#include "core/text_buffer.h"
#include "platform/win_types.h"

constexpr std::uint32_t LauncherFirstId = 0xFFFF;

struct LauncherEntry {
    TextBuffer commandLine;
    std::uint32_t modifiers;  // MOD_* bits and the switched-off bit 0x10
    std::uint32_t key;
    bool registered;
};

PtrArray<LauncherEntry>& launchers();

// A new entry as the settings dialog and the loader create it.
LauncherEntry* appendNewLauncher();

// Releases what registerLaunchers registered, empties the list and puts the
// six built-in entries in.
void setDefaultLaunchers();
// Registers every entry that is not switched off as hotkey LauncherFirstId + i
// of the window; an entry another program holds keeps registered false.
void registerLaunchers(HWND window);
// Releases every entry's identifier and clears the registered flags.
void unregisterLaunchers(HWND window);
void loadLaunchers();
// Appends the HotKeysManager section to Settings.ini.
void saveLaunchers();

// Starts a command line (a program found through PATH and its arguments, no
// shell). False when it could not be started; nothing is shown.
bool runCommand(const char16_t* commandLine);
