// Menu records behind HMENU (inside platform/).
#pragma once

#include <string>
#include <vector>

#include "platform/window_messages.h"

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;   // label, then an optional tab and accelerator
    HMENU submenu = nullptr;
};

struct MenuRecord {
    std::vector<MenuItem> items;
};

namespace menus {

// The live menu for a handle, or null.
MenuRecord* find(HMENU menu);

}  // namespace menus
