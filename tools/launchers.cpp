/*
 * Keeps the process-wide list of launcher entries, registers each one as a system-wide hotkey of a
 * window and moves the list to and from the HotKeysManager section. launcherWindow holds the
 * window given to the last registerLaunchers call. setDefaultLaunchers and loadLaunchers use it to
 * give the keys back before they free the entries; while it is 0 they unregister nothing. The
 * stored form is "Number", then for each index a padded key holding the packed binding and the
 * same key plus "s" holding the command line.
 */
#include "tools/launchers.h"

#include <array>
#include <string>

#include "core/settings_store.h"
#include "platform/hotkeys.h"
#include "platform/process_launch.h"
#include "platform/virtual_key_codes.h"
#include "tools/hotkeys.h"

namespace {

struct DefaultLauncher {
    const char16_t* commandLine;
    std::uint32_t modifiers;
    std::uint32_t key;
};

// The desktop's browser, file manager, console file manager, painter,
// calculator and text editor.
constexpr std::array<DefaultLauncher, 6> DefaultLaunchers{{
    {u"x-www-browser", 0, VK_BROWSER_HOME},
    {u"xdg-open /", MOD_SHIFT, VK_BROWSER_HOME},
    {u"x-terminal-emulator -e mc", MOD_WIN, 0x5A},
    {u"gimp", MOD_CONTROL | MOD_ALT, VK_END},
    {u"gnome-calculator", MOD_CONTROL | MOD_ALT, VK_DOWN},
    {u"gedit", MOD_WIN, 0x58},
}};

// A new entry opens a terminal.
constexpr const char16_t* NewLauncherCommand = u"x-terminal-emulator";

// The window the entries were last registered for.
HWND launcherWindow = 0;

// Indexes below 10 get a leading zero so keys sort by position: 3 gives "03", 12 gives "12", 100
// gives "100".
std::u16string entryKey(int index) {
    std::u16string key;
    if (index < 10) key.push_back(u'0');
    for (char c : std::to_string(index)) key.push_back(static_cast<char16_t>(c));
    return key;
}

}  // namespace

PtrArray<LauncherEntry>& launchers() {
    static PtrArray<LauncherEntry> list;
    return list;
}

// Returns null when the list could not grow; callers skip that entry.
LauncherEntry* appendNewLauncher() {
    LauncherEntry* entry = launchers().appendNew();
    if (!entry) return nullptr;
    entry->commandLine.assign(NewLauncherCommand);
    entry->modifiers = MOD_WIN;
    entry->key = 0x41;
    entry->registered = false;
    return entry;
}

// Identifiers follow list position, so removing an entry in the middle moves every later entry to
// a new identifier. The || leaves an entry already marked registered alone instead of registering
// it a second time. Null and switched-off entries are skipped.
void registerLaunchers(HWND window) {
    launcherWindow = window;
    PtrArray<LauncherEntry>& list = launchers();
    for (std::int32_t i = 0; i < list.count; ++i) {
        LauncherEntry* entry = list.items[i];
        if (!entry || (entry->modifiers & HotkeySwitchedOff)) continue;
        entry->registered = entry->registered || RegisterHotKey(window, static_cast<int>(LauncherFirstId) + i,
                                                                entry->modifiers, entry->key);
    }
}

// Unregisters every index, whatever its flag or switched-off bit, so this also works after the
// bindings were edited.
void unregisterLaunchers(HWND window) {
    PtrArray<LauncherEntry>& list = launchers();
    for (std::int32_t i = 0; i < list.count; ++i) {
        UnregisterHotKey(window, static_cast<int>(LauncherFirstId) + i);
        if (list.items[i]) list.items[i]->registered = false;
    }
}

// New entries start unregistered; registerLaunchers must run again for the defaults to take
// effect. An entry that cannot be allocated is skipped, so the list may hold fewer than six.
void setDefaultLaunchers() {
    if (launcherWindow) unregisterLaunchers(launcherWindow);
    launchers().freeAll();
    for (const auto& preset : DefaultLaunchers) {
        LauncherEntry* entry = appendNewLauncher();
        if (!entry) continue;
        entry->commandLine.assign(preset.commandLine);
        entry->modifiers = preset.modifiers;
        entry->key = preset.key;
    }
}

// A missing section, a missing or zero Number all fall back to the six defaults instead of leaving
// an empty list. When an entry's binding is absent, it keeps the new-entry binding from
// appendNewLauncher.
void loadLaunchers() {
    SettingsStore store;
    std::uint32_t number = 0;
    if (!store.open(SettingsAppend, u"Settings.ini\\HotKeysManager", KEY_READ) ||
        !store.read32(u"Number", number) || number == 0) {
        store.freeEntries();
        setDefaultLaunchers();
        return;
    }
    // Entries about to be replaced give their keys back first.
    if (launcherWindow) unregisterLaunchers(launcherWindow);
    launchers().freeAll();
    // A damaged count cannot ask for more entries than the section could hold.
    number = std::min<std::uint32_t>(number, static_cast<std::uint32_t>(store.entries.count));
    launchers().reserveMore(static_cast<std::int32_t>(number));
    for (std::uint32_t i = 0; i < number; ++i) {
        LauncherEntry* entry = appendNewLauncher();
        if (!entry) continue;
        std::u16string key = entryKey(static_cast<int>(i));
        std::uint64_t binding;
        if (store.read64(key.c_str(), binding)) {
            entry->modifiers = static_cast<std::uint32_t>(binding >> 32);
            entry->key = static_cast<std::uint32_t>(binding);
            entry->registered = false;
        }
        store.readText((key + u"s").c_str(), entry->commandLine);
    }
    store.freeEntries();
}

// A null slot is written as binding 0 and an empty command line, so indexes stay contiguous with
// Number. close and freeEntries run even when open failed.
void saveLaunchers() {
    SettingsStore store;
    if (store.open(SettingsAppend, u"Settings.ini\\HotKeysManager", KEY_WRITE)) {
        PtrArray<LauncherEntry>& list = launchers();
        store.writeUnsigned(u"Number", static_cast<std::uint32_t>(list.count));
        for (std::int32_t i = 0; i < list.count; ++i) {
            std::u16string key = entryKey(i);
            const LauncherEntry* entry = list.items[i];
            store.write64(key.c_str(), entry ? packBinding(entry->modifiers, entry->key) : 0);
            store.writeText((key + u"s").c_str(), entry ? entry->commandLine.c_str() : u"");
        }
    }
    store.close();
    store.freeEntries();
}

bool runCommand(const char16_t* commandLine) {
    // Command lines of any length are taken whole rather than cut at a path's
    // length.
    return CreateProcessW(commandLine);
}
