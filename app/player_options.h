// The player's side of saving and loading its options: what the General
// section takes from the live main window before it is written, and how the
// loaded values reach the window, the two lists, the play list and the
// engine (the last track resumed at its position, not started).
//
// Beyond the bare order of the load:
// - without a General section PlayList.dcp is still read, so that a lost
//   Settings.ini does not empty the play list at the next save, and the
//   window is centred on the work area;
// - a section without a window size keeps the size the window was built
//   with, and a rectangle from another screen layout is brought back onto
//   the work area;
// - the resumed position is shown on the seek bar at once, so a save before
//   the first tick keeps it.
//
// GUI thread only.
#pragma once

#include "app/options.h"

class PlayerOptions final : public OptionsHost {
public:
    void refreshStateForSave(AppState& state) override;
    void savePlayList() override;
    int focusIndex() const override;
    void applyLoadedOptions(AppState& state, bool sectionFound, bool smallRead, bool forceStart) override;
};

// The process-wide host for saveSettings and loadSettings.
PlayerOptions& playerOptions();
