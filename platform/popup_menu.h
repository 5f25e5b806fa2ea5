// Pop-up menus: built in code, shown by TrackPopupMenu as the program's own
// pop-up window drawn with the drawing routines. Items have a text with an
// optional accelerator after a tab, a check mark, a greyed state, or are
// separators. Tracking is modal: a click on an item, Enter, or the item's
// "&" letter chooses; Escape or a click outside cancels. GUI thread only.
#pragma once

#include "platform/window_messages.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and its pop-up submenus.
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP, id is the submenu handle (the menu then owns it).
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
// DeleteMenu also destroys a submenu; RemoveMenu hands it back.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Returns the previous MF_CHECKED state, or -1 (as DWORD) for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// MF_ENABLED / MF_GRAYED / MF_DISABLED. Returns the previous state, or -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_ flags, or -1 (as UINT) for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The window menu: Restore, Move, Size, Minimize, Maximize, Close (SC_ ids).
// revert TRUE puts back the original items.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows the menu with its top-left corner at the screen point (moved to stay on
// the screen) until it closes. With TPM_RETURNCMD the chosen id is returned (0
// for none); otherwise the choice is posted to the owner as WM_COMMAND and the
// result is TRUE. The left button always chooses; the right one with
// TPM_RIGHTBUTTON. The owner gets WM_INITMENUPOPUP first unless TPM_NONOTIFY.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);

// Test support: the screen rectangle of item `index` of the menu window being
// tracked (the window the modal-loop hook receives).
bool popupMenuItemRect(HWND menuWindow, int index, RECT* rect);
