// Display names of keys for codes the program does not name itself, in the
// style of the usual keyboard captions ("Esc", "Page Up", "Num 5", "F7").
#pragma once

#include <string>

#include "platform/win_types.h"

// extended tells the navigation block from the numeric keypad for the codes
// both share; an unknown code gives "".
std::u16string virtualKeyName(UINT code, bool extended);
