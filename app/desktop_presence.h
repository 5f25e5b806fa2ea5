// The on-screen display and the tray icons in the running player: made at
// start-up, plugged into the main window's tick and the track start, and
// taken down after the message loop. GUI thread only.
#pragma once

#include "platform/win_types.h"

// The OSD window, then the tray icons of the main window (hwnd), their tick
// stages and the track start's showing of the OSD.
void installDesktopPresence(HWND mainWindow);
// The tray icons leave the notification area, the OSD window goes.
void removeDesktopPresence();
