// The keyboard layout switcher: a key that, while switched on, selects the
// next keyboard layout instead of doing its own job, for whatever program is
// in the foreground. The key never reaches other programs, whatever modifiers
// are held with it. Only one running player owns the switcher; a named mark
// tells the others. Stored in the KeyboardLayoutSwitcher section of
// Settings.ini.
#pragma once

#include <cstdint>

#include "platform/keyboard_layout.h"

struct KeyboardSwitcher {
    const char16_t* caption = u"切换系统键盘布局";
    std::uint32_t modifiers = 0x10;  // only the switched-off bit is used
    std::uint32_t key = 0x14;        // Caps Lock
    bool active = false;
    bool hook = false;    // the key is taken
    NamedMark event = 0;  // the mark "QuelmorKeyboardSwitcher"
};

KeyboardSwitcher& keyboardSwitcher();

// Back to the built-in binding: switched off, Caps Lock.
void setDefaultSwitcher();
void loadSwitcher();
// Appends the KeyboardLayoutSwitcher section to Settings.ini.
void saveSwitcher();

// Takes the key unless the switcher is switched off or another player owns
// it (then silently nothing). When the key or the mark cannot be had, says
// "KeyboardLayoutSwitcher failed" once and leaves nothing taken.
void installSwitcher();
// Gives the key and the mark back; active becomes false.
void removeSwitcher();
