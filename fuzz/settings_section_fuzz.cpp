// Feeds arbitrary bytes to the Settings.ini section reader and looks every
// entry up again, as the options loader does.
#include <cstddef>
#include <cstdint>

#include "core/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each pass parses the same bytes under one of four section headers into a fresh store, so
    // entries found under one header never reach the next pass.
    static constexpr const char* Headers[] = {"[General]", "[HotKeys]", "[HotKeysManager]", "[KeyboardLayoutSwitcher]"};
    for (const char* header : Headers) {
        SettingsStore store;
        std::size_t headerBytes = std::char_traits<char>::length(header);
        parseSettingsSection(reinterpret_cast<const char*>(data), size, header, headerBytes, store.entries);
        // Every non-null entry's key is looked up again in all four ways the options loader reads
        // values: 32-bit, 64-bit, growable text and a fixed SettingsTextUnits buffer.
        for (SettingEntry* entry : store.entries) {
            if (!entry) continue;
            std::uint32_t number;
            std::uint64_t wide;
            TextBuffer text;
            store.read32(entry->key.c_str(), number);
            store.read64(entry->key.c_str(), wide);
            store.readText(entry->key.c_str(), text);
            char16_t fixed[SettingsTextUnits];
            store.readText(entry->key.c_str(), fixed);
        }
        store.freeEntries();
    }
    return 0;
}
