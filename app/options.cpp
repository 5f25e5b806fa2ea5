#include "app/options.h"

#include "core/settings_store.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"

void saveSettings(OptionsHost* host) {
    AppState& state = appState();
    // All four sections reach the disk as one replacement of Settings.ini.
    SettingsFileBatch batch;
    SettingsStore store;
    if (store.open(SettingsCreate, u"Settings.ini\\General", KEY_WRITE)) {
        if (host) host->refreshStateForSave(state);
        writeGeneralKeys(store, state);
        if (host) host->savePlayList();
        if (store.close()) {
            saveHotkeys();
            saveLaunchers();
            saveSwitcher();
        }
    }
    store.close();
    store.freeEntries();
    batch.commit();
}

bool loadSettings(bool noCommandLinePath, bool forceStart, OptionsHost* host) {
    AppState& state = appState();
    if (host) state.Focus = host->focusIndex();
    state.SpectrumType = 1;
    state.lastPlayedPos = -1;
    state.lastPlayedFromPL = false;

    SettingsStore store;
    bool found = store.open(SettingsAppend, u"Settings.ini\\General", KEY_READ);
    bool smallRead = false;
    if (found) {
        readGeneralKeys(store, state, noCommandLinePath, smallRead);
        loadHotkeys();
        loadLaunchers();
        loadSwitcher();
    } else {
        // The start's save is about to write the defaults over a file that
        // may hold every setting and hotkey in a form not read here.
        keepUnusableSettingsFile(u"Settings.ini");
        setDefaultLaunchers();
    }
    if (host) host->applyLoadedOptions(state, found, smallRead, forceStart);
    store.close();
    store.freeEntries();
    return found;
}
