// Icons in the desktop's notification area (the system tray), on X11.
//
// Each icon is a small window of ours that the tray manager of the screen
// (the owner of the _NET_SYSTEM_TRAY_S<screen> selection) embeds in its
// panel: we ask it to dock the window (SYSTEM_TRAY_REQUEST_DOCK), the
// manager reparents and maps it, and we draw the icon into it. An icon is
// known by its owner window and id, as on Windows.
//
// Without a tray manager NIM_ADD fails, but the icon is kept: a manager that
// starts later (it announces itself with a MANAGER message on the root
// window) docks every kept icon, and one that goes away leaves them kept
// for the next. NIM_MODIFY changes a kept icon's picture and tip and
// succeeds only while it is docked. NIM_DELETE forgets the icon.
//
// Presses and releases on an icon are posted to its owner as
// uCallbackMessage with wParam = uID and lParam = the mouse message
// (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, and the right and middle
// button's). The tip is the icon window's name (_NET_WM_NAME), which trays
// that show names read, and shows in a tip window of ours while the pointer
// rests on the icon.
//
// GUI thread only. Without a display every call fails softly.
#pragma once

#include <functional>

#include "platform/window_messages.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
    DWORD cbSize = sizeof(NOTIFYICONDATAW);
    HWND hWnd = 0;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    // Not owned: the tray keeps its own reference to the picture.
    HICON hIcon = nullptr;
    char16_t szTip[128] = {};
};

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

// Whether a tray manager holds the notification area now. Asks the server
// only the first time on a connection.
bool trayManagerPresent();
// Called whenever a tray manager arrives or goes away; an empty function
// removes the watch.
void setTrayManagerWatch(std::function<void(bool present)> watch);

// The icon window of (owner, id) while it is docked, else 0 (tests).
HWND trayIconWindow(HWND owner, UINT id);
// The tip window while an icon's tip is shown, else 0 (tests).
HWND trayTipWindow();
