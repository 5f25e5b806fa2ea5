// Menu records: items, flags and the per-window system menu.
#include "platform/popup_menu.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/code_page.h"
#include "platform/menu_internal.h"
#include "platform/window_record.h"

namespace {

// GUI thread only.
std::unordered_set<const MenuRecord*> liveMenus;

// A handle counts as a menu only while its pointer is in liveMenus, so a destroyed or foreign
// handle gives null without being dereferenced.
MenuRecord* checked(HMENU menu) {
    return menu && liveMenus.count(menu) ? menu : nullptr;
}

// The item an (item, flags) pair names: by position, or the first item with
// that id, searching submenus too as Windows does.
MenuItem* locate(MenuRecord* menu, UINT item, UINT flags) {
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    // By command, the menu's own plain items are searched before any submenu, so an id present at
    // both levels resolves to the top-level item; popup and separator rows never match an id.
    for (MenuItem& entry : menu->items) {
        if (!(entry.flags & MF_POPUP) && !(entry.flags & MF_SEPARATOR) && entry.id == item) return &entry;
    }
    for (MenuItem& entry : menu->items) {
        if (entry.submenu) {
            // Submenus go through checked, so a submenu that is no longer live is skipped.
            if (MenuItem* found = locate(checked(entry.submenu), item, flags)) return found;
        }
    }
    return nullptr;
}

BOOL insert(HMENU handle, UINT position, UINT flags, UINT_PTR id, std::u16string text) {
    MenuRecord* menu = checked(handle);
    if (!menu) return FALSE;
    MenuItem item;
    // MF_BYPOSITION only says how position is read, so it is kept out of the stored flags that
    // GetMenuState returns.
    item.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) {
        // For a popup the id is the submenu handle; a handle that is not a live menu fails the
        // insert.
        item.submenu = checked(reinterpret_cast<HMENU>(id));
        if (!item.submenu) return FALSE;
    } else {
        item.id = static_cast<UINT>(id);
    }
    if (!(flags & MF_SEPARATOR)) item.text = std::move(text);
    // The index defaults to the end. By position, an index past the end appends; with three items,
    // position 1 puts the new item at index 1 and shifts the old ones up. By command, it goes
    // before the first plain item with that id, and appends when none has it or position is -1.
    std::size_t at = menu->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < at) at = position;
    } else if (position != static_cast<UINT>(-1)) {
        for (std::size_t i = 0; i < menu->items.size(); ++i) {
            if (menu->items[i].id == position && !(menu->items[i].flags & MF_POPUP)) {
                at = i;
                break;
            }
        }
    }
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

// Removes the first matching item; by command only the menu's own plain items match, and submenus
// are not searched as locate does.
BOOL take(HMENU handle, UINT position, UINT flags, bool destroySubmenu) {
    MenuRecord* menu = checked(handle);
    if (!menu) return FALSE;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        const bool match = (flags & MF_BYPOSITION) ? i == position : (!(item.flags & MF_POPUP) && item.id == position);
        if (!match) continue;
        // The submenu handle is copied before erase, since erase invalidates the item reference.
        HMENU submenu = item.submenu;
        menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(i));
        if (submenu && destroySubmenu) DestroyMenu(submenu);
        return TRUE;
    }
    return FALSE;
}

// Clears first, so a revert drops any items the program added or removed; the entry with null text
// becomes a separator.
void fillSystemMenu(MenuRecord& menu) {
    menu.items.clear();
    const struct {
        WPARAM id;
        const char16_t* text;
    } entries[] = {
        {SC_RESTORE, u"&Restore"}, {SC_MOVE, u"&Move"},         {SC_SIZE, u"&Size"},
        {SC_MINIMIZE, u"Mi&nimize"}, {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
        {SC_CLOSE, u"&Close\tAlt+F4"},
    };
    for (const auto& entry : entries) {
        MenuItem item;
        if (!entry.text) {
            item.flags = MF_SEPARATOR;
        } else {
            item.id = static_cast<UINT>(entry.id);
            item.text = entry.text;
        }
        menu.items.push_back(item);
    }
}

}  // namespace

namespace menus {

MenuRecord* find(HMENU menu) {
    return checked(menu);
}

}  // namespace menus

HMENU CreatePopupMenu() {
    auto* menu = new MenuRecord();
    liveMenus.insert(menu);
    return menu;
}

HMENU CreateMenu() {
    return CreatePopupMenu();
}

BOOL DestroyMenu(HMENU handle) {
    MenuRecord* menu = checked(handle);
    if (!menu) return FALSE;
    // Leaving liveMenus before its items are walked means that reaching the same menu again
    // through its submenus fails checked instead of deleting it twice.
    liveMenus.erase(menu);
    for (MenuItem& item : menu->items) {
        if (item.submenu) DestroyMenu(item.submenu);
    }
    delete menu;
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text) {
    // MF_BYPOSITION is stripped and position is -1, which insert reads as append.
    return insert(menu, static_cast<UINT>(-1), flags & ~MF_BYPOSITION, id, text ? text : u"");
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text) {
    return insert(menu, position, flags, id, text ? text : u"");
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
    return insert(menu, position, flags, id, utf8ToUtf16(text ? text : ""));
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return take(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return take(menu, position, flags, false);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = locate(checked(menu), item, flags);
    if (!entry) return static_cast<DWORD>(-1);
    const DWORD previous = entry->flags & MF_CHECKED;
    // Only the MF_CHECKED bit changes; unchecking a checked item returns MF_CHECKED (8), and a
    // missing item returns 0xFFFFFFFF.
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = locate(checked(menu), item, flags);
    if (!entry) return -1;
    const BOOL previous = static_cast<BOOL>(entry->flags & (MF_GRAYED | MF_DISABLED));
    // Replaces just the grey and disabled bits; the previous pair comes back as a value from 0 to
    // 3.
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    const MenuItem* entry = locate(checked(menu), item, flags);
    return entry ? entry->flags : static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU handle) {
    const MenuRecord* menu = checked(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
    const MenuRecord* menu = checked(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<std::size_t>(position)];
    // Items with a submenu report -1 instead of an id.
    return item.submenu ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU handle, int position) {
    const MenuRecord* menu = checked(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return nullptr;
    return menu->items[static_cast<std::size_t>(position)].submenu;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    WindowRecord* window = windows::find(hwnd);
    if (!window) return nullptr;
    // The system menu is built on first request and refilled only when revert is set.
    if (!window->systemMenu) {
        window->systemMenu = CreatePopupMenu();
        fillSystemMenu(*window->systemMenu);
    } else if (revert) {
        fillSystemMenu(*window->systemMenu);
    }
    return window->systemMenu;
}
