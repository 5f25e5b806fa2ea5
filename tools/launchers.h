// Launcher hotkeys: user-defined key bindings that start a program. Entry i
// answers hotkey identifier LauncherFirstId + i. Stored in the HotKeysManager
// section of Settings.ini.
#pragma once

#include <cstdint>

#include "core/ptr_array.h"
#include "core/text_buffer.h"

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

// Forgets the registered flags, empties the list and puts the six built-in
// entries in.
void setDefaultLaunchers();
void loadLaunchers();
// Appends the HotKeysManager section to Settings.ini.
void saveLaunchers();

// Starts a command line (a program found through PATH and its arguments, no
// shell). False when it could not be started; nothing is shown.
bool runCommand(const char16_t* commandLine);
