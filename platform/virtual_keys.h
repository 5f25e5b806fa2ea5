// The one table that ties the virtual-key codes (virtual_key_codes.h) to X
// keysyms and PC scan codes.
//
// The same table serves key messages (keysym -> code), global hotkeys and
// synthesized input (code -> keysym), and key names (code <-> scan code).
// Letters and digits are their upper-case ASCII codes.
#pragma once

#include <cstdint>

#include "platform/virtual_key_codes.h"

// One code's place in the table. A code may have several keysyms (keypad keys
// with and without Num Lock, upper- and lower-case letters); the first row of a
// code is the one used to press it.
struct VirtualKeyInfo {
    UINT code = 0;
    std::uint32_t keysym = 0;
    BYTE scanCode = 0;    // PC set-1 make code
    bool extended = false; // the E0-prefixed keys
};

// The code for an X keysym, or 0 when the table has none.
UINT virtualKeyFromKeysym(std::uint32_t keysym);
// The keysym's own row (its code, scan code and extended flag); code 0 when
// the table has none.
VirtualKeyInfo keyInfoFromKeysym(std::uint32_t keysym);
// The keysym that presses a code, or 0 (NoSymbol).
std::uint32_t keysymFromVirtualKey(UINT code);
// The code's first row, or null.
const VirtualKeyInfo* virtualKeyInfo(UINT code);
// The code for a scan code (with the extended flag), or 0.
UINT virtualKeyFromScanCode(BYTE scanCode, bool extended);

// MapVirtualKeyW: type 0 maps a code to its scan code, type 1 a scan code to a
// code. 0 when there is none.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
UINT MapVirtualKeyW(UINT code, UINT mapType);

// GetKeyNameTextW: the display name (key_names.h) of the key in lParam (scan
// code in bits 16-23, extended flag in bit 24), written with a terminator into
// at most size units. Returns the units written without the terminator, 0 when
// the key has no name.
int GetKeyNameTextW(LONG lParam, char16_t* buffer, int size);
