// The keyboard layout switcher's binding: a key that, while switched on,
// selects the next keyboard layout instead of doing its own job. Stored in
// the KeyboardLayoutSwitcher section of Settings.ini.
#pragma once

#include <cstdint>

struct KeyboardSwitcher {
    const char16_t* caption = u"切换系统键盘布局";
    std::uint32_t modifiers = 0x10;  // only the switched-off bit is used
    std::uint32_t key = 0x14;        // Caps Lock
    bool active = false;
};

KeyboardSwitcher& keyboardSwitcher();

// Back to the built-in binding: switched off, Caps Lock.
void setDefaultSwitcher();
void loadSwitcher();
// Appends the KeyboardLayoutSwitcher section to Settings.ini.
void saveSwitcher();
