// The 42 system-wide hotkeys: their table, defaults, storage in the HotKeys
// section of Settings.ini and display names.
#pragma once

#include <array>
#include <cstdint>

#include "core/text_buffer.h"
#include "platform/win_types.h"

constexpr int HotkeyCount = 42;
// Modifier bit that switches a binding off (never registered).
constexpr std::uint32_t HotkeySwitchedOff = 0x10;

struct HotkeyEntry {
    const char16_t* actionName;  // caption shown by the settings dialog
    std::uint32_t modifiers;     // MOD_* bits and HotkeySwitchedOff
    std::uint32_t key;           // virtual-key code
    bool registered;
};

// The process-wide table, indexed by hotkey identifier.
std::array<HotkeyEntry, HotkeyCount>& hotkeyTable();

// Releases what registerHotkeys registered, clears every registered flag and
// puts the built-in bindings back.
void setDefaultHotkeys();
// The same for the identifiers first .. end - 1 only: the settings dialog
// resets the player's own hotkeys and the tool hotkeys separately.
void setDefaultHotkeyRange(int first, int end);

// Registers every binding that is not switched off as a system-wide hotkey of
// the window (identifier = table index). A binding another program holds
// keeps its registered flag false; nothing is shown.
void registerHotkeys(HWND window);
// Releases identifiers 0 to 41 of the window and clears every registered flag.
void unregisterHotkeys(HWND window);

// Reads the HotKeys section; absent keys keep their current bindings.
void loadHotkeys();
// Appends the HotKeys section to Settings.ini.
void saveHotkeys();

// One press of a volume key: finer steps near silence. direction is the
// number of steps, positive up, negative down.
std::uint32_t volumeStep(int direction, std::uint32_t value, std::uint32_t maximum);

// The name shown for a virtual-key code in the key column.
void keyName(TextBuffer& buffer, std::uint32_t code);

// Packs and unpacks the 64-bit stored form: modifiers high, key low.
constexpr std::uint64_t packBinding(std::uint32_t modifiers, std::uint32_t key) {
    return (static_cast<std::uint64_t>(modifiers) << 32) | key;
}
