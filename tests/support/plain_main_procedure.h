// A window procedure for tests of the main window that need its layout and
// widgets but not the player's own message handlers: the toolkit, then the
// main window's own share, then the toolkit's last stage. WM_CLOSE does
// nothing.
#pragma once

#include "platform/win_types.h"

namespace test {

LRESULT plainMainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace test
