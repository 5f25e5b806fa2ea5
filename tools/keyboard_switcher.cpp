#include "tools/keyboard_switcher.h"

#include "core/settings_store.h"
#include "platform/message_box.h"
#include "tools/hotkeys.h"

namespace {

constexpr const char16_t* SwitcherValueKey = u"键值";
constexpr const char16_t* SwitcherMarkName = u"QuelmorKeyboardSwitcher";

// Every press and release of the key is swallowed; a plain press (not one
// with Alt, which arrives as a system key) selects the next layout.
void switcherKey(UINT message) {
    if (message == WM_KEYDOWN) selectNextKeyboardLayout();
}

void releaseTaken(KeyboardSwitcher& switcher) {
    if (switcher.hook) releaseSwitcherKey();
    if (switcher.event) closeNamedMark(switcher.event);
    switcher.hook = false;
    switcher.event = 0;
    switcher.active = false;
}

}  // namespace

KeyboardSwitcher& keyboardSwitcher() {
    static KeyboardSwitcher switcher;
    return switcher;
}

void setDefaultSwitcher() {
    releaseTaken(keyboardSwitcher());
    keyboardSwitcher() = KeyboardSwitcher{};
}

void installSwitcher() {
    KeyboardSwitcher& switcher = keyboardSwitcher();
    // What an earlier installation took is given back rather than forgotten,
    // so the key and the mark are never held twice.
    releaseTaken(switcher);
    if (switcher.modifiers & 0x10) return;
    bool ownedElsewhere = false;
    switcher.event = createNamedMark(SwitcherMarkName, ownedElsewhere);
    if (ownedElsewhere) {
        releaseTaken(switcher);
        return;
    }
    switcher.hook = grabSwitcherKey(switcher.key, switcherKey);
    switcher.active = true;
    if (!switcher.hook || !switcher.event) {
        MessageBoxW(0, u"KeyboardLayoutSwitcher failed", u"Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
        releaseTaken(switcher);
    }
}

void removeSwitcher() {
    releaseTaken(keyboardSwitcher());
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
