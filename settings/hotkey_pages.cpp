// The two hotkey pages: the bindings of the global hotkeys, the launcher
// entries and the keyboard layout switcher. A binding is switched on or off
// and its modifiers set by clicking glyph cells; its key is set by capturing
// the next key the user presses. Edits change the tables in memory only: the
// system registrations change with the register and unregister buttons.
#include "core/app_state.h"
#include "gui/themes.h"
#include "platform/hotkeys.h"
#include "platform/keyboard.h"
#include "platform/message_queue.h"
#include "settings/settings_internal.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"
#include "ui/main_window.h"

namespace {

// Row font height of the three binding lists, set in setUpBindingList.
constexpr int BindingRowHeight = 17;
constexpr int ModifierColumns = 4;
// Columns 2 to 5 and the modifier bit each stands for.
constexpr std::uint32_t ColumnBits[ModifierColumns] = {MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN};
const char16_t* const ModifierTitles[ModifierColumns] = {u"Ctrl", u"Alt", u"Shift", u"Win"};
constexpr int KeyColumn = 6;
// The hotkey table is split at this index: entries below it belong to the hotkeys page and the
// rest to the hotkey-settings page. bindingFor, onDefaults and showPage all use this split.
constexpr int PlayerHotkeys = 31;

// What a row of a binding list stands for.
struct Binding {
    // Points into the table entry, launcher or switcher that the row stands for, so an edit
    // through it changes that record directly. It is null in the empty Binding that bindingFor
    // returns for a row it cannot map, and callers check it before use.
    std::uint32_t* modifiers = nullptr;
    std::uint32_t* key = nullptr;
    // A copy of the record's registered flag taken at the time of the call. For the switcher it is
    // whether its hook is set.
    bool registered = false;
};

// Maps a row of one of the three lists to its record. On the hotkeys page row r is table entry r;
// on the settings page it is entry PlayerHotkeys + r, so row 2 there is entry 33. Launcher rows
// index the launcher array, and the switcher list maps to the one switcher. An unknown list, a row
// outside the list, a missing launcher or an index past HotkeyCount gives an empty Binding.
Binding bindingFor(const ListGrid* list, int row) {
    SettingsDialog& d = settingsDialog();
    if (!list || row < 0 || row >= list->rowCount) return {};
    if (list == d.hotkeyList) {
        const int id = currentPage() == PageHotkeys ? row : PlayerHotkeys + row;
        if (id >= HotkeyCount) return {};
        HotkeyEntry& entry = hotkeyTable()[static_cast<std::size_t>(id)];
        return {&entry.modifiers, &entry.key, entry.registered};
    }
    if (list == d.launcherList) {
        LauncherEntry* entry = launchers().at(row);
        if (!entry) return {};
        return {&entry->modifiers, &entry->key, entry->registered};
    }
    if (list == d.switcherList) {
        KeyboardSwitcher& switcher = keyboardSwitcher();
        return {&switcher.modifiers, &switcher.key, switcher.hook};
    }
    return {};
}

HWND hotkeyWindow() {
    return mainWindow().window.hwnd;
}

// A switched-off binding takes the hidden colour whatever its registration. Otherwise folder marks
// a registered binding and image one that is not. toggleBindingCell and deleteLaunchers reuse the
// image colour for rows whose registration no longer counts.
COLORREF bindingColour(std::uint32_t modifiers, bool registered) {
    const CategoryPalette& colours = currentPalette().categories;
    if (modifiers & HotkeySwitchedOff) return colours.hidden;
    return registered ? colours.folder : colours.image;
}

// Seven columns: 0 is the on/off glyph, 1 is the action or command text taking the spare width, 2
// to 5 are the modifier glyphs in ColumnBits order, and 6 is the key name.
void setUpBindingList(ListGrid& list, const char16_t* actionTitle) {
    list.addColumns(7);
    setUpGlyphColumn(list, 0, list.inset + 13);
    list.columns[0].ownHeader = 0;
    list.columns[1].gridAfter = 0;
    list.columns[1].widthMode = WidthFill;
    list.setColumnTitle(1, actionTitle);
    for (int c = 0; c < ModifierColumns; ++c) {
        setUpGlyphColumn(list, 2 + c, 2 * list.inset + 13);
        list.setColumnTitle(2 + c, ModifierTitles[c]);
    }
    list.setColumnTitle(KeyColumn, u"键值");
    list.keyColumn = 1;
    list.fillMode = true;
    list.font.height = BindingRowHeight;
}

// Appends one row built from a record. Column 0 shows on while HotkeySwitchedOff is clear, and
// each modifier column shows its bit. If addRow fails, the row is skipped.
void addBindingRow(ListGrid& list, const char16_t* text, std::uint32_t modifiers, std::uint32_t key,
                   bool registered) {
    if (!list.addRow()) return;
    list.setCellValue(0, (modifiers & HotkeySwitchedOff) ? GlyphCheckOff : GlyphCheckOn);
    list.setCellText(1, -1, text ? text : u"", -1);
    for (int c = 0; c < ModifierColumns; ++c)
        list.setCellValue(2 + c, (modifiers & ColumnBits[c]) ? GlyphCheckOn : GlyphCheckOff);
    TextBuffer name;
    keyName(name, key);
    list.setCellText(KeyColumn, -1, name.c_str(), -1);
    list.setRowColour(-1, bindingColour(modifiers, registered));
}

// Gives a list back the theme's focus-bar colours; used when a list stops being the capture
// target.
void themeFocusColours(ListGrid* list) {
    if (!list) return;
    const ListPalette& palette = currentPalette().list;
    list->focusTop = palette.focusTop;
    list->focusBottom = palette.focusBottom;
}

// Focus-bar colours that mark the list awaiting a key. applyDialogTheme sets the same values when
// the theme changes during a capture.
void captureColours(ListGrid& list) {
    const bool dark = effectiveThemeId(appState().Theme) < 1102;
    list.focusTop = dark ? 0x3240B3 : 0xAEA6FF;
    list.focusBottom = dark ? 0x25347D : 0x7D71FF;
}

// Switches the cell of the focus row in column 0 (on or off) or a modifier
// column. Nothing is registered or released.
void toggleBindingCell(ListGrid& list, int column) {
    const int row = list.focusRow;
    Binding binding = bindingFor(&list, row);
    if (!binding.modifiers) return;
    std::uint32_t bit = 0;
    // Column 0 flips HotkeySwitchedOff and columns 2 to 5 flip the bit of their modifier. A click
    // on the text or key column changes nothing.
    if (column == 0) {
        bit = HotkeySwitchedOff;
    } else if (column >= 2 && column < 2 + ModifierColumns) {
        bit = ColumnBits[column - 2];
    } else {
        return;
    }
    *binding.modifiers ^= bit;
    // The glyph is flipped from what it shows rather than rebuilt from the bits, so cell and bits
    // agree only while every change goes through here.
    setGlyph(list, row, glyphAt(list, row, column) == GlyphCheckOn ? GlyphCheckOff : GlyphCheckOn, column);
    if (column == 0) {
        // Switched on again it counts as not registered until the next
        // registration, whatever the system still holds.
        const CategoryPalette& colours = currentPalette().categories;
        list.setRowColour(row, (*binding.modifiers & HotkeySwitchedOff) ? colours.hidden : colours.image);
    }
    list.redraw();
}

// Starts a capture on this list in state 1; in state 2 the next key is taken. Only one list can be
// the target, so a previous target on another list gets its theme colours back first.
void armCapture(ListGrid& list) {
    SettingsDialog& d = settingsDialog();
    if (d.captureTarget && d.captureTarget != &list) {
        themeFocusColours(d.captureTarget);
        redrawWidget(d.captureTarget);
    }
    captureColours(list);
    list.redraw();
    d.captureTarget = &list;
    d.captureState = 1;
}

// Ends any capture without changing a key, and restores theme colours on both the old target and
// this list.
void cancelCapture(ListGrid& list) {
    SettingsDialog& d = settingsDialog();
    if (d.captureTarget && d.captureTarget != &list) {
        themeFocusColours(d.captureTarget);
        redrawWidget(d.captureTarget);
    }
    themeFocusColours(&list);
    list.redraw();
    d.captureState = 0;
    d.captureTarget = nullptr;
}

// What the three binding lists share.
void bindingListEvent(ListGrid& list, UINT message, WPARAM wParam) {
    SettingsDialog& d = settingsDialog();
    switch (message) {
        // A click on a cell passes its column in wParam.
        case WM_LISTCELLCLICK:
            toggleBindingCell(list, static_cast<int>(wParam));
            break;
        case WM_KEYDOWN:
            // Space switches the focus row on or off. Enter without Ctrl held (the high bit of
            // GetKeyState) arms a key capture for the focus row.
            if (wParam == VK_SPACE) {
                toggleBindingCell(list, 0);
            } else if (wParam == VK_RETURN && !(GetKeyState(VK_CONTROL) & 0x8000)) {
                armCapture(list);
            }
            break;
        // A double click while armed moves straight to waiting for the key.
        case WM_LBUTTONDBLCLK:
            if (d.captureState == 1) d.captureState = 2;
            break;
        // During a capture, a middle click moves it to this list in the waiting state. If the old
        // target was another list, its colours are restored and this list takes the capture
        // colours.
        case WM_MBUTTONDOWN:
            if (d.captureState != 0) {
                if (d.captureTarget != &list) {
                    themeFocusColours(d.captureTarget);
                    redrawWidget(d.captureTarget);
                    captureColours(list);
                    list.redraw();
                }
                d.captureTarget = &list;
                d.captureState = 2;
            }
            break;
        // A left click or a wheel turn in a binding list abandons any capture.
        case WM_LBUTTONDOWN:
        case WM_MOUSEWHEEL:
            if (d.captureState != 0) cancelCapture(list);
            break;
        default:
            break;
    }
}

// ---- Launcher editing ------------------------------------------------------------------

void showFocusedCommand();

// Appends a launcher with the command box text. fillLauncherRows then rebuilds the list and
// focuses the last row, which is the new entry. Nothing is registered here.
void addLauncher() {
    SettingsDialog& d = settingsDialog();
    LauncherEntry* entry = appendNewLauncher();
    if (!entry) return;
    entry->commandLine.assign(d.command->text.view());
    fillLauncherRows();
    d.launcherList->redraw();
}

// Writes the command box text into the focused launcher. Refilling moves the focus to the last
// row, so the focus row and top row are saved first and restored, each clamped to the last row.
void applyLauncher() {
    SettingsDialog& d = settingsDialog();
    ListGrid& list = *d.launcherList;
    if (list.rowCount == 0) return;
    const int focus = list.focusRow;
    const int top = list.topRow;
    LauncherEntry* entry = launchers().at(focus);
    if (!entry) return;
    entry->commandLine.assign(d.command->text.view());
    fillLauncherRows();
    list.focusRow = std::min(focus, list.rowCount - 1);
    list.topRow = std::min(top, list.rowCount - 1);
    showFocusedCommand();
    list.redraw();
}

// Entries after a removed one move down to smaller identifiers: their
// registrations are released first, so that no key held for an old
// identifier starts another entry's command. They show as not registered
// until the next registration.
void releaseFrom(int first) {
    PtrArray<LauncherEntry>& entries = launchers();
    const HWND window = hotkeyWindow();
    for (int i = first; i < entries.count; ++i) {
        LauncherEntry* entry = entries.at(i);
        if (!entry || !entry->registered) continue;
        // A launcher's hotkey identifier is LauncherFirstId plus its index, so entry 3 holds
        // LauncherFirstId + 3. With no window nothing is released, but the flag is still cleared.
        if (window) UnregisterHotKey(window, static_cast<int>(LauncherFirstId) + i);
        entry->registered = false;
    }
}

// Removes the selected launchers, or the focused one when no row is selected. Example: with five
// registered entries and rows 1 and 3 selected, first is 1 and the identifiers for indices 1 to 4
// are released. Index 3 and then index 1 are removed, and old entries 2 and 4, now at rows 1 and
// 2, are repainted as unregistered. Row 0 keeps its registration.
void deleteLaunchers() {
    SettingsDialog& d = settingsDialog();
    ListGrid& list = *d.launcherList;
    if (list.rowCount == 0) return;
    PtrArray<LauncherEntry>& entries = launchers();
    bool anySelected = false;
    for (int r = 0; r < list.rowCount; ++r) anySelected = anySelected || list.rows[r].selected;
    int first = -1;
    for (int r = 0; r < list.rowCount && r < entries.count; ++r) {
        const bool goes = anySelected ? list.rows[r].selected != 0 : r == list.focusRow;
        if (goes && first < 0) first = r;
    }
    if (first < 0) return;
    releaseFrom(first);
    // Removing from the back keeps the indices of the entries not yet visited valid.
    for (int r = std::min(list.rowCount, entries.count) - 1; r >= first; --r) {
        const bool goes = anySelected ? list.rows[r].selected != 0 : r == list.focusRow;
        if (goes) entries.removeAt(r);
    }
    list.deleteSelectedRows(true, true);
    // The rows after the first removed one lost their registrations.
    const CategoryPalette& colours = currentPalette().categories;
    for (int r = first; r < list.rowCount && r < entries.count; ++r) {
        const LauncherEntry* entry = entries.at(r);
        list.setRowColour(r, entry->modifiers & HotkeySwitchedOff ? colours.hidden : colours.image);
    }
    list.redraw();
}

// Copies the focused launcher's command into the command box and puts the caret at its end with no
// selection. With no launcher at the focus row, the box is emptied.
void showFocusedCommand() {
    SettingsDialog& d = settingsDialog();
    const LauncherEntry* entry = launchers().at(d.launcherList->focusRow);
    EditBox& box = *d.command;
    box.text.assign(entry ? entry->commandLine.view() : std::u16string_view());
    box.caret = box.text.length();
    box.selectionStart = box.selectionEnd = box.caret;
    redrawWidget(&box);
}

// ---- Handlers ------------------------------------------------------------------------

LRESULT onHotkeyList(HWND, UINT message, WPARAM wParam, LPARAM) {
    bindingListEvent(*settingsDialog().hotkeyList, message, wParam);
    return 1;
}

LRESULT onSwitcherList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().switcherList;
    // An empty list ignores all input, so no toggle or capture can start on it.
    if (list.rowCount == 0) return 1;
    bindingListEvent(list, message, wParam);
    return 1;
}

LRESULT onLauncherList(HWND, UINT message, WPARAM wParam, LPARAM) {
    ListGrid& list = *settingsDialog().launcherList;
    if (list.rowCount == 0) return 1;
    // A focus change shows the newly focused command in the box. F8 deletes, as the minus button
    // does.
    if (message == WM_COMMAND && wParam == ListFocusChanged) {
        showFocusedCommand();
        return 1;
    }
    if (message == WM_KEYDOWN && wParam == VK_F8) {
        deleteLaunchers();
        return 1;
    }
    bindingListEvent(list, message, wParam);
    return 1;
}

LRESULT onCommandBox(HWND, UINT message, WPARAM wParam, LPARAM) {
    // In the command box, Shift+Enter adds a new launcher and plain Enter applies the text to the
    // focused one. Every other message is left alone.
    if (message != WM_KEYDOWN || wParam != VK_RETURN) return 1;
    if (GetKeyState(VK_SHIFT) & 0x8000) {
        addLauncher();
    } else {
        applyLauncher();
    }
    return 1;
}

LRESULT onAdd(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) addLauncher();
    return 1;
}

LRESULT onDelete(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) deleteLaunchers();
    return 1;
}

LRESULT onApply(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP) applyLauncher();
    return 1;
}

// Restores defaults only for the bindings the current page shows: entries 0 to 30 on the hotkeys
// page, otherwise the entries from 31 on plus the launchers. Registrations are untouched; showPage
// rebuilds the rows.
LRESULT onDefaults(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONUP) return 1;
    if (currentPage() == PageHotkeys) {
        setDefaultHotkeyRange(0, PlayerHotkeys);
    } else {
        setDefaultHotkeyRange(PlayerHotkeys, HotkeyCount);
        setDefaultLaunchers();
    }
    showPage();
    return 1;
}

// Releases and then registers again the hotkeys, the launchers and the switcher hook in turn, so
// that the system follows the edited tables. showPage then repaints the rows in their registered
// colours.
LRESULT onRegister(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONUP) return 1;
    const HWND window = hotkeyWindow();
    unregisterHotkeys(window);
    registerHotkeys(window);
    unregisterLaunchers(window);
    registerLaunchers(window);
    removeSwitcher();
    installSwitcher();
    showPage();
    return 1;
}

// Releases all three without registering again, and showPage repaints the rows.
LRESULT onUnregister(HWND, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONUP) return 1;
    const HWND window = hotkeyWindow();
    unregisterHotkeys(window);
    unregisterLaunchers(window);
    removeSwitcher();
    showPage();
    return 1;
}

}  // namespace

// showPage shows widgets by position, so these ten must keep this order. The hotkey list and its
// three buttons come first, since both hotkey pages show them. The switcher and launcher widgets
// that only the settings page shows follow.
void addHotkeyWidgets() {
    SettingsDialog& d = settingsDialog();
    d.hotkeyList = addDialogWidget(new ListGrid(119, 30, 100, 100, onHotkeyList));
    d.defaults = addDialogWidget(new Button(u"恢复默认", onDefaults, 119, 0, 94, 23));
    d.registerAll = addDialogWidget(new Button(u"注册所有", onRegister, 0, 0, 94, 23));
    d.unregisterAll = addDialogWidget(new Button(u"反注册", onUnregister, 0, 0, 94, 23));
    d.switcherList = addDialogWidget(new ListGrid(119, 0, 100, 25, onSwitcherList));
    d.launcherList = addDialogWidget(new ListGrid(119, 0, 100, 100, onLauncherList));
    d.add = addDialogWidget(new Button(u"+", onAdd, 119, 0, 19, 19));
    d.remove = addDialogWidget(new Button(u"-", onDelete, 119 + 19 + 2, 0, 19, 19));
    d.apply = addDialogWidget(new Button(u"应用", onApply, 0, 0, 46, 19));
    d.command = addDialogWidget(new EditBox(u"", 119 + 19 + 2 + 19 + 4, 0, 100, 19, onCommandBox));
    if (d.command) d.command->tabStop = true;
}

void setUpHotkeyLists() {
    SettingsDialog& d = settingsDialog();
    setUpBindingList(*d.hotkeyList, u"动作");
    setUpBindingList(*d.switcherList, u"动作");
    d.switcherList->columns[1].widthMode = WidthFixed;
    setUpBindingList(*d.launcherList, u"命令行");
    d.launcherList->idleFocusBar = true;
}

// Appends the rows for table entries from first up to end, stopping at HotkeyCount. The caller
// clears the list first, as showPage does, because both hotkey pages fill it.
void fillHotkeyRows(int first, int end) {
    ListGrid& list = *settingsDialog().hotkeyList;
    for (int id = first; id < end && id < HotkeyCount; ++id) {
        const HotkeyEntry& entry = hotkeyTable()[static_cast<std::size_t>(id)];
        addBindingRow(list, entry.actionName, entry.modifiers, entry.key, entry.registered);
    }
}

void fillLauncherRows() {
    ListGrid& list = *settingsDialog().launcherList;
    list.clearRows(true);
    for (const LauncherEntry* entry : launchers()) {
        if (entry)
            addBindingRow(list, entry->commandLine.c_str(), entry->modifiers, entry->key, entry->registered);
    }
    if (list.rowCount > 0) {
        list.focusRow = -1;  // the last row's command reaches the command box
        list.setFocusRow(list.rowCount - 1);
    }
}

// Rebuilds the switcher list as its single row and focuses it, so that toggles and captures act on
// the switcher.
void fillSwitcherRow() {
    ListGrid& list = *settingsDialog().switcherList;
    const KeyboardSwitcher& switcher = keyboardSwitcher();
    list.clearRows(true);
    addBindingRow(list, switcher.caption, switcher.modifiers, switcher.key, switcher.hook);
    list.setFocusRow(0);
}

// Steps the capture. In state 2 the key pressed becomes the focus row's key and the capture ends.
// State 1 moves to 2, so the following key down is the one taken. With no capture, only Escape
// acts, by closing the dialog.
void captureKeyDown(WPARAM key) {
    SettingsDialog& d = settingsDialog();
    switch (d.captureState) {
        case 2: {
            ListGrid* target = d.captureTarget;
            themeFocusColours(target);
            d.captureState = 0;
            d.captureTarget = nullptr;
            // The character message that the taken key produces must not reach a widget; dispatch
            // drops it.
            d.swallowNextCharacter = true;
            if (!target) break;
            Binding binding = bindingFor(target, target->focusRow);
            // Only the virtual-key code is stored. The modifiers stay as the glyph columns set
            // them, and the row colour is unchanged.
            if (binding.key) {
                *binding.key = static_cast<std::uint32_t>(key);
                TextBuffer name;
                keyName(name, static_cast<std::uint32_t>(key));
                target->setCellText(KeyColumn, target->focusRow, name.c_str(), -1);
            }
            redrawWidget(target);
            break;
        }
        case 1:
            d.captureState = 2;
            break;
        default:
            if (key == VK_ESCAPE && d.hwnd) SendMessageW(d.hwnd, WM_CLOSE, 0, 0);
            break;
    }
}
