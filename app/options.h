// Saving and loading the player's options (the four sections of
// Settings.ini) and handing the loaded values to the main window.
#pragma once

#include "core/app_state.h"

// What saving and loading need from the main window. Without a host the
// AppState fields are written as they are and nothing is applied.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // Brings geometry, seek bar height, list positions, focus, visualiser
    // mode and the last played position into the state before it is written.
    virtual void refreshStateForSave(AppState& state) = 0;
    // Writes PlayList.dcp; called while the General section is being saved.
    virtual void savePlayList() = 0;
    // The widget index that has the keyboard focus now.
    virtual int focusIndex() const = 0;
    // Applies what was loaded to the window, lists, play list and engine.
    // sectionFound tells whether Settings.ini had a General section; smallRead
    // is the isSmall value that was read.
    virtual void applyLoadedOptions(AppState& state, bool sectionFound, bool smallRead, bool forceStart) = 0;
};

// Recreates Settings.ini: General, then HotKeys, HotKeysManager and
// KeyboardLayoutSwitcher. A file that cannot be written is skipped silently.
void saveSettings(OptionsHost* host = nullptr);

// Reads the General section and the binding sections. Returns whether the
// General section was found.
bool loadSettings(bool noCommandLinePath, bool forceStart, OptionsHost* host = nullptr);
