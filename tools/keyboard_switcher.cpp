#include "tools/keyboard_switcher.h"

#include "core/settings_store.h"
#include "tools/hotkeys.h"

namespace {

constexpr const char16_t* SwitcherValueKey = u"键值";

}  // namespace

KeyboardSwitcher& keyboardSwitcher() {
    static KeyboardSwitcher switcher;
    return switcher;
}

void setDefaultSwitcher() {
    keyboardSwitcher() = KeyboardSwitcher{};
}

void loadSwitcher() {
    SettingsStore store;
    std::uint64_t binding;
    if (store.open(SettingsAppend, u"Settings.ini\\KeyboardLayoutSwitcher", KEY_READ) &&
        store.read64(SwitcherValueKey, binding)) {
        keyboardSwitcher().modifiers = static_cast<std::uint32_t>(binding >> 32);
        keyboardSwitcher().key = static_cast<std::uint32_t>(binding);
    }
    store.freeEntries();
}

void saveSwitcher() {
    SettingsStore store;
    if (store.open(SettingsAppend, u"Settings.ini\\KeyboardLayoutSwitcher", KEY_WRITE)) {
        const KeyboardSwitcher& switcher = keyboardSwitcher();
        store.write64(SwitcherValueKey, packBinding(switcher.modifiers, switcher.key));
    }
    store.close();
    store.freeEntries();
}
